# Runs inside `cmake --install` (and CPack's install): writes the files that name installed paths
# for the prefix being installed to, compresses the manual pages and the changelog, and installs
# them. A Debian install (prefix /usr) puts the systemd unit in /lib/systemd/system, where Debian
# 12 keeps the units its packages ship, and the machine's client configuration in /etc/xdg; any
# other prefix gets them under that prefix.
set(QOVANE_HELPER_PATH "${CMAKE_INSTALL_PREFIX}/libexec/qovane-helper")
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(unit_dir /lib/systemd/system)
    set(config_dir /etc/xdg/qovane)
else()
    set(unit_dir "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
    set(config_dir "${CMAKE_INSTALL_PREFIX}/etc/xdg/qovane")
endif()

file(REMOVE_RECURSE "${QOVANE_STAGE}")
configure_file("${QOVANE_LINUX_FILES}/org.qovane.Helper.service.in" "${QOVANE_STAGE}/org.qovane.Helper.service" @ONLY)
configure_file("${QOVANE_LINUX_FILES}/qovane-helper.service.in" "${QOVANE_STAGE}/qovane-helper.service" @ONLY)

# gzip -n leaves out name and time, so the same sources give the same package.
function(qovane_gzip source target)
    execute_process(COMMAND gzip -9n -c "${source}" OUTPUT_FILE "${target}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()
qovane_gzip("${QOVANE_LINUX_FILES}/qovane.1" "${QOVANE_STAGE}/qovane.1.gz")
qovane_gzip("${QOVANE_LINUX_FILES}/qovane-service.1" "${QOVANE_STAGE}/qovane-service.1.gz")
qovane_gzip("${QOVANE_LINUX_FILES}/qovane-helper.8" "${QOVANE_STAGE}/qovane-helper.8.gz")
qovane_gzip("${QOVANE_CONFIGURED}/changelog" "${QOVANE_STAGE}/changelog.gz")

set(permissions PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# file(INSTALL) adds DESTDIR itself, and lists what it installs in install_manifest.txt through
# this variable.
function(qovane_install_file file dir)
    file(INSTALL "${QOVANE_STAGE}/${file}" DESTINATION "${dir}" ${permissions})
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
qovane_install_file(org.qovane.Helper.service "${CMAKE_INSTALL_PREFIX}/share/dbus-1/system-services")
qovane_install_file(qovane-helper.service "${unit_dir}")
qovane_install_file(qovane.1.gz "${CMAKE_INSTALL_PREFIX}/share/man/man1")
qovane_install_file(qovane-service.1.gz "${CMAKE_INSTALL_PREFIX}/share/man/man1")
qovane_install_file(qovane-helper.8.gz "${CMAKE_INSTALL_PREFIX}/share/man/man8")
qovane_install_file(changelog.gz "${CMAKE_INSTALL_PREFIX}/share/doc/qovane")
file(INSTALL "${QOVANE_LINUX_FILES}/qovane.conf" DESTINATION "${config_dir}" ${permissions})
file(INSTALL "${QOVANE_CONFIGURED}/copyright" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/doc/qovane"
     ${permissions})
