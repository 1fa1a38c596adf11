# The Windows client as shipped: qovane.exe with Qt's DLLs, the plugins it loads (Windows
# platform and style, Schannel TLS, icons and GIF), the mingw runtime and the machine's
# configuration, in one folder (cmake --install), then packed as a zip and as an NSIS installer
# (target windows-package).
get_filename_component(qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
install(TARGETS qovane RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Network>
    $<TARGET_FILE:Qt6::Widgets> DESTINATION .)
foreach(plugin platforms/qwindows styles/qwindowsvistastyle tls/qschannelbackend tls/qcertonlybackend
        imageformats/qico imageformats/qgif)
    get_filename_component(folder ${plugin} DIRECTORY)
    install(FILES ${qt_prefix}/plugins/${plugin}.dll DESTINATION ${folder})
endforeach()
foreach(runtime libstdc++-6 libgcc_s_seh-1 libwinpthread-1)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}.dll
        OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE ${runtime_path})
        message(FATAL_ERROR "mingw runtime ${runtime}.dll not found")
    endif()
    install(FILES ${runtime_path} DESTINATION .)
endforeach()
install(FILES packaging/windows/qovane.conf DESTINATION .)

set(package_name Qovane-${PROJECT_VERSION}-windows-x64)
set(stage ${CMAKE_BINARY_DIR}/package/${package_name})
add_custom_target(windows-package
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/package
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage}
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package zip -qr ${CMAKE_BINARY_DIR}/${package_name}.zip
        ${package_name}
    COMMAND ${CMAKE_COMMAND} -DSTAGE=${stage} -DOUTPUT=${CMAKE_BINARY_DIR}/package/uninstall-list.nsh
        -P ${PROJECT_SOURCE_DIR}/cmake/NsisUninstallList.cmake
    COMMAND makensis -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${stage}
        -DSTAGE_LIST=${CMAKE_BINARY_DIR}/package/uninstall-list.nsh
        -DOUTFILE=${CMAKE_BINARY_DIR}/Qovane-${PROJECT_VERSION}-setup.exe ${PROJECT_SOURCE_DIR}/packaging/windows/qovane.nsi
    DEPENDS qovane
    COMMENT "Packing ${package_name}.zip and Qovane-${PROJECT_VERSION}-setup.exe"
    VERBATIM)
