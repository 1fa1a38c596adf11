# shellcheck shell=bash
# Test network of the guest, sourced by scenario scripts (bash). Sourcing only defines the
# addresses and functions below; topology_up builds the network and starts every server.
#
#   client ── router ── public segment: pptp-mppe, pptp-plain, l2tp, service, outside
#
# client     the user's machine: LAN address, default route through the router, own resolv.conf
# router     joins the LAN (192.0.2.0/24) and the public segment (203.0.113.0/24); routes, no NAT
# pptp-mppe  pptpd that requires MS-CHAPv2 and MPPE-128
# pptp-plain pptpd that requires MS-CHAPv2 and refuses MPPE
# l2tp       xl2tpd as LNS (no IPsec), MS-CHAPv2, no MPPE
# service    empty: for the reference service
# outside    a host on the public segment that answers HTTP on IPv4 and IPv6 with the source
#            address it sees, and records every request
#
# Each line server hands out tunnel addresses from its own block of 198.51.100.0/24 and
# masquerades its clients' tunnel traffic behind its own public address.

# shellcheck disable=SC2034  # the addresses are for the scenarios
VM_RESULTS=${QOVANE_VM_RESULTS:-/tmp}
VM_RUN=/run/qovane-vm

DEMO_USER=demo
DEMO_PASSWORD=demo123

CLIENT_IP4=192.0.2.2
CLIENT_IP6=2001:db8:1::2
GATEWAY_IP4=192.0.2.1
GATEWAY_IP6=2001:db8:1::1
# The client's two resolvers (as a home router hands out); nothing answers there.
CLIENT_DNS4="192.0.2.53 192.0.2.54"

PUBLIC_GATEWAY_IP4=203.0.113.1
PUBLIC_GATEWAY_IP6=2001:db8:2::1

PPTP_MPPE_IP=203.0.113.10
PPTP_PLAIN_IP=203.0.113.11
L2TP_IP=203.0.113.12
SERVICE_IP4=203.0.113.20
SERVICE_IP6=2001:db8:2::20
OUTSIDE_IP4=203.0.113.80
OUTSIDE_IP6=2001:db8:2::80
OUTSIDE_URL4=http://$OUTSIDE_IP4/cgi-bin/source
OUTSIDE_URL6=http://[$OUTSIDE_IP6]/cgi-bin/source
# One line per request the outside host answered: SOURCE_ADDRESS REQUEST_URI
OUTSIDE_LOG=$VM_RESULTS/outside-requests.log

# Tunnel blocks: the server's own tunnel address, then the range it hands to clients.
PPTP_MPPE_TUNNEL_LOCAL=198.51.100.1
PPTP_MPPE_TUNNEL_RANGE=198.51.100.10-19
PPTP_MPPE_TUNNEL_NET=198.51.100.0/27
PPTP_PLAIN_TUNNEL_LOCAL=198.51.100.33
PPTP_PLAIN_TUNNEL_RANGE=198.51.100.40-49
PPTP_PLAIN_TUNNEL_NET=198.51.100.32/27
L2TP_TUNNEL_LOCAL=198.51.100.65
L2TP_TUNNEL_RANGE=198.51.100.70-79
L2TP_TUNNEL_NET=198.51.100.64/27
# DNS servers the line servers push to their clients.
TUNNEL_DNS4="198.51.100.250 198.51.100.251"

SYSLOG=$VM_RESULTS/syslog

log_step() { echo "== $*"; }

# in_ns NS COMMAND...: runs COMMAND in namespace NS, with that namespace's /etc/netns files.
in_ns() { local ns=$1; shift; ip netns exec "$ns" "$@"; }

# wait_until SECONDS DESCRIPTION COMMAND...: polls COMMAND until it succeeds; fails with a
# message naming DESCRIPTION when SECONDS pass first.
wait_until() {
    local limit=$1 what=$2
    shift 2
    local deadline=$((${EPOCHREALTIME/./} + limit * 1000000))
    until "$@" >/dev/null 2>&1; do
        if ((${EPOCHREALTIME/./} > deadline)); then
            echo "timed out after ${limit}s waiting for: $what" >&2
            return 1
        fi
        sleep 0.1
    done
}

# Results of checks: check DESCRIPTION COMMAND... runs COMMAND and prints PASS or FAIL;
# checks_done prints the tally and returns non-zero when any failed.
CHECKS_PASSED=0
CHECKS_FAILED=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "PASS: $what"
        CHECKS_PASSED=$((CHECKS_PASSED + 1))
    else
        echo "FAIL: $what"
        CHECKS_FAILED=$((CHECKS_FAILED + 1))
        return 1
    fi
}
not() { ! "$@"; }
checks_done() {
    echo "$CHECKS_PASSED passed, $CHECKS_FAILED failed"
    ((CHECKS_FAILED == 0))
}

# now_ms: the wall clock in milliseconds, for reporting how long steps take.
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# The guest starts every dynamically linked program slowly (about 0.1 s each under TCG, twice
# that on a busy machine), so the network is built with one "ip -batch" for each namespace
# rather than one ip command for each change.
_ip_batch() { # _ip_batch NS: runs the ip commands on standard input in namespace NS
    ip -n "$1" -batch -
}

_load_modules() {
    modprobe -a veth bridge ppp_generic ppp_async ppp_synctty ppp_mppe ppp_deflate bsd_comp \
        l2tp_core l2tp_netlink l2tp_ppp nf_tables nft_chain_nat nft_masq nf_nat ||
        { echo "cannot load the kernel modules the network needs" >&2; return 1; }
}

# A copy of the machine's /etc/ppp for a line server, seen as /etc/ppp inside its namespace.
_server_ppp_dir() {
    local ns=$1
    [[ -e /etc/netns/$ns/ppp ]] && rm -rf "/etc/netns/$ns/ppp"
    cp -a /etc/ppp "/etc/netns/$ns/ppp"
    (
        umask 077
        printf '# client\tserver\tsecret\taddresses\n%s\t*\t%s\t*\n' "$DEMO_USER" "$DEMO_PASSWORD" \
            >"/etc/netns/$ns/ppp/chap-secrets"
    )
}

# line_secrets_file SERVER: the chap-secrets file SERVER's pppd reads (on the guest's file system).
line_secrets_file() { echo "/etc/netns/$1/ppp/chap-secrets"; }

# line_add_secret SERVER USER PASSWORD: lets USER dial SERVER with PASSWORD (taken at the next dial).
line_add_secret() {
    printf '%s\t*\t%s\t*\n' "$2" "$3" >>"$(line_secrets_file "$1")"
}

# line_use_secrets SERVER FILE: SERVER's pppd reads its secrets from FILE from the next dial on,
# for example a file the reference service keeps. FILE need not exist yet.
line_use_secrets() {
    ln -sfn "$2" "$(line_secrets_file "$1")"
}

# Public hosts: NAMESPACE PUBLIC_IPV4 TUNNEL_NET (none: not a line server). The IPv6 address
# ends like the IPv4 one.
_public_hosts() {
    echo "pptp-mppe $PPTP_MPPE_IP $PPTP_MPPE_TUNNEL_NET"
    echo "pptp-plain $PPTP_PLAIN_IP $PPTP_PLAIN_TUNNEL_NET"
    echo "l2tp $L2TP_IP $L2TP_TUNNEL_NET"
    echo "service $SERVICE_IP4"
    echo "outside $OUTSIDE_IP4"
}

_build_network() {
    local ns public tunnel
    {
        echo "netns add router"
        echo "netns add client"
        while read -r ns public tunnel; do echo "netns add $ns"; done < <(_public_hosts)
    } | ip -batch - || return 1

    {
        echo "link set lo up"
        echo "link add pub type bridge"
        echo "link set pub up"
        echo "address add $PUBLIC_GATEWAY_IP4/24 dev pub"
        echo "address add $PUBLIC_GATEWAY_IP6/64 dev pub nodad"
        echo "link add lan0 type veth peer name eth0 netns client"
        echo "link set lan0 up"
        echo "address add $GATEWAY_IP4/24 dev lan0"
        echo "address add $GATEWAY_IP6/64 dev lan0 nodad"
        while read -r ns public tunnel; do
            echo "link add p-$ns type veth peer name pub0 netns $ns"
            echo "link set p-$ns master pub"
            echo "link set p-$ns up"
        done < <(_public_hosts)
    } | _ip_batch router || return 1
    _forwarding_on router ipv6 || return 1

    _ip_batch client <<EOF || return 1
link set lo up
link set eth0 up
address add $CLIENT_IP4/24 dev eth0
address add $CLIENT_IP6/64 dev eth0 nodad
route add default via $GATEWAY_IP4
route add default via $GATEWAY_IP6
EOF
    mkdir -p /etc/netns/client
    # shellcheck disable=SC2086  # one line per server
    printf 'nameserver %s\n' $CLIENT_DNS4 >/etc/netns/client/resolv.conf

    while read -r ns public tunnel; do
        _ip_batch "$ns" <<EOF || return 1
link set lo up
link set pub0 up
address add $public/24 dev pub0
address add 2001:db8:2::${public##*.}/64 dev pub0 nodad
route add default via $PUBLIC_GATEWAY_IP4
route add default via $PUBLIC_GATEWAY_IP6
EOF
        [[ -n $tunnel ]] || continue
        # Forward the tunnel clients' traffic and masquerade it behind the public address.
        in_ns "$ns" sh -c 'echo 1 >/proc/sys/net/ipv4/ip_forward && exec nft -f -' <<EOF || return 1
table ip nat {
    chain postrouting {
        type nat hook postrouting priority srcnat;
        ip saddr $tunnel oifname "pub0" masquerade
    }
}
EOF
    done < <(_public_hosts)
}

# Sysctls belong to a namespace and are written from a process inside it.
_forwarding_on() { # _forwarding_on NS [ipv6]
    local script='echo 1 >/proc/sys/net/ipv4/ip_forward'
    [[ ${2:-} == ipv6 ]] && script+='; echo 1 >/proc/sys/net/ipv6/conf/all/forwarding'
    in_ns "$1" sh -c "$script"
}

# _port_open PID tcp|udp PORT: whether the namespace of process PID listens on PORT, read from
# that process's view of /proc/net, so without starting a program in the namespace.
_port_open() {
    local pid=$1 proto=$2 port file _sl address _remote state _rest
    printf -v port '%04X' "$3"
    for file in "/proc/$pid/net/$proto" "/proc/$pid/net/${proto}6"; do
        [[ -r $file ]] || continue
        while read -r _sl address _remote state _rest; do
            [[ $address == *:"$port" ]] || continue
            [[ $proto == udp || $state == 0A ]] && return 0
        done <"$file"
    done
    return 1
}

# _pid_file_ready FILE: whether FILE names a running process.
_pid_file_ready() { local pid; [[ -s $1 ]] && read -r pid <"$1" && [[ -d /proc/$pid ]]; }

# _ppp_server_options FILE MPPE_OPTION: what a line server's pppd is told; the MPPE option says
# whether the server requires MPPE-128 or refuses MPPE.
_ppp_server_options() {
    local file=$1 mppe=$2 ns=$3 dns
    {
        printf '%s\n' refuse-pap refuse-chap refuse-mschap require-mschap-v2 "$mppe" \
            nodefaultroute nobsdcomp nodeflate "logfile $VM_RESULTS/pppd-$ns.log"
        for dns in $TUNNEL_DNS4; do echo "ms-dns $dns"; done
    } >"$file"
}

_start_pptpd() { # _start_pptpd NS PUBLIC_IP TUNNEL_LOCAL TUNNEL_RANGE MPPE_OPTION
    local ns=$1 public=$2 local_ip=$3 range=$4 mppe=$5
    _server_ppp_dir "$ns"
    _ppp_server_options "/etc/netns/$ns/ppp/pptpd-options" "$mppe" "$ns"
    echo "name pptpd" >>"/etc/netns/$ns/ppp/pptpd-options"
    printf '%s\n' "option /etc/ppp/pptpd-options" "localip $local_ip" "remoteip $range" \
        >"$VM_RUN/$ns/pptpd.conf"
    # pptpd forks into the background and writes its pid file.
    in_ns "$ns" pptpd -c "$VM_RUN/$ns/pptpd.conf" -l "$public" -p "$VM_RUN/$ns/pptpd.pid"
}

_start_xl2tpd_lns() { # _start_xl2tpd_lns NS PUBLIC_IP TUNNEL_LOCAL TUNNEL_RANGE
    local ns=$1 public=$2 local_ip=$3 range=$4
    _server_ppp_dir "$ns"
    _ppp_server_options "/etc/netns/$ns/ppp/options.xl2tpd" nomppe "$ns"
    # xl2tpd wants the range's last address written out in full.
    cat >"$VM_RUN/$ns/xl2tpd.conf" <<EOF
[global]
listen-addr = $public
port = 1701

[lns default]
ip range = ${range%-*}-${range%.*}.${range##*-}
local ip = $local_ip
require authentication = yes
name = l2tpd
pppoptfile = /etc/ppp/options.xl2tpd
length bit = yes
EOF
    # xl2tpd writes its pid file itself.
    ip netns exec "$ns" xl2tpd -D -c "$VM_RUN/$ns/xl2tpd.conf" -p "$VM_RUN/$ns/xl2tpd.pid" \
        -C "$VM_RUN/$ns/l2tp-control" >>"$VM_RESULTS/xl2tpd-$ns.log" 2>&1 </dev/null &
}

_start_outside_http() {
    local www=$VM_RUN/outside/www
    mkdir -p "$www/cgi-bin"
    # The CGI answers with the address the request came from and records it with the path.
    # busybox httpd writes the address in brackets, IPv4 ones mapped into IPv6.
    cat >"$www/cgi-bin/source" <<EOF
#!/bin/sh
source=\${REMOTE_ADDR#[}
source=\${source%]}
source=\${source#::ffff:}
echo "\$source \$REQUEST_URI" >>$OUTSIDE_LOG
printf 'Content-Type: text/plain\r\n\r\n%s\n' "\$source"
EOF
    chmod 755 "$www/cgi-bin/source"
    : >"$OUTSIDE_LOG"
    # Started without a shell in between, so that $! is the server's own pid.
    ip netns exec outside busybox httpd -f -p 80 -h "$www" </dev/null >>"$VM_RESULTS/httpd.log" 2>&1 &
    echo $! >"$VM_RUN/outside/httpd.pid"
}

# _serving NS tcp|udp PORT PID_FILE: whether the server whose pid is in PID_FILE listens.
_serving() {
    local pid
    _pid_file_ready "$4" && read -r pid <"$4" && _port_open "$pid" "$2" "$3"
}

# topology_up: builds every namespace and starts the servers; returns when they all listen.
topology_up() {
    local started ns
    started=$(now_ms)
    _load_modules || return 1
    mkdir -p "$VM_RESULTS" "$VM_RUN"/{pptp-mppe,pptp-plain,l2tp,service,outside} \
        /etc/netns/{pptp-mppe,pptp-plain,l2tp}
    # pptpd and pppd log to syslog only.
    busybox syslogd -O "$SYSLOG"
    _build_network || return 1

    # The servers are independent of each other: their start-up (mostly starting programs, slow
    # in the guest) overlaps on the guest's two processors. Each is checked below by whether it
    # listens.
    local starters=()
    _start_pptpd pptp-mppe "$PPTP_MPPE_IP" "$PPTP_MPPE_TUNNEL_LOCAL" "$PPTP_MPPE_TUNNEL_RANGE" require-mppe-128 &
    starters+=($!)
    _start_pptpd pptp-plain "$PPTP_PLAIN_IP" "$PPTP_PLAIN_TUNNEL_LOCAL" "$PPTP_PLAIN_TUNNEL_RANGE" nomppe &
    starters+=($!)
    _start_xl2tpd_lns l2tp "$L2TP_IP" "$L2TP_TUNNEL_LOCAL" "$L2TP_TUNNEL_RANGE" &
    starters+=($!)
    _start_outside_http &
    starters+=($!)
    wait "${starters[@]}"

    wait_until 30 "pptpd in pptp-mppe" _serving pptp-mppe tcp 1723 "$VM_RUN/pptp-mppe/pptpd.pid" || return 1
    wait_until 30 "pptpd in pptp-plain" _serving pptp-plain tcp 1723 "$VM_RUN/pptp-plain/pptpd.pid" || return 1
    wait_until 30 "xl2tpd in l2tp" _serving l2tp udp 1701 "$VM_RUN/l2tp/xl2tpd.pid" || return 1
    wait_until 30 "the outside host's HTTP server" _serving outside tcp 80 "$VM_RUN/outside/httpd.pid" || return 1
    log_step "topology up in $(($(now_ms) - started)) ms"
}

# --- The reference service and the client ---------------------------------------------------
# Programs of the build the guest runs: QOVANE_BUILD_DIR (set by CTest), else the work tree's
# build folder.
QOVANE_BUILD_DIR=${QOVANE_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/build}
QOVANE_BIN=$QOVANE_BUILD_DIR/app/qovane
QOVANE_SERVICE_BIN=$QOVANE_BUILD_DIR/server/qovane-service
# The service's configuration; its endpoints name the service's address, so a client
# configuration starts from it (client_config).
SERVICE_CONFIG=$VM_RUN/service/qovane.conf
SERVICE_DB=$VM_RUN/service/service.db
SERVICE_OUT=$VM_RESULTS/service.out

_write_service_config() {
    mkdir -p "$VM_RUN/service"
    cat >"$SERVICE_CONFIG" <<EOF
[endpoints]
check=$SERVICE_IP4:8006
system=$SERVICE_IP4:8005
account=$SERVICE_IP4:8000
page=$SERVICE_IP4:8006
EOF
}

# service_admin ARGS...: one administration command of qovane-service on the service's
# database, e.g. service_admin line add 华东 PPTP01 "$PPTP_MPPE_IP" 100 2 0 1
service_admin() {
    _write_service_config
    "$QOVANE_SERVICE_BIN" --config "$SERVICE_CONFIG" --db "$SERVICE_DB" "$@"
}

_service_listening() { (($(grep -c '^listening:' "$SERVICE_OUT" 2>/dev/null) >= 4)); }

# service_start [--keep-db]: starts qovane-service in the service namespace on $SERVICE_IP4
# (ports 8000, 8005 and 8006) with a fresh demo database, unless --keep-db keeps the one that
# service_admin prepared; returns once it listens. Its output goes to $SERVICE_OUT.
service_start() {
    [[ -x $QOVANE_SERVICE_BIN ]] || { echo "no $QOVANE_SERVICE_BIN: build before booting" >&2; return 1; }
    _write_service_config
    if [[ ${1:-} != --keep-db ]]; then
        rm -f "$SERVICE_DB"
        service_admin --init-demo >/dev/null || return 1
    fi
    ip netns exec service "$QOVANE_SERVICE_BIN" --config "$SERVICE_CONFIG" \
        --listen "$SERVICE_IP4" --db "$SERVICE_DB" </dev/null >"$SERVICE_OUT" 2>&1 &
    SERVICE_PID=$!
    wait_until 60 "qovane-service listening" _service_listening || { cat "$SERVICE_OUT"; return 1; }
}

# service_stop: stops the service (SIGTERM) and waits for it.
service_stop() {
    [[ -n ${SERVICE_PID:-} ]] || return 0
    kill "$SERVICE_PID" 2>/dev/null
    wait "$SERVICE_PID" 2>/dev/null
    SERVICE_PID=
}

# client_config FILE: a configuration for qovane in the client namespace: the service's
# endpoints, the real network (routes and resolv.conf of the client namespace) and settings
# kept under /run. It ends in its [platform] section, so a scenario can append keys to it.
client_config() {
    _write_service_config
    {
        cat "$SERVICE_CONFIG"
        printf '[platform]\nnetwork=native\nsettings_dir=%s\n' "$VM_RUN/client-settings"
    } >"$1"
}

# in_client COMMAND...: runs COMMAND on the user's machine.
in_client() { ip netns exec client "$@"; }

# outside_fetch 4|6: from the client namespace, asks the outside host which address it sees
# the client come from, over IPv4 or IPv6; prints that address.
outside_fetch() {
    local url=$OUTSIDE_URL4
    [[ ${1:-4} == 6 ]] && url=$OUTSIDE_URL6
    # busybox 1.35's wget crashes with its own -T time-out.
    in_ns client timeout 20 busybox wget -q -O - "$url"
}

# outside_last_source: the source address of the outside host's latest request.
outside_last_source() { tail -n 1 "$OUTSIDE_LOG" | cut -d' ' -f1; }

# show_logs: prints the servers' logs, for a scenario that failed.
show_logs() {
    local file
    for file in "$SYSLOG" "$VM_RESULTS"/pppd-*.log "$VM_RESULTS"/xl2tpd-*.log; do
        [[ -s $file ]] || continue
        echo "---- $file"
        tail -n 60 "$file"
    done
}
