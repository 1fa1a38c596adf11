# Where `cmake --install` puts the programs and the system integration files, and the Debian
# package scripts/package makes of them with CPack. Only the ordinary build installs.
if(QOVANE_SANITIZE)
    return()
endif()

set(QOVANE_PACKAGE_MAINTAINER "Qovane developers <maintainers@qovane.example>"
    CACHE STRING "Name and address for the Debian package's Maintainer field")

install(TARGETS qovane RUNTIME DESTINATION bin)
# The reference line service: the demo runs it, and a provider can run its own lines with it.
install(TARGETS qovane-service RUNTIME DESTINATION bin)
install(TARGETS qovane-helper RUNTIME DESTINATION libexec)

set(QOVANE_LINUX_FILES ${PROJECT_SOURCE_DIR}/packaging/linux)
install(FILES ${QOVANE_LINUX_FILES}/org.qovane.Helper.conf DESTINATION share/dbus-1/system.d)
install(FILES ${QOVANE_LINUX_FILES}/org.qovane.policy DESTINATION share/polkit-1/actions)
install(FILES ${QOVANE_LINUX_FILES}/qovane.desktop DESTINATION share/applications)
install(FILES ${QOVANE_LINUX_FILES}/qovane.svg DESTINATION share/icons/hicolor/scalable/apps)

# The files that name the helper's path or depend on the prefix are written when installing, so
# `cmake --install build --prefix DIR` gets paths inside DIR; see InstallSystemFiles.cmake.
configure_file(${QOVANE_LINUX_FILES}/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(${QOVANE_LINUX_FILES}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog @ONLY)
install(CODE "
    set(QOVANE_LINUX_FILES \"${QOVANE_LINUX_FILES}\")
    set(QOVANE_STAGE \"${CMAKE_CURRENT_BINARY_DIR}/packaging/stage\")
    set(QOVANE_CONFIGURED \"${CMAKE_CURRENT_BINARY_DIR}/packaging\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallSystemFiles.cmake\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qovane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Qovane developers")
set(CPACK_PACKAGE_CONTACT ${QOVANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VPN line client that changes the public IP address on demand")
# CPack puts the summary first and indents these lines; an empty line separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Qovane signs in to a VPN-line service, lists its PPTP and L2TP lines by
region, measures their latency and dials one through pppd. It rotates to the
next line on a timer or a hot key, redials after drops, sets DNS servers and
can block the local network while no tunnel is up.

A privileged helper, started on demand over the system bus and authorized by
polkit, dials and changes routes and DNS for users who are not root. The
reference line service, qovane-service, is included.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QOVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt, QCoro, OpenCC, libnl, SQLite and OpenSSL libraries come from dpkg-shlibdeps; these are
# the programs the client and the helper run or talk to.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ppp, pptp-linux, xl2tpd, dbus, polkitd | policykit-1")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${QOVANE_LINUX_FILES}/postinst ${QOVANE_LINUX_FILES}/postrm
    ${QOVANE_LINUX_FILES}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The prefix-dependent paths are taken from CMAKE_INSTALL_PREFIX while installing; a DESTDIR
# install keeps it /usr inside the package.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/packages)
include(CPack)

# Packs what this build holds and checks it with lintian (skipped where lintian is missing).
add_test(NAME package.lintian COMMAND ${CMAKE_COMMAND} -E env QOVANE_BUILD_DIR=${CMAKE_CURRENT_BINARY_DIR}
                                      ${PROJECT_SOURCE_DIR}/scripts/package --no-build)
set_tests_properties(package.lintian PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 120)

# The bus policy as the system bus applies it, against the real helper (root only).
add_test(NAME package.bus_policy COMMAND ${PROJECT_SOURCE_DIR}/tests/package/bus-policy
                                         ${QOVANE_LINUX_FILES}/org.qovane.Helper.conf $<TARGET_FILE:qovane-helper>)
set_tests_properties(package.bus_policy PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 60)
