#!/bin/bash
# Benchmark, not a test: for each mode, the raw dial (pppd or xl2tpd alone, until the link is
# up), the client's connect (from "正在建立连接" to "连接成功" as qovane --headless prints them) and
# the IP change of the rotation timer (from the hang-up to the outside host seeing the next
# line's address). Each figure is the median of ROUNDS runs (default 3).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=topology.sh
source "$here/topology.sh"
# shellcheck source=qovane-client.sh
source "$here/qovane-client.sh"
rounds=${1:-3}

topology_up || { show_logs; exit 1; }
prepare_service || { show_logs; exit 1; }

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ppp_up() { in_client ip -4 addr show dev ppp9 2>/dev/null | grep -q 'inet '; }
ppp_gone() { ! in_client ip link show dev ppp9 >/dev/null 2>&1; }

raw_pptp() {
    local started=$(now_ms)
    in_client pppd pty "pptp $PPTP_MPPE_IP --nolaunchpppd" noauth name "$DEMO_USER" password "$DEMO_PASSWORD" \
        refuse-eap refuse-pap refuse-chap refuse-mschap require-mppe-128 unit 9 linkname bench \
        nodefaultroute noipdefault noipv6 maxfail 1 updetach >/dev/null || return 1
    echo $(($(now_ms) - started))
    kill "$(head -n 1 /run/ppp-bench.pid)"
    wait_until 20 "ppp9 gone" ppp_gone >/dev/null
}

raw_l2tp() {
    local dir=$VM_RUN/bench-l2tp started
    rm -rf "$dir" && mkdir -p "$dir"
    printf 'noauth\nname %s\npassword %s\nunit 9\nnodefaultroute\nnoipdefault\nnoipv6\n' \
        "$DEMO_USER" "$DEMO_PASSWORD" >"$dir/options"
    printf '[global]\nport = 0\n[lac bench]\nlns = %s\npppoptfile = %s\nautodial = no\nredial = no\n' \
        "$L2TP_IP" "$dir/options" >"$dir/xl2tpd.conf"
    ip netns exec client xl2tpd -D -c "$dir/xl2tpd.conf" -p "$dir/pid" -C "$dir/control" >"$dir/log" 2>&1 &
    local xl2tpd=$!
    wait_until 10 "xl2tpd control" test -p "$dir/control" >/dev/null
    started=$(now_ms)
    echo "c bench" >"$dir/control"
    wait_until 20 "ppp9 up" ppp_up >/dev/null || { kill "$xl2tpd"; return 1; }
    echo $(($(now_ms) - started))
    kill "$xl2tpd"
    wait "$xl2tpd" 2>/dev/null
    wait_until 20 "ppp9 gone" ppp_gone >/dev/null
}

# stamped_client NAME LINE OPTIONS...: qovane with each printed line stamped by its arrival (ms).
stamped_client() {
    local name=$1 line=$2
    shift 2
    ip netns exec client "$QOVANE_BIN" --config "$CLIENT_CONFIG" --headless --user "$DEMO_USER" --password-stdin \
        --language zh --region "${CLIENT_REGION:-测试}" --line "$line" --connect "$@" <<<"$DEMO_PASSWORD" 2>&1 |
        while IFS= read -r printed; do echo "$(now_ms) $printed"; done >"$VM_RESULTS/$name.stamped" &
    CLIENT_PID=$(pgrep -n -f "$QOVANE_BIN --config $CLIENT_CONFIG")
}
stamp_of() { grep -m "${3:-1}" -F " status: $2" "$VM_RESULTS/$1.stamped" | tail -n 1 | cut -d' ' -f1; }
has_printed() { grep -qF " status: $2" "$VM_RESULTS/$1.stamped"; }

client_connect() { # NAME LINE OPTIONS...
    local name=$1
    stamped_client "$@"
    CLIENT_PID=""
    wait_until 40 "连接成功" has_printed "$name" "连接成功" >/dev/null || return 1
    echo $(($(stamp_of "$name" "连接成功") - $(stamp_of "$name" "正在建立连接")))
    pkill -TERM -f "$QOVANE_BIN --config $CLIENT_CONFIG"
    wait_until 30 "qovane gone" not pgrep -f "$QOVANE_BIN --config $CLIENT_CONFIG" >/dev/null
}

ip_change() { # NAME
    local name=$1 seen=
    CLIENT_REGION=轮换 stamped_client "$name" 轮换甲 --mode 1 --no-strong-encryption --auto-change 30
    wait_until 40 "连接成功" has_printed "$name" "连接成功" >/dev/null || return 1
    while [[ $seen != "$PPTP_MPPE_IP" ]]; do
        seen=$(outside_fetch 4 2>/dev/null)
        [[ -n $seen && $seen != "$PPTP_PLAIN_IP" && $seen != "$PPTP_MPPE_IP" ]] && seen=
        [[ $seen == "$PPTP_MPPE_IP" ]] && break
        sleep 0.1
    done
    local changed_at=$(now_ms)
    echo $((changed_at - $(stamp_of "$name" "正在断开")))
    pkill -TERM -f "$QOVANE_BIN --config $CLIENT_CONFIG"
    wait_until 30 "qovane gone" not pgrep -f "$QOVANE_BIN --config $CLIENT_CONFIG" >/dev/null
}

declare -a pptp_raw l2tp_raw pptp_client l2tp_client change
for round in $(seq "$rounds"); do
    pptp_raw+=("$(raw_pptp)")
    l2tp_raw+=("$(raw_l2tp)")
    pptp_client+=("$(client_connect "pptp-$round" 加密线路 --mode 1)")
    l2tp_client+=("$(client_connect "l2tp-$round" 二型线路 --mode 2)")
done
change+=("$(ip_change change-1)")

echo "benchmark (median of $rounds, ms):"
echo "  mode one: pppd link up $(median "${pptp_raw[@]}"), client connect $(median "${pptp_client[@]}")" \
    "(runs: ${pptp_raw[*]} / ${pptp_client[*]})"
echo "  mode two: xl2tpd link up $(median "${l2tp_raw[@]}"), client connect $(median "${l2tp_client[@]}")" \
    "(runs: ${l2tp_raw[*]} / ${l2tp_client[*]})"
echo "  IP change (rotation hang-up to the outside host seeing the next line): ${change[*]}"
service_stop
