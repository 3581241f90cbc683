# Install layout and the Debian package. `cmake --install build --prefix /usr`
# puts Tonewell on an image (DESTDIR=... for a staging tree); `cpack -G DEB`
# in the build folder makes the package.
include(GNUInstallDirs)

set(PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)

# Debian wants manual pages and changelogs compressed, reproducibly (-n).
foreach(source tonewell.8 changelog)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${source}.gz
    COMMAND gzip -9nc ${PACKAGING_DIR}/${source} > ${CMAKE_CURRENT_BINARY_DIR}/${source}.gz
    DEPENDS ${PACKAGING_DIR}/${source})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS
  ${CMAKE_CURRENT_BINARY_DIR}/tonewell.8.gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)

install(TARGETS tonewell RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tonewell.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
install(FILES ${PACKAGING_DIR}/tonewell.service DESTINATION lib/systemd/system)
install(FILES ${PACKAGING_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PACKAGING_DIR}/inittab.example DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        RENAME inittab)
install(FILES ${PACKAGING_DIR}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME tonewell)
# The program's settings folder is fixed; without it the first start's answers
# could not be stored and the questions would come back at every boot.
install(DIRECTORY DESTINATION /tonewell/config
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                              GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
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
# pgrep and pkill, ifconfig and route are run through the shell.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "procps, net-tools")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "squeezelite")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "udhcpc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SET_DESTDIR ON)
include(CPack)
