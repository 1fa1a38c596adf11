#!/bin/bash
# Second stage of the test guest, PID 1 on the overlaid root: give the guest its own /proc,
# /sys, /dev and /run (the machine's /run holds its own daemons' pid files), run the job that
# run-guest left in the results folder, record its exit status there and power off.
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm
# devtmpfs lacks the links that udev or systemd would make; bash needs /dev/fd for <(...).
ln -s /proc/self/fd /dev/fd
ln -s /proc/self/fd/0 /dev/stdin
ln -s /proc/self/fd/1 /dev/stdout
ln -s /proc/self/fd/2 /dev/stderr
mount -t devpts -o newinstance,ptmxmode=0666 devpts /dev/pts
mount -t tmpfs -o mode=1777 shm /dev/shm
mount -t tmpfs -o mode=0755 run /run
mkdir -p /run/lock /run/netns
mount -t tmpfs -o mode=1777 tmp /var/tmp
# Kernel parameters name the results folder; the job file is there.
results=$(tr ' ' '\n' </proc/cmdline | sed -n 's/^qovane.results=//p' | tail -n 1)
hostname qovane-vm
ip link set lo up

read -r uptime _ </proc/uptime
printf "\nguest: up after %s s, running the job\n" "$uptime" >/dev/console
if grep -qw 'qovane.shell=1' /proc/cmdline; then
    # Someone is at the console: give the job the console as its controlling terminal.
    setsid -c bash "$results/.job" </dev/console >/dev/console 2>&1
else
    bash "$results/.job" </dev/null >/dev/console 2>&1
fi
status=$?
echo "$status" >"$results/.exit-status"
sync
/bin/busybox poweroff -f
