#!/usr/bin/env bash
# qovane.exe under wine against qovane-service on the loopback: signs in, decodes the service's
# GBK answers (through the system's code page: Qt for Windows has no ICU), lists the lines in
# Chinese and in English, connects over the emulated dial-up network and, closed the Windows way
# (taskkill), disconnects, reports and exits 0. A wrong password is refused with exit code 2.
#   headless-session.sh QOVANE_EXE WINE_RUN
# Needs QOVANE_SERVICE_BINARY (the Linux build's qovane-service); skips (77) without it.
set -uo pipefail
client=$1 wine_run=$2
service=${QOVANE_SERVICE_BINARY:-}
[[ -x $service ]] || { echo "SKIP: QOVANE_SERVICE_BINARY names no qovane-service (the Linux build's)"; exit 77; }

work=$(mktemp -d /tmp/qovane-wine-session.XXXXXX)
service_pid=
cleanup() {
    [[ -n $service_pid ]] && kill "$service_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() { # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

printf '[endpoints]\ncheck=127.0.0.1:0\nsystem=127.0.0.1:0\naccount=127.0.0.1:0\npage=127.0.0.1:0\n' >"$work/service.conf"
"$service" --config "$work/service.conf" --db "$work/demo.db" --init-demo >/dev/null
"$service" --config "$work/service.conf" --db "$work/demo.db" >"$work/service.out" 2>&1 &
service_pid=$!
for _ in $(seq 100); do
    [[ $(grep -c '^listening:' "$work/service.out") -ge 4 ]] && break
    sleep 0.1
done
port() { awk -v name="$1" '$1 == "listening:" && $2 == name { print $3 }' "$work/service.out"; }
cat >"$work/client.conf" <<CONF
[endpoints]
check=127.0.0.1:$(port check)
system=127.0.0.1:$(port system)
account=127.0.0.1:$(port account)
page=127.0.0.1:$(port page)
[platform]
emulation=$work/scenario.ini
CONF
printf '[default]\ndelay_ms=500\nping_ms=60\n[dial_services]\nprohibit_ipsec=1\n' >"$work/scenario.ini"

run_client() { # run_client PASSWORD OUTPUT ARGUMENTS...
    local password=$1 output=$2
    shift 2
    echo "$password" | "$wine_run" "$client" --headless --config "$work/client.conf" --user demo --password-stdin \
        "$@" >"$output" 2>"$output.err"
}

run_client demo123 "$work/list.out" --list
check "the Chinese catalogue signs in and lists" test $? -eq 0
check "line names decoded from GBK" grep -q $'^row: 香港\t香港01\t127.0.1.1' "$work/list.out"
check "the signed-in user's label" grep -q '用户名：demo' "$work/list.out"

run_client demo123 "$work/english.out" --list --language en
check "English captions" grep -q '^status: Disconnected' "$work/english.out"

run_client wrong-password "$work/refused.out" --list
check "a wrong password is refused with exit code 2" test $? -eq 2

# The language chosen last is remembered; this run asks for Chinese again.
run_client demo123 "$work/connect.out" --connect --language zh &
client_pid=$!
for _ in $(seq 300); do
    grep -q '在线时间:00:00:0[1-9]' "$work/connect.out" 2>/dev/null && break
    sleep 0.1
done
check "connected, with traffic and online time" grep -q '在线时间' "$work/connect.out"
"$wine_run" taskkill /im qovane.exe >/dev/null 2>&1
wait "$client_pid"
check "closed by taskkill, the client exits 0" test $? -eq 0
check "and disconnected first" grep -q '^status: 连接已经断开' "$work/connect.out"

if ((failures)); then
    for file in "$work"/*.out "$work"/*.err; do echo "== ${file##*/}"; tail -n 15 "$file"; done
    exit 1
fi
