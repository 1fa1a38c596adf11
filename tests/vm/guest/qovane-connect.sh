#!/bin/bash
# The client's own dialer against real line servers, as a user runs it: qovane --headless with
# network=native and dial=native in the client namespace connects through pppd (mode one) or
# xl2tpd (mode two), the outside host sees the line server's address, the session's reports
# reach the service, and SIGTERM leaves the machine as it was. Then dials that must fail, each
# with the text the user is shown.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=topology.sh
source "$here/topology.sh"
# shellcheck source=qovane-client.sh
source "$here/qovane-client.sh"

topology_up || { show_logs; exit 1; }
prepare_service || { show_logs; exit 1; }

remember_routes

log_step "sign-in across the router"
in_client "$QOVANE_BIN" --config "$CLIENT_CONFIG" --headless --user "$DEMO_USER" --password-stdin \
    <<<"wrong-$DEMO_PASSWORD" >"$VM_RESULTS/refused.out" 2>&1
check "a wrong account password exits 2" test $? -eq 2

# NAME LINE CLIENT_OPTIONS EXPECTED_SOURCE [CHECK_WHILE_UP...]: one session, from connect to SIGTERM.
session_case() {
    local name=$1 line=$2 options=$3 expected=$4 started
    shift 4
    log_step "$name"
    started=$(now_ms)
    # shellcheck disable=SC2086  # the options are words
    start_client "$name" "$line" $options
    if ! wait_until 30 "$name: 连接成功" client_printed "$name" "status: 连接成功"; then
        check "$name connects" false
        tail -n 20 "$VM_RESULTS/$name.out"
        stop_client
        return
    fi
    echo "   connected after $(($(now_ms) - started)) ms"
    check "$name: a ppp interface is up" in_client sh -c "ip -o link show | grep -q ': ppp[0-9]*:'"
    check "$name: the outside host sees the line server" test "$(outside_fetch 4)" = "$expected"
    check "$name: no IPv6 leaves beside the tunnel" not outside_fetch 6
    (($# == 0)) || check "$name: $*" "$@"
    stop_client
    check "$name: SIGTERM ends qovane with 0" test "$CLIENT_STATUS" -eq 0
    check "$name: no pppd or xl2tpd of the client is left" not pgrep -f /run/qovane/dial
    check "$name: no dial folder is left" test -z "$(ls -A /run/qovane/dial 2>/dev/null)"
    check "$name: the routes are as before" routes_as_before
    check "$name: the outside host sees the LAN address again" test "$(outside_fetch 4)" = "$CLIENT_IP4"
    check "$name: IPv6 reaches the outside host again" test "$(outside_fetch 6)" = "$CLIENT_IP6"
}

session_case "mode one, strong encryption, MPPE server" 加密线路 "--mode 1" "$PPTP_MPPE_IP"
session_case "mode one, optional encryption, MPPE server" 加密线路 "--mode 1 --no-strong-encryption" "$PPTP_MPPE_IP"
session_case "mode one, optional encryption, server without MPPE" 普通线路 "--mode 1 --no-strong-encryption" \
    "$PPTP_PLAIN_IP"
session_case "mode two" 二型线路 "--mode 2" "$L2TP_IP"
# Only the credentials the service issues may open the MPPE server for this case.
sed -i "/^$DEMO_USER\t/d" "$ISSUED_SECRETS"
session_case "issued credentials (marknum 2)" 发放线路 "--mode 1" "$PPTP_MPPE_IP" \
    wait_until 30 "the first status report" issued_session_online
check "the issued session was reported with its real traffic" issued_session_has_traffic ||
    { service_admin sessions; tail -n 5 "$SERVICE_OUT"; } | sed 's/^/   /'
check "the issued credentials went with the session's end" not grep -q '^"qv' "$ISSUED_SECRETS"
printf '%s\t*\t%s\t*\n' "$DEMO_USER" "$DEMO_PASSWORD" >>"$ISSUED_SECRETS"


# NAME LINE CLIENT_OPTIONS EXPECTED_STATUS [USER PASSWORD]: a dial the user is told failed.
failure_case() {
    local name=$1 line=$2 options=$3 expected=$4
    log_step "$name"
    # shellcheck disable=SC2086
    CLIENT_USER=${5:-$DEMO_USER} CLIENT_PASSWORD=${6:-$DEMO_PASSWORD} start_client "$name" "$line" $options
    check "$name: \"$expected\"" wait_until 40 "$expected" client_printed "$name" "status: $expected" ||
        grep '^status:' "$VM_RESULTS/$name.out" | tail -n 3 | sed 's/^/   /'
    stop_client
    check "$name: no pppd or xl2tpd of the client is left" not pgrep -f /run/qovane/dial
    check "$name: the routes are as before" routes_as_before
}

failure_case "wrong password" 加密线路 "--mode 1" "错误：691 用户名和密码无法验证" other other123
failure_case "mode one, no server" 空线路 "--mode 1" "错误：800 可能您的网络有限制或此线路存在故障"
failure_case "mode two, no server" 空线路 "--mode 2" "不能连接，请更换其它线路再试"
failure_case "strong encryption, server without MPPE" 普通线路 "--mode 1" \
    "错误：742 无法连接，请更换线路"

service_stop
checks_done || { show_logs; exit 1; }
