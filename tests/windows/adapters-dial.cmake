# The dial-up adapters' tests: RAS itself is stubbed under wine, so these cover the entry fields,
# the state mapping and the notifier's hand-over; the dial services use a key of their own under
# HKEY_CURRENT_USER and a recording stand-in for the service control; the cleaner works on a
# cookie folder of its own and on cache entries it adds.
target_link_libraries(qovane_adapters_windows PRIVATE ntdll)
qovane_wine_test(ras_entry_fields_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RasEntryFieldsTest.cpp
    LIBS qovane_adapters_windows)
qovane_wine_test(ras_states_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RasStatesTest.cpp LIBS qovane_adapters_windows)
qovane_wine_test(win_dial_services_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WinDialServicesTest.cpp
    LIBS qovane_adapters_windows)
qovane_wine_test(wininet_browser_cleaner_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WinInetBrowserCleanerTest.cpp
    LIBS qovane_adapters_windows)
