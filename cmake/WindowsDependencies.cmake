# What the Windows build links, from the folder scripts/windows-sdk fills: Qt for Windows (found
# through its qt-cmake) and QCoro's headers. The client uses only QCoro's header-only part, so
# its targets here carry include folders and nothing to link.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Network Widgets)

find_path(QOVANE_QCORO_INCLUDE_DIR qcoro/qcorotask.h PATH_SUFFIXES qcoro6 REQUIRED)
foreach(component Core Network)
    add_library(QCoro6::${component} INTERFACE IMPORTED)
    target_include_directories(QCoro6::${component} INTERFACE ${QOVANE_QCORO_INCLUDE_DIR}
        ${QOVANE_QCORO_INCLUDE_DIR}/qcoro ${QOVANE_QCORO_INCLUDE_DIR}/QCoro)
    # The export macros are written for ELF visibility; nothing exported is used here.
    target_compile_definitions(QCoro6::${component} INTERFACE QCOROCORE_STATIC_DEFINE QCORONETWORK_STATIC_DEFINE)
    target_link_libraries(QCoro6::${component} INTERFACE Qt6::${component})
endforeach()

# Wide-character Win32 calls throughout, windows.h without min/max macros, Windows 10 and later.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00 WINVER=0x0A00)
