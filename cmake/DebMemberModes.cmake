# SPDX-License-Identifier: MIT
# Run by cpack after it has made the Debian package (CPACK_POST_BUILD_SCRIPTS).
# The package's ar members (debian-binary, control.tar.*, data.tar.*) carry
# the modes their files had, which follow the umask of whoever ran cpack; each
# is set to 0644 here, in place, so that the package's bytes do not depend on
# that umask. The files inside the members have their modes set already.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" size)
  set(header 8)  # after the "!<arch>\n" magic
  while(header LESS size)
    # An ar member header: name 16, date 12, uid 6, gid 6, mode 8, size 10,
    # end 2; the data follows, padded to an even length.
    math(EXPR mode_at "${header} + 40")
    math(EXPR size_at "${header} + 48")
    file(READ "${package}" member_size OFFSET ${size_at} LIMIT 10)
    string(STRIP "${member_size}" member_size)
    execute_process(
      COMMAND sh -c "printf '100644  ' | dd of='${package}' bs=1 seek=${mode_at} conv=notrunc status=none"
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "could not set the member modes of ${package}")
    endif()
    math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
