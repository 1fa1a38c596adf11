#!/usr/bin/env bash
# The installer under wine: a silent install into a folder of its own puts the client, its DLLs
# and plugins and the machine's configuration there and a start-menu entry in place; the
# installed client starts and reads that configuration; the uninstaller takes away what was
# installed and leaves what it did not install.
#   installer.sh SETUP_EXE WINE_RUN
set -uo pipefail
setup=$1 wine_run=$2
[[ -f $setup ]] || { echo "SKIP: no installer at $setup (scripts/build-windows packs it)"; exit 77; }
failures=0
check() { # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
prefix=${QOVANE_WINEPREFIX:-/tmp/qovane-wine-$(id -u)}
folder=$prefix/drive_c/QovaneInstallTest
menu=$prefix/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Qovane
rm -rf "$folder"

"$wine_run" "$setup" /S '/D=C:\QovaneInstallTest'
check "the installer exits 0" test $? -eq 0
for file in qovane.exe Qt6Core.dll Qt6Widgets.dll libstdc++-6.dll platforms/qwindows.dll tls/qschannelbackend.dll \
    qovane.conf uninstall.exe; do
    check "installed: $file" test -f "$folder/$file"
done
check "start-menu entry" test -f "$menu/Qovane.lnk"

"$wine_run" 'C:\QovaneInstallTest\qovane.exe' --check-config >"$folder.out" 2>&1
check "the installed client starts and reads the machine's configuration" \
    grep -q 'configuration: C:/QovaneInstallTest/qovane.conf' "$folder.out"

echo "kept" >"$folder/user-file.txt"
# _? keeps the uninstaller in place, so it runs to its end before wine returns.
"$wine_run" 'C:\QovaneInstallTest\uninstall.exe' /S '_?=C:\QovaneInstallTest'
check "the uninstaller exits 0" test $? -eq 0
check "the client is gone" test ! -e "$folder/qovane.exe"
check "its plugins are gone" test ! -e "$folder/platforms"
check "a file it did not install stays" test -f "$folder/user-file.txt"
check "the start-menu entry is gone" test ! -e "$menu"
rm -rf "$folder" "$folder.out"
((failures == 0))
