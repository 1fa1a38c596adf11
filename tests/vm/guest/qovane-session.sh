#!/bin/bash
# A session's life with the client's own dialer: a line that fails while up and the redial, the
# public address changing on the rotation timer, the lockout with the tunnel down and up, and a
# client killed outright whose next start gives the machine back.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=topology.sh
source "$here/topology.sh"
# shellcheck source=qovane-client.sh
source "$here/qovane-client.sh"

topology_up || { show_logs; exit 1; }
prepare_service || { show_logs; exit 1; }
remember_routes
connected() { client_printed "$1" "status: 连接成功"; }
connections() { grep -cxF "status: 连接成功" "$VM_RESULTS/$1.out"; }
more_connections_than() { (($(connections "$1") > $2)); }

log_step "the line fails while up; redial is on"
start_client lost 普通线路 --mode 1 --no-strong-encryption --redial 15
check "connected" wait_until 40 "连接成功" connected lost
first=$(connections lost)
kill_line_pppd pptp-plain
# pppd may take its three unanswered echoes (30 s) to notice, the watchdog up to 20 s more.
check "the loss is shown" wait_until 90 "已断开连接" client_printed lost "status: 已断开连接"
check "the loss is told in a balloon" client_printed lost "balloon: 断开提示: 已经断开连接"
check "a new session comes up" wait_until 40 "a second 连接成功" more_connections_than lost "$first"
check "through the line again" test "$(outside_fetch 4)" = "$PPTP_PLAIN_IP"
stop_client
check "SIGTERM ends it with 0" test "$CLIENT_STATUS" -eq 0
check "no dial of the client is left" not client_dials

log_step "the public address changes on the rotation timer"
CLIENT_REGION=轮换 start_client rotation 轮换甲 --mode 1 --no-strong-encryption --auto-change 30
check "connected to the first line" wait_until 40 "连接成功" connected rotation
check "the outside host sees the first line" test "$(outside_fetch 4)" = "$PPTP_PLAIN_IP"
started=$(now_ms)
sees_second() { test "$(outside_fetch 4 2>/dev/null)" = "$PPTP_MPPE_IP"; }
check "40 s later the outside host sees the second line" wait_until 90 "the second line's address" sees_second
echo "   the address changed $(($(now_ms) - started)) ms after the first check"
stop_client
check "no dial of the client is left" not client_dials
check "the routes are as before" routes_as_before

log_step "the lockout"
start_client lockout 普通线路 --mode 1 --no-strong-encryption --lockout
check "connected" wait_until 40 "连接成功" connected lockout
check "up: the outside host is reached through the tunnel only" test "$(outside_fetch 4)" = "$PPTP_PLAIN_IP"
check "up: no IPv6" not outside_fetch 6
kill_line_pppd pptp-plain
check "the loss is shown" wait_until 90 "已断开连接" client_printed lockout "status: 已断开连接"
check "down: the outside host cannot be reached by IPv4" not outside_fetch 4
check "down: nor by IPv6" not outside_fetch 6
stop_client
check "the exit gives the network back" test "$(outside_fetch 4)" = "$CLIENT_IP4"
check "and IPv6" test "$(outside_fetch 6)" = "$CLIENT_IP6"
check "the routes are as before" routes_as_before

log_step "a client killed with SIGKILL"
start_client killed 加密线路 --mode 1
check "connected" wait_until 40 "连接成功" connected killed
stop_client KILL
check "its pppd outlives it" client_dials
in_client "$QOVANE_BIN" --config "$CLIENT_CONFIG" --headless --user "$DEMO_USER" --password-stdin --language zh \
    <<<"$DEMO_PASSWORD" >"$VM_RESULTS/next-start.out" 2>&1
check "the next start signs in" test $? -eq 0
check "the next start says it gave the network back" \
    client_printed next-start "message: 上次程序未正常退出，已恢复当时更改的网络设置"
check "no dial of the killed client is left" wait_until 10 "its pppd gone" not client_dials
check "no dial folder is left" test -z "$(ls -A /run/qovane/dial 2>/dev/null)"
check "the routes are as before" routes_as_before
check "IPv6 reaches the outside host again" test "$(outside_fetch 6)" = "$CLIENT_IP6"

service_stop
checks_done || { show_logs; exit 1; }
