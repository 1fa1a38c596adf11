# The network adapters' tests: IP Helper rows, the machine's route tables read for their shape,
# IPv6 blocking routes as rows, DNS values on a registry key of their own, ICMP echo, machine
# identity.
qovane_wine_test(win_iphelper_rows_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/IpHelperRowsTest.cpp
    LIBS qovane_adapters_windows)
qovane_wine_test(win_route_table_network_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WinRouteTableNetworkTest.cpp
    LIBS qovane_adapters_windows)
qovane_wine_test(win_ipv6_blocker_network_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WinIpv6BlockerNetworkTest.cpp
    LIBS qovane_adapters_windows)
qovane_wine_test(win_registry_dns_config_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RegistryDnsConfigTest.cpp
    LIBS qovane_adapters_windows)
qovane_wine_test(win_icmp_echo_service_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/IcmpEchoServiceTest.cpp
    LIBS qovane_adapters_windows)
qovane_wine_test(win_machine_identity_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WinMachineIdentityTest.cpp
    LIBS qovane_adapters_windows)
