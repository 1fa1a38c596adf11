#!/bin/bash
# The client as a desktop user runs it: qovane without privileges, qovane-helper activated on the
# system bus and authorised by polkit doing the dial, the routes and the DNS. A user's connect and
# clean exit, another authorised user who tries to act on that user's dial, a client killed
# outright whose changes the helper gives back, and hostile calls straight on the bus.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=topology.sh
source "$here/topology.sh"
# shellcheck source=qovane-client.sh
source "$here/qovane-client.sh"
# shellcheck source=system-bus.sh
source "$here/system-bus.sh"

lacking=$(desktop_programs_missing)
[[ -z $lacking ]] || { echo "SKIPPED: the desktop side needs packages this machine lacks: $lacking"; exit 77; }
topology_up || { show_logs; exit 1; }

log_step "the desktop: users, the installed build, the system bus, polkit"
guest_user alice 1001
guest_user bob 1002
guest_user carol 1003
check "the build installs" install_build
polkit_allow "$HELPER_ACTION" alice bob
check "the system bus runs in the client namespace" system_bus_up
bus_monitor_start
check "polkit grants alice the connect action" test "$(polkit_answer alice "$HELPER_ACTION")" = 0
check "and bob" test "$(polkit_answer bob "$HELPER_ACTION")" = 0
answer=$(polkit_answer carol "$HELPER_ACTION")
check "but not carol, whom the rule does not name (pkcheck: $answer)" test "$answer" = 1 -o "$answer" = 2
if [[ ! -x $(installed_helper) ]]; then
    echo "SKIPPED: the build has no qovane-helper; only the desktop was set up"
    checks_done || { show_logs; exit 1; }
    exit 77
fi
check "no helper runs before a client asks" test -z "$(bus_name_owner "$HELPER_NAME")"

prepare_service || { show_logs; exit 1; }
echo "dial=native" >>"$CLIENT_CONFIG"
# alice's client keeps its settings where she may write.
install -d -o alice -g alice "$VM_RUN/client-settings"
user_command alice
CLIENT_LAUNCH=("${USER_COMMAND[@]}")
remember_routes
resolv_before=$(cat /etc/netns/client/resolv.conf)
resolv_as_before() { [[ $(cat /etc/netns/client/resolv.conf) == "$resolv_before" ]]; }
connected() { client_printed "$1" "status: 连接成功"; }
# pppd processes of the user's machine (the line servers run theirs in their own namespaces).
client_pppd() {
    local pid found=1
    for pid in $(pgrep -x pppd); do
        [[ /proc/$pid/ns/net -ef /proc/$SYSTEM_BUS_PID/ns/net ]] && echo "$pid" && found=0
    done
    return $found
}
# dotted ADDRESS, prefix_length MASK: a ForwardRow's address (first octet in the lowest byte) and
# mask in ip's terms.
dotted() { echo "$(($1 & 255)).$(($1 >> 8 & 255)).$(($1 >> 16 & 255)).$(($1 >> 24 & 255))"; }
prefix_length() {
    local mask=$1 bits=0
    while ((mask)); do
        bits=$((bits + (mask & 1)))
        mask=$((mask >> 1))
    done
    echo $bits
}
# route_in_table CALL: the client's table holds the route of a monitored CreateRoute call.
route_in_table() {
    local _call destination mask _policy next_hop found
    IFS='|' read -r _call destination mask _policy next_hop _ <<<"$1"
    found=$(in_client ip route show exact "$(dotted "$destination")/$(prefix_length "$mask")")
    [[ -n $found ]] || return 1
    ((next_hop == 0)) || [[ $found != *" via "* || $found == *" via $(dotted "$next_hop") "* ]]
}
tunnel_up() { in_client ip link show ppp0 up 2>/dev/null | grep -q ppp0; }
uid_of() { awk '/^Uid:/ { print $2 }' "/proc/$1/status"; }

log_step "alice connects, without privileges, and leaves"
start_client alice-first 加密线路 --mode 1
check "connected" wait_until 40 "连接成功" connected alice-first
check "the client runs as alice" test "$(uid_of "$CLIENT_PID")" = 1001
helper=$(bus_name_owner "$HELPER_NAME")
# The bus's own log tells that it activated the helper through its setuid launcher (which leaves
# the helper a child of init, so the process tree cannot tell).
started_by_bus() {
    [[ -n $1 && $(uid_of "$1") == 0 && /proc/$1/ns/net -ef /proc/$SYSTEM_BUS_PID/ns/net &&
        $(readlink "/proc/$1/exe") == "$(installed_helper)" ]] &&
        grep -F "name='$HELPER_NAME' requested by" "$SYSLOG" | grep -qF "(using servicehelper)" &&
        grep -qF "Successfully activated service '$HELPER_NAME'" "$SYSLOG"
}
check "the bus started the helper, as root, in the client namespace" started_by_bus "$helper"
check "a tunnel is up" tunnel_up
check "the outside host sees the line" test "$(outside_fetch 4)" = "$PPTP_MPPE_IP"
stop_client
check "SIGTERM ends it with 0" test "$CLIENT_STATUS" -eq 0
check "no pppd is left" wait_until 5 "pppd gone" not client_pppd
check "the routes are as before" routes_as_before
check "resolv.conf is as before" resolv_as_before

log_step "bob, authorised too, goes for alice's dial"
start_client alice-second 加密线路 --mode 1
check "alice connected again" wait_until 40 "连接成功" connected alice-second
routes_up=$(client_routes)
routes_as_up() { diff <(echo "$routes_up") <(client_routes) | sed 's/^/   /'; ((PIPESTATUS[0] == 0)); }
resolv_up=$(cat /etc/netns/client/resolv.conf)
# What alice's client asked the helper in this session, as the bus carried it.
dial_call=$(monitored_calls Dial | tail -n 1)
alice=${dial_call%% *}
entry=$(cut -d'|' -f2 <<<"$dial_call")
handle=$(monitored_reply "$dial_call" | cut -d'|' -f3)
route=
while read -r call; do
    route_in_table "$call" && route=$call
done < <(monitored_calls CreateRoute | grep -F "$alice ")
route_text="(uint32 $(cut -d'|' -f2- <<<"$route" | sed 's/|/, uint32 /g'))"
dns_adapter=$(monitored_calls SetNameServer | grep -F "$alice " | tail -n 1 | cut -d'|' -f2)
echo "   alice's entry: $entry, handle: $handle, a route of hers: $route_text, DNS of: ${dns_adapter:-none}"
# Without them bob's calls would prove nothing.
if check "alice's dial and a route of hers in the table were seen on the bus" \
    test -n "$entry" -a -n "$handle" -a -n "$route"; then
    answer=$(helper_call bob HangUp "$handle")
    echo "   HangUp: $answer"
    check "bob cannot hang up alice's dial" not grep -qx '(uint32 0,)' <<<"$answer"
    answer=$(helper_call bob Credentials "$entry")
    echo "   Credentials: $answer"
    check "bob reads none of alice's credentials" not grep -qF -e "$DEMO_PASSWORD" -e "'$DEMO_USER'" <<<"$answer"
    answer=$(helper_call bob Connections)
    echo "   Connections: $answer"
    check "bob sees none of alice's connections" test "$answer" = "(@a(ts) [],)"
    answer=$(helper_call bob DeleteRoute "$route_text")
    echo "   DeleteRoute: $answer"
    check "bob cannot delete alice's route" grep -qF org.qovane.Helper.Error.NotOwner <<<"$answer"
    if [[ -n $dns_adapter ]]; then
        answer=$(helper_call bob SetNameServer "$dns_adapter" 192.0.2.99)
        echo "   SetNameServer: $answer"
        check "bob cannot change the DNS alice set" grep -qF org.qovane.Helper.Error.NotOwner <<<"$answer"
        check "resolv.conf is alice's still" test "$(cat /etc/netns/client/resolv.conf)" = "$resolv_up"
    fi
fi
check "the tunnel stays up" tunnel_up
check "alice's routes are untouched" routes_as_up
check "the outside host still sees the line" test "$(outside_fetch 4)" = "$PPTP_MPPE_IP"

log_step "alice's client killed with SIGKILL"
# When the helper's work is done, measured without polling's coarse steps: tail follows each pppd
# of the dial until it has gone, and the last route change is taken from the kernel's own record.
ms_since_kill() { echo $(($(date -d "$1" +%s%3N) - killed)); }
dial_pppd=$(client_pppd)
ip netns exec client ip -ts monitor route >"$VM_RESULTS/route-changes.log" 2>&1 &
route_monitor=$!
sleep 0.5 # for the monitor to listen
killed=$(now_ms)
stop_client KILL
for pid in $dial_pppd; do timeout 10 tail --pid="$pid" -s 0.05 -f /dev/null; done
pppd_gone=$(($(now_ms) - killed))
wait_until 10 "the routes as before" routes_as_before
kill "$route_monitor"
last_change=$(sed -n 's/^\[\([0-9T:.-]*\)\].*/\1/p' "$VM_RESULTS/route-changes.log" | tail -n 1)
routes_back=
[[ -n $last_change ]] && routes_back=$(ms_since_kill "$last_change")
echo "   after the kill: pppd gone in $pppd_gone ms, the last route change at $routes_back ms"
check "the dial had a pppd" test -n "$dial_pppd"
check "within 2 s no pppd is left" test "$pppd_gone" -le 2000 -a -z "$(client_pppd)"
routes_back_in_time() { [[ -n $routes_back ]] && ((routes_back <= 2000)) && routes_as_before; }
check "within 2 s the routes are as before" routes_back_in_time
check "resolv.conf is as before" resolv_as_before

log_step "hostile calls as alice, in one session of the helper"
pppd_before=$(pgrep -x pppd | sort)
# A PPTP entry as the client writes it (strong encryption) to server address $1, as GVariant text.
entry() { echo "(2, 'vpn', 'WAN Miniport (PPTP)', '$1', 2, 2, 556799512, 4294967295)"; }
as_user alice /usr/bin/python3 "$here/helper-calls.py" --name-servers 100000 >"$VM_RESULTS/hostile.out" 2>&1 <<EOF
WriteEntry (s(usssuuuu)) ('probe', $(entry "$PPTP_MPPE_IP"))
WriteEntry (s(usssuuuu)) ('probe', $(entry "203.0.113.5 plugin /tmp/evil.so"))
WriteEntry (s(usssuuuu)) ('../../etc/x', $(entry "$PPTP_MPPE_IP"))
SetCredentials (sss) ('probe', '$DEMO_USER', '$DEMO_PASSWORD')
SetCredentials (sss) ('probe', '$DEMO_USER', '$DEMO_PASSWORD\nplugin /tmp/evil.so')
Credentials (s) ('probe',)
EOF
sed 's/^/   /' "$VM_RESULTS/hostile.out"
answer() { sed -n "$1p" "$VM_RESULTS/hostile.out"; }
refused() { [[ $(answer "$1") == org.qovane.Helper.Error.InvalidArgument:* ]]; }
check "100 000 name servers are refused" refused 1
check "a well-formed entry is written" test "$(answer 2)" = "(uint32 0,)"
check "a server address carrying pppd options is refused" refused 3
check "an entry name that climbs out of its folder is refused" refused 4
check "nothing was written there" test ! -e /etc/x
check "credentials without a newline are taken" test "$(answer 5)" = "(uint32 0,)"
check "a password with a newline is refused" refused 6
check "and the credentials stay those taken before" test "$(answer 7)" = "(true, '$DEMO_USER', '$DEMO_PASSWORD')"
answer=$(helper_call carol WriteEntry probe "$(entry "$PPTP_MPPE_IP")")
check "carol, whom polkit does not authorise, is refused: $answer" \
    grep -qF org.qovane.Helper.Error.NotAuthorized <<<"$answer"
check "the routes are as before" routes_as_before
check "resolv.conf is as before" resolv_as_before
check "no pppd was started or ended" test "$(pgrep -x pppd | sort)" = "$pppd_before"

service_stop
checks_done || { show_logs; exit 1; }
