#!/bin/bash
# The reference service in its own namespace and the client on the user's machine: the client
# signs in across the router, with the real network adapters, and is refused a wrong password.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=topology.sh
source "$here/topology.sh"

topology_up || { show_logs; exit 1; }
# The demo database with one more line, on a line server of this network.
service_admin --init-demo >/dev/null &&
    service_admin line add 测试 PPTP01 "$PPTP_MPPE_IP" 99% 1 1 1 >/dev/null &&
    service_start --keep-db || exit 1
client_config "$VM_RUN/client.conf"

# sign_in PASSWORD: qovane's exit status for a headless sign-in as the demo user that lists the
# catalogue into $VM_RESULTS/client.out.
sign_in() {
    in_client "$QOVANE_BIN" --config "$VM_RUN/client.conf" --headless --user "$DEMO_USER" \
        --password-stdin --list <<<"$1" >>"$VM_RESULTS/client.out" 2>&1
}

# PASSWORD EXPECTED_STATUS
cases=(
    "$DEMO_PASSWORD 0"
    "wrong-$DEMO_PASSWORD 2"
)
for entry in "${cases[@]}"; do
    read -r password expected <<<"$entry"
    started=$(now_ms)
    sign_in "$password"
    status=$?
    echo "   qovane exited $status after $(($(now_ms) - started)) ms"
    check "a headless sign-in with password '$password' exits $expected" test "$status" -eq "$expected"
done

check "the catalogue holds the line added before the service started" \
    grep -q "^row: 测试	PPTP01	$PPTP_MPPE_IP	" "$VM_RESULTS/client.out"
service_stop
checks_done || { cat "$VM_RESULTS/client.out" "$SERVICE_OUT"; exit 1; }
