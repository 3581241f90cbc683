# SPDX-License-Identifier: MIT
# Install layout and the Debian package. `cmake --install build` puts Tonewell
# on an image (DESTDIR=... for a staging tree); `cpack -G DEB` in the build
# folder makes the package.

# An appliance's programs live under /usr, so that is the prefix unless the
# build names another one.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix" FORCE)
endif()
include(GNUInstallDirs)

set(PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)

# debhelper installs the copyright, the changelogs and the lintian overrides
# itself, from debian/; the source package's build leaves them out here.
option(TONEWELL_DEBHELPER "Leave out what debhelper installs itself (copyright, changelog, lintian overrides)" OFF)

# Folders made by the install are 0755 whatever the umask of whoever runs it,
# so that the package's folders are too.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Debian wants manual pages and changelogs compressed, reproducibly (-n). The
# manual names the settings folder of the build it comes with.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/tonewell.8.gz
  COMMAND sed s,/tonewell/config,${TONEWELL_CONFIG_DIR},g ${PACKAGING_DIR}/tonewell.8 |
          gzip -9nc > ${CMAKE_CURRENT_BINARY_DIR}/tonewell.8.gz
  DEPENDS ${PACKAGING_DIR}/tonewell.8)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nc ${PACKAGING_DIR}/changelog > ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  DEPENDS ${PACKAGING_DIR}/changelog)
add_custom_target(compressed_docs ALL DEPENDS
  ${CMAKE_CURRENT_BINARY_DIR}/tonewell.8.gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)

# Installs packaging/NAME.in as DESTINATION/INSTALLED_NAME with @TONEWELL_PROGRAM@
# replaced by the path where this same install puts the program and
# @TONEWELL_CONFIG_DIR@ by the build's settings folder. The prefix
# is taken when the install runs, not when the build is configured, because
# `cmake --install --prefix` and cpack choose their own.
function(install_naming_the_program name destination installed_name)
  set(configured ${CMAKE_CURRENT_BINARY_DIR}/configured/${installed_name})
  install(CODE "
    set(sbindir [[${CMAKE_INSTALL_SBINDIR}]])
    cmake_path(ABSOLUTE_PATH sbindir BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\" NORMALIZE)
    set(TONEWELL_PROGRAM \"\${sbindir}/tonewell\")
    set(TONEWELL_CONFIG_DIR [[${TONEWELL_CONFIG_DIR}]])
    configure_file([[${PACKAGING_DIR}/${name}.in]] [[${configured}]] @ONLY)")
  install(FILES ${configured} DESTINATION ${destination})
endfunction()

install(TARGETS tonewell RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tonewell.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
install_naming_the_program(tonewell.service lib/systemd/system tonewell.service)
install_naming_the_program(tonewell-player.service lib/systemd/system tonewell-player.service)
if(NOT TONEWELL_DEBHELPER)
  install(FILES ${PACKAGING_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PACKAGING_DIR}/lintian-overrides DESTINATION share/lintian/overrides
          RENAME tonewell)
endif()
install_naming_the_program(inittab.example ${CMAKE_INSTALL_DOCDIR}/examples inittab)
# Every key of the boot partition's answer file, commented, with its default.
install(FILES ${PACKAGING_DIR}/tonewell.txt.example DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        RENAME tonewell.txt)
# The build's settings folder; without it the first start's answers could not
# be stored and the questions would come back at every boot.
install(DIRECTORY DESTINATION ${TONEWELL_CONFIG_DIR}
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                              GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
# A Debian package installs under /usr whatever prefix the build was given.
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME tonewell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Tonewell developers <tonewell@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "start-up program of a network-audio appliance")
set(CPACK_PACKAGE_DESCRIPTION
  "Tonewell runs once at every boot of a network-audio appliance: it steers the\n"
  "USB host controllers' interrupts to CPU 2, applies the network settings\n"
  "(asked for on the first start), starts the squeezelite player with the\n"
  "stored player settings, pins it to CPU 3 and gives it round-robin\n"
  "real-time scheduling.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# pgrep and pkill, ifconfig and route are run through the shell; adduser makes
# the player's account.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, procps, net-tools")
if(CMAKE_CROSSCOMPILING)
  # The package is for the compiler's target, not for this machine.
  execute_process(
    COMMAND dpkg-architecture -qDEB_HOST_ARCH -t${CMAKE_CXX_LIBRARY_ARCHITECTURE}
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(FATAL_ERROR "no Debian architecture for '${CMAKE_CXX_LIBRARY_ARCHITECTURE}'")
  endif()
  # dpkg-shlibdeps finds the target's libraries only among the cross
  # compiler's own packages (libc6-arm64-cross and the like), whose names a
  # board does not have. The run-time libraries are named here instead, at
  # the versions that dpkg-shlibdeps derives from the arm64 packages' symbols
  # files; tests/appliance/run-arm64.sh checks that they still agree.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
         ", libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "squeezelite")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "udhcpc")
# The unit is installed but not enabled: on the wrong machine it would take the
# network over. Its enable links are cleaned up on removal and purge, as
# Debian's own packages do it.
# postrm removes the stored settings on purge: it names the build's settings
# folder, and the top-level folder the install made above it, if any.
cmake_path(GET TONEWELL_CONFIG_DIR PARENT_PATH config_parent)
cmake_path(GET config_parent PARENT_PATH config_grandparent)
set(TONEWELL_CONFIG_TOP "")
if(config_grandparent STREQUAL "/" AND NOT config_parent MATCHES
   "^/(bin|boot|dev|etc|home|lib|lib64|media|mnt|opt|proc|root|run|sbin|srv|sys|tmp|usr|var)$")
  set(TONEWELL_CONFIG_TOP ${config_parent})
endif()
configure_file(${PACKAGING_DIR}/postrm.in ${CMAKE_CURRENT_BINARY_DIR}/control/postrm @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PACKAGING_DIR}/postinst ${PACKAGING_DIR}/prerm ${CMAKE_CURRENT_BINARY_DIR}/control/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebMemberModes.cmake)
set(CPACK_STRIP_FILES ON)
set(CPACK_SET_DESTDIR ON)
include(CPack)
