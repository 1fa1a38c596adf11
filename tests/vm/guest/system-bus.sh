# shellcheck shell=bash
# The desktop side of the user's machine, for scenarios where the client runs as a user and
# qovane-helper does the privileged work: users, the build installed as a package would be, a
# system bus with polkit in the client namespace, and calls on the bus as a given user. Sourced
# after topology.sh, once topology_up has made the client namespace.
#
# The bus runs inside the client namespace because whatever it activates inherits its network
# namespace: the helper must change the client's routes, not the guest's. Its socket is a file
# (/run/dbus/system_bus_socket), so processes of the client namespace reach it.

# shellcheck disable=SC2034  # names for the scenarios
HELPER_NAME=org.qovane.Helper
HELPER_PATH=/org/qovane/Helper
HELPER_ACTION=org.qovane.connect
SYSTEM_BUS_LOG=$VM_RESULTS/system-bus.log
# The rule that stands in for a desktop session: the guest has no logind, so polkit never sees
# an active local session and the action's "active" default does not apply.
POLKIT_TEST_RULE=/etc/polkit-1/rules.d/10-qovane-test.rules

# desktop_programs_missing: the packages whose programs these functions need and the machine
# lacks, on one line (nothing when all are there).
desktop_programs_missing() {
    local missing=() entry
    for entry in dbus-daemon:dbus dbus-monitor:dbus-bin gdbus:libglib2.0-bin pkcheck:polkitd \
        /usr/lib/polkit-1/polkitd:polkitd /usr/lib/dbus-1.0/dbus-daemon-launch-helper:dbus; do
        command -v "${entry%%:*}" >/dev/null || missing+=("${entry##*:}")
    done
    /usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || missing+=(python3-gi)
    echo "${missing[*]}"
}

# guest_user NAME UID: an unprivileged user with a home, a runtime folder and a locked password.
guest_user() {
    local name=$1 uid=$2
    echo "$name:x:$uid:$uid:$name:/home/$name:/bin/bash" >>/etc/passwd
    echo "$name:x:$uid:" >>/etc/group
    echo "$name:!:19000:0:99999:7:::" >>/etc/shadow
    mkdir -p "/home/$name" "/run/user/$uid"
    chown "$uid:$uid" "/home/$name" "/run/user/$uid"
    chmod 700 "/home/$name" "/run/user/$uid"
}

# user_command NAME: USER_COMMAND becomes the words that run a command in the client namespace
# as NAME, with NAME's groups and a login's environment. Each word execs the next, so $! of
# '"${USER_COMMAND[@]}" PROGRAM &' is PROGRAM's own pid.
user_command() {
    local uid
    uid=$(id -u "$1") || return 1
    USER_COMMAND=(ip netns exec client setpriv --reuid="$1" --regid="$1" --init-groups
        env HOME="/home/$1" USER="$1" LOGNAME="$1" XDG_RUNTIME_DIR="/run/user/$uid")
}

# as_user NAME COMMAND...: runs COMMAND in the client namespace as NAME.
as_user() {
    local USER_COMMAND
    user_command "$1" || return 1
    shift
    "${USER_COMMAND[@]}" "$@"
}

# installed_helper: the path of qovane-helper as the bus's activation file names it.
installed_helper() {
    sed -n 's/^Exec=\([^ ]*\).*/\1/p' "/usr/share/dbus-1/system-services/$HELPER_NAME.service" 2>/dev/null
}

# install_build: the build installed under /usr of the guest (its overlay) by its own install
# rules, as the package installs it: qovane-helper, its bus policy and activation file, the polkit
# action and the client. QOVANE_BIN becomes the installed client.
install_build() {
    cmake --install "$QOVANE_BUILD_DIR" --prefix /usr >"$VM_RESULTS/install.log" 2>&1 ||
        { cat "$VM_RESULTS/install.log"; return 1; }
    local client
    client=$(grep -m 1 '/bin/qovane$' "$QOVANE_BUILD_DIR/install_manifest.txt")
    # shellcheck disable=SC2034  # topology.sh's, for the scenarios
    if [[ -x $client ]]; then QOVANE_BIN=$client; fi
}

# polkit_allow ACTION USER...: a rule that grants ACTION to the USERs without asking.
polkit_allow() {
    local action=$1 users
    shift
    users=$(printf '"%s",' "$@")
    cat >"$POLKIT_TEST_RULE" <<EOF
polkit.addRule(function(action, subject) {
    if (action.id == "$action" && [${users%,}].indexOf(subject.user) >= 0)
        return polkit.Result.YES;
});
EOF
    chmod 644 "$POLKIT_TEST_RULE"
}

# polkit_answer USER ACTION: polkit's answer to whether a process of USER may do ACTION, without
# asking anyone: pkcheck's status (0 yes, 1 no, 2 only after authenticating, 127 no answer).
polkit_answer() {
    # shellcheck disable=SC2016  # $$ is the user's own shell, which pkcheck asks about
    as_user "$1" sh -c 'exec pkcheck --action-id "$1" --process $$' pkcheck "$2" >>"$SYSTEM_BUS_LOG" 2>&1
    echo $?
}

_system_bus_answers() { ip netns exec client gdbus call --system --dest org.freedesktop.DBus \
    --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.GetId; }

# system_bus_up: the system bus in the client namespace, with the machine's own configuration
# (so its activation goes through dbus-daemon-launch-helper, as on a desktop). SYSTEM_BUS_PID is
# the daemon's; the bus and what it starts log to syslog and $SYSTEM_BUS_LOG.
system_bus_up() {
    mkdir -p /run/dbus
    ip netns exec client dbus-daemon --system --nofork --nopidfile </dev/null >>"$SYSTEM_BUS_LOG" 2>&1 &
    # shellcheck disable=SC2034  # for the scenarios
    SYSTEM_BUS_PID=$!
    wait_until 30 "the system bus" _system_bus_answers
}

# bus_name_owner NAME: the pid of the process that owns NAME on the system bus.
bus_name_owner() {
    ip netns exec client gdbus call --system --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID "$1" 2>/dev/null | sed -n 's/^(uint32 \([0-9]*\),)$/\1/p'
}

# helper_call USER METHOD ARGS...: calls METHOD of qovane-helper as USER with gdbus; prints the
# answer (gdbus's text form) or the error.
helper_call() {
    local user=$1 method=$2
    shift 2
    as_user "$user" gdbus call --system --dest "$HELPER_NAME" --object-path "$HELPER_PATH" \
        --method "$HELPER_NAME.$method" "$@" 2>&1
}

# bus_monitor_start: records every message on the system bus in $BUS_MONITOR_LOG (the bus lets
# root monitor), so a scenario can learn what a client asked the helper and what it was answered.
BUS_MONITOR_LOG=$VM_RESULTS/bus-monitor.log
bus_monitor_start() {
    ip netns exec client dbus-monitor --system </dev/null >"$BUS_MONITOR_LOG" 2>&1 &
    # shellcheck disable=SC2034  # for the scenarios
    BUS_MONITOR_PID=$!
}

# The monitor's messages, one a line: a header's fields tab-separated (type, then KEY=VALUE),
# then "|" and the arguments' values, tab-separated, structures flattened.
_monitored_messages() {
    awk '
        function flush() { if (head != "") print head "\t|" args; head = ""; args = "" }
        /^[a-z]/ {
            flush()
            head = $1 " " $2
            for (i = 3; i <= NF; i++) { field = $i; sub(/;$/, "", field); if (field ~ /=/) head = head "\t" field }
            next
        }
        head != "" && /^ +(u?int(16|32|64)|byte|boolean|double|string|object path) / {
            value = $0
            sub(/^ +(object path|[a-z0-9]+) /, "", value)
            if (value ~ /^".*"$/) value = substr(value, 2, length(value) - 2)
            args = args "\t" value
        }
        END { flush() }' "$BUS_MONITOR_LOG"
}

# monitored_calls MEMBER: one line per call of the helper's MEMBER, oldest first:
# "SENDER SERIAL|ARG1|ARG2...", structures flattened.
monitored_calls() {
    _monitored_messages | awk -F'\t' -v member="member=$1" '
        $1 == "method call" {
            sender = ""; serial = ""; found = 0
            for (i = 2; i <= NF && $i != "|"; i++) {
                if ($i ~ /^sender=/) sender = substr($i, 8)
                if ($i ~ /^serial=/) serial = substr($i, 8)
                if ($i == member) found = 1
            }
            if (!found) next
            line = sender " " serial
            for (i++; i <= NF; i++) line = line "|" $i
            print line
        }'
}

# monitored_reply CALL: "|ARG1|ARG2..." of the answer to CALL, a line of monitored_call.
monitored_reply() {
    local sender serial
    read -r sender serial <<<"${1%%|*}"
    _monitored_messages | awk -F'\t' -v to="destination=$sender" -v serial="reply_serial=$serial" '
        $1 ~ /^method return/ || $1 ~ /^error/ {
            mine = 0; answers = 0
            for (i = 2; i <= NF && $i != "|"; i++) { if ($i == to) mine = 1; if ($i == serial) answers = 1 }
            if (!mine || !answers) next
            line = ""
            for (i++; i <= NF; i++) line = line "|" $i
            print line
            exit
        }'
}
