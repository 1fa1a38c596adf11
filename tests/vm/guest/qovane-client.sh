# shellcheck shell=bash
# The reference service with the lines of the dial scenarios, and qovane --headless on the
# user's machine: sourced after topology.sh.

# The service keeps the credentials it issues in a pppd secrets file; the MPPE server reads its
# accounts from it (the demo account is kept there as an operator's line).
ISSUED_SECRETS=$VM_RUN/service/issued-secrets
CLIENT_CONFIG=$VM_RUN/client.conf
# An address on the public segment where no host answers.
NOWHERE_IP4=203.0.113.99
# The MPPE server by name, for the line of issued credentials: the service tells lines apart by
# their host, and the name resolves through the client's /etc/hosts.
ISSUED_LINE_HOST=pptp-mppe.test

# prepare_service: the demo database with one line per line server and one without a server,
# an account the line servers do not know, and the service running with its secrets file.
prepare_service() {
    rm -f "$SERVICE_DB"
    service_admin --init-demo >/dev/null || return 1
    local entry
    for entry in "加密线路 $PPTP_MPPE_IP 1" "普通线路 $PPTP_PLAIN_IP 1" "二型线路 $L2TP_IP 1" \
        "发放线路 $ISSUED_LINE_HOST 2" "空线路 $NOWHERE_IP4 1"; do
        read -r name host marknum <<<"$entry"
        service_admin line add 测试 "$name" "$host" 99% "$marknum" 1 1 >/dev/null || return 1
    done
    # Rotation walks from the first line of its region to the second.
    service_admin line add 轮换 轮换甲 "$PPTP_PLAIN_IP" 99% 1 1 1 >/dev/null || return 1
    service_admin line add 轮换 轮换乙 "$PPTP_MPPE_IP" 99% 1 1 1 >/dev/null || return 1
    service_admin user add other - <<<"other123" >/dev/null || return 1
    printf '127.0.0.1\tlocalhost\n%s\t%s\n' "$PPTP_MPPE_IP" "$ISSUED_LINE_HOST" >/etc/netns/client/hosts
    mkdir -p "$(dirname "$ISSUED_SECRETS")"
    cp "$(line_secrets_file pptp-mppe)" "$ISSUED_SECRETS"
    chmod 600 "$ISSUED_SECRETS"
    line_use_secrets pptp-mppe "$ISSUED_SECRETS"
    ip netns exec service setsid "$QOVANE_SERVICE_BIN" --config "$SERVICE_CONFIG" --listen "$SERVICE_IP4" \
        --db "$SERVICE_DB" --ppp-secrets "$ISSUED_SECRETS" </dev/null >"$SERVICE_OUT" 2>&1 &
    SERVICE_PID=$!
    wait_until 60 "qovane-service listening" _service_listening || { cat "$SERVICE_OUT"; return 1; }
    client_config "$CLIENT_CONFIG"
}

# start_client NAME LINE [OPTIONS...]: qovane --headless connects to LINE of region 测试 (or
# CLIENT_REGION) and stays; its output goes to $VM_RESULTS/NAME.out. CLIENT_USER and
# CLIENT_PASSWORD override the account; CLIENT_LAUNCH, the words that start it (root in the
# client namespace unless told), each of which must exec the next.
start_client() {
    local name=$1 line=$2
    shift 2
    CLIENT_OUT="$VM_RESULTS/$name.out"
    # Each case starts from the panel's defaults, not from what the case before saved.
    rm -f "$VM_RUN/client-settings/user.conf" "$VM_RUN/client-settings/machine.conf"
    # Each launch word execs the next, so CLIENT_PID is qovane's own and signals reach it.
    local launch=(ip netns exec client)
    [[ -v CLIENT_LAUNCH ]] && launch=("${CLIENT_LAUNCH[@]}")
    "${launch[@]}" "$QOVANE_BIN" --config "$CLIENT_CONFIG" --headless --user "${CLIENT_USER:-$DEMO_USER}" \
        --password-stdin --language zh --region "${CLIENT_REGION:-测试}" --line "$line" --connect "$@" \
        <<<"${CLIENT_PASSWORD:-$DEMO_PASSWORD}" >"$CLIENT_OUT" 2>&1 &
    CLIENT_PID=$!
}

# client_printed NAME LINE: qovane printed exactly LINE.
client_printed() { grep -qxF -- "$2" "$VM_RESULTS/$1.out"; }

# stop_client [SIGNAL]: ends qovane (SIGTERM unless told) and waits; CLIENT_STATUS is its status.
stop_client() {
    kill -"${1:-TERM}" "$CLIENT_PID" 2>/dev/null
    wait "$CLIENT_PID" 2>/dev/null
    CLIENT_STATUS=$?
}

# client_routes: the user's machine's IPv4 and IPv6 routes, the way the tests compare them. A
# default route the lockout gave back is the same route, though its origin now reads "static".
client_routes() {
    { in_client ip route show table main; in_client ip -6 route show table main; } | sed 's/ proto static//'
}

# remember_routes, routes_as_before: the routes now are those remembered; prints what differs.
remember_routes() { ROUTES_BEFORE=$(client_routes); }
routes_as_before() {
    local now
    now=$(client_routes)
    [[ $now == "$ROUTES_BEFORE" ]] && return 0
    diff <(echo "$ROUTES_BEFORE") <(echo "$now") | sed 's/^/   /'
    return 1
}

# issued_session_online: the service holds an online session of the issued line.
issued_session_online() {
    service_admin sessions | awk -F'\t' -v server="$ISSUED_LINE_HOST" '$3 == server && $5 == "online" { found = 1 }
        END { exit !found }'
}

# issued_session_has_traffic: the service recorded an ended session of the issued line with
# bytes both ways.
issued_session_has_traffic() {
    service_admin sessions | awk -F'\t' -v server="$ISSUED_LINE_HOST" \
        '$3 == server && $5 != "online" && $6 > 0 && $7 > 0 { found = 1 } END { exit !found }'
}

# kill_line_pppd SERVER: ends the pppd of the line server's sessions, as a server that fails
# does, without a goodbye to the client.
kill_line_pppd() {
    local pid
    for pid in $(pgrep -x pppd); do
        [[ $(ip netns identify "$pid" 2>/dev/null) == "$1" ]] && kill -KILL "$pid"
    done
}

# client_dials: pids of pppd and xl2tpd that the client started (they read from its dial folders).
client_dials() { pgrep -f /run/qovane/dial; }
