#!/bin/bash
# Real dials with plain pppd from the client namespace: PPTP with MPPE-128, PPTP without MPPE,
# L2TP through a client-side xl2tpd of its own; each reaches the outside host through the tunnel
# and the outside host sees the line server's public address. Then dials that must fail, each
# with pppd's exit status for its reason.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=topology.sh
source "$here/topology.sh"

topology_up || { show_logs; exit 1; }

check "the outside host sees the client's LAN address before any dial (IPv4)" \
    test "$(outside_fetch 4)" = "$CLIENT_IP4"
check "the outside host sees the client's LAN address before any dial (IPv6)" \
    test "$(outside_fetch 6)" = "$CLIENT_IP6"

# pptp_dial UNIT SERVER_IP USER PASSWORD PPPD_OPTIONS...: dials with pppd, which returns once
# the link is up (status 0) or with its exit status when the dial fails.
pptp_dial() {
    local unit=$1 server=$2 user=$3 password=$4
    shift 4
    in_ns client pppd pty "pptp $server --nolaunchpppd" \
        noauth name "$user" password "$password" \
        refuse-eap refuse-pap refuse-chap refuse-mschap \
        unit "$unit" linkname "qovane-vm$unit" nodefaultroute noipdefault maxfail 1 \
        logfile "$VM_RESULTS/pppd-client.log" updetach "$@" >/dev/null
}

ppp_up() { in_ns client ip -4 addr show dev "ppp$1" | grep -q 'inet '; }
ppp_gone() { ! in_ns client ip link show dev "ppp$1" >/dev/null 2>&1; }

hang_up() { # hang_up UNIT: ends the pppd of that unit and waits for its interface to go
    local pid
    pid=$(head -n 1 "/run/ppp-qovane-vm$1.pid" 2>/dev/null)
    [[ -n $pid ]] && kill "$pid"
    wait_until 20 "ppp$1 to go away" ppp_gone "$1"
}

# through_tunnel UNIT EXPECTED_SOURCE: the outside host, reached through pppUNIT, sees EXPECTED_SOURCE.
through_tunnel() {
    local seen
    in_ns client ip route replace "$OUTSIDE_IP4/32" dev "ppp$1" || return 1
    seen=$(outside_fetch 4)
    in_ns client ip route del "$OUTSIDE_IP4/32" dev "ppp$1" 2>/dev/null
    echo "   the outside host saw $seen"
    [[ $seen == "$2" && $(outside_last_source) == "$2" ]]
}

# The tunnel's address comes from the server's own block.
tunnel_address_in() { # tunnel_address_in UNIT PREFIX
    in_ns client ip -4 -o addr show dev "ppp$1" | grep -q "inet $2"
}

# Client log lines of the latest dial only.
: >>"$VM_RESULTS/pppd-client.log"
client_log_mark() { wc -l <"$VM_RESULTS/pppd-client.log"; }
client_log_has() { tail -n "+$(($1 + 1))" "$VM_RESULTS/pppd-client.log" | grep -q "$2"; }

# --- PPTP, both kinds of server -------------------------------------------------------------
# UNIT SERVER_NAMESPACE SERVER_IP TUNNEL_PREFIX CLIENT_MPPE_OPTION MPPE_EXPECTED
pptp_cases=(
    "0 pptp-mppe $PPTP_MPPE_IP 198.51.100.1 require-mppe-128 yes"
    "1 pptp-plain $PPTP_PLAIN_IP 198.51.100.4 nomppe no"
)
for entry in "${pptp_cases[@]}"; do
    read -r unit ns server prefix mppe mppe_expected <<<"$entry"
    log_step "PPTP to $ns ($server) with $mppe"
    mark=$(client_log_mark)
    started=$(now_ms)
    pptp_dial "$unit" "$server" "$DEMO_USER" "$DEMO_PASSWORD" "$mppe"
    status=$?
    echo "   pppd returned $status after $(($(now_ms) - started)) ms"
    check "PPTP dial to $ns comes up" test "$status" -eq 0
    if ((status != 0)); then
        show_logs
        continue
    fi
    check "ppp$unit has an address from $ns's block" tunnel_address_in "$unit" "$prefix"
    if [[ $mppe_expected == yes ]]; then
        check "PPTP to $ns runs MPPE-128" client_log_has "$mark" 'MPPE 128-bit' 
    else
        check "PPTP to $ns runs without MPPE" not client_log_has "$mark" MPPE
    fi
    check "through PPTP to $ns the outside host sees $server" through_tunnel "$unit" "$server"
    check "hanging up PPTP to $ns removes ppp$unit" hang_up "$unit"
done

# --- L2TP through a client-side xl2tpd -------------------------------------------------------
l2tp_client=$VM_RUN/l2tp-client
l2tp_unit=5
l2tp_start() {
    mkdir -p "$l2tp_client"
    cat >"$l2tp_client/options" <<EOF
noauth
name $DEMO_USER
password $DEMO_PASSWORD
refuse-eap
refuse-pap
refuse-chap
refuse-mschap
unit $l2tp_unit
linkname qovane-vm$l2tp_unit
nodefaultroute
noipdefault
logfile $VM_RESULTS/pppd-client.log
EOF
    # port = 0: the client's xl2tpd takes any free UDP port, so several can run side by side.
    cat >"$l2tp_client/xl2tpd.conf" <<EOF
[global]
port = 0

[lac line]
lns = $L2TP_IP
pppoptfile = $l2tp_client/options
length bit = yes
autodial = no
redial = no
require authentication = no
EOF
    ip netns exec client xl2tpd -D -c "$l2tp_client/xl2tpd.conf" -p "$l2tp_client/xl2tpd.pid" \
        -C "$l2tp_client/control" >>"$VM_RESULTS/xl2tpd-client.log" 2>&1 </dev/null &
    l2tp_pid=$!
    wait_until 20 "the client's xl2tpd control FIFO" test -p "$l2tp_client/control"
}
l2tp_stop() {
    kill "$l2tp_pid" 2>/dev/null
    wait "$l2tp_pid" 2>/dev/null
    wait_until 20 "ppp$l2tp_unit to go away" ppp_gone "$l2tp_unit"
}

log_step "L2TP to l2tp ($L2TP_IP) through a client-side xl2tpd"
if check "the client's xl2tpd starts" l2tp_start; then
    started=$(now_ms)
    echo "c line" >"$l2tp_client/control"
    if wait_until 40 "ppp$l2tp_unit up" ppp_up "$l2tp_unit"; then
        echo "   ppp$l2tp_unit up after $(($(now_ms) - started)) ms"
        check "L2TP dial comes up" true
        check "ppp$l2tp_unit has an address from l2tp's block" tunnel_address_in "$l2tp_unit" 198.51.100.7
        check "through L2TP the outside host sees $L2TP_IP" through_tunnel "$l2tp_unit" "$L2TP_IP"
        echo "d line" >"$l2tp_client/control"
        check "disconnecting L2TP removes ppp$l2tp_unit" \
            wait_until 20 "ppp$l2tp_unit to go away" ppp_gone "$l2tp_unit"
    else
        check "L2TP dial comes up" false
        show_logs
    fi
    l2tp_stop
fi

# --- Dials that must fail, with pppd's exit status and its reason in the client's log ----------
# A refused password ends with 19, or with 16 when pptp reports the server's hang-up before pppd
# has finished failing (a race seen now and then), so the log tells the reason.
# NAME|SERVER_IP|PASSWORD|CLIENT_MPPE_OPTION|EXPECTED_STATUSES|LOG_LINE
failing_cases=(
    "wrong-password|$PPTP_MPPE_IP|wrong-$DEMO_PASSWORD|require-mppe-128|19 16|CHAP authentication failed"
    "no-mppe-against-mppe-server|$PPTP_MPPE_IP|$DEMO_PASSWORD|nomppe|16|MPPE required but peer negotiation failed"
    "mppe-against-plain-server|$PPTP_PLAIN_IP|$DEMO_PASSWORD|require-mppe-128|10|MPPE required but peer refused"
)
status_in() { [[ " $2 " == *" $1 "* ]]; } # status_in STATUS "ALLOWED..."
for entry in "${failing_cases[@]}"; do
    IFS='|' read -r name server password mppe expected reason <<<"$entry"
    log_step "failing dial: $name"
    mark=$(client_log_mark)
    started=$(now_ms)
    pptp_dial 9 "$server" "$DEMO_USER" "$password" "$mppe"
    status=$?
    echo "   pppd returned $status after $(($(now_ms) - started)) ms"
    check "$name: pppd exits ${expected// / or }" status_in "$status" "$expected"
    check "$name: the client's log says \"$reason\"" client_log_has "$mark" "$reason"
    check "$name: no interface stays" wait_until 10 "ppp9 to go away" ppp_gone 9
done

# --- A line server reading the secrets a service keeps -----------------------------------------
# The server's secrets become a link to a file that does not exist yet; what is written there
# later decides the next dial.
log_step "pptp-plain with its secrets in a file kept elsewhere"
issued=$VM_RUN/service/issued-secrets
line_use_secrets pptp-plain "$issued"
(umask 077 && printf 'issued01\t*\tpw-issued01\t*\n' >"$issued")
pptp_dial 8 "$PPTP_PLAIN_IP" issued01 pw-issued01 nomppe
status=$?
check "an account written to the linked file dials (pppd returned $status)" test "$status" -eq 0
((status == 0)) && check "hanging up the issued account's dial removes ppp8" hang_up 8
mark=$(client_log_mark)
pptp_dial 9 "$PPTP_PLAIN_IP" "$DEMO_USER" "$DEMO_PASSWORD" nomppe
status=$?
check "the demo account, no longer in the server's secrets, is refused (pppd returned $status)" \
    status_in "$status" "19 16"
check "the client's log says why" client_log_has "$mark" "CHAP authentication failed"

checks_done || { show_logs; exit 1; }
