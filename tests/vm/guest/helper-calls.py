"""Calls on qovane-helper over one connection to the system bus, so that they share one session
of the helper (it keeps a caller's entries, credentials, dials and changes per connection).

Each line of standard input is METHOD SIGNATURE ARGUMENTS: the arguments as the GVariant text of
a tuple of that signature, e.g. "Credentials (s) ('office',)". Each call's answer is printed on a
line of its own: the reply's GVariant text, or the D-Bus error's name and message.

--name-servers COUNT first sends SetNameServer("eth0", COUNT addresses): more text than a command
line may carry, hence not gdbus. --stay keeps the connection, and so the session, open after the
calls until the program is killed.
"""
import argparse
import signal
import sys

from gi.repository import Gio, GLib

NAME = "org.qovane.Helper"
PATH = "/org/qovane/Helper"


def call(bus, method, arguments):
    try:
        reply = bus.call_sync(NAME, PATH, NAME, method, arguments, None, Gio.DBusCallFlags.NONE, 60000, None)
        return reply.print_(True)
    except GLib.Error as error:
        name = Gio.DBusError.get_remote_error(error) or "local"
        message = error.message
        # GLib puts the remote error's name in front of its message.
        if message.startswith("GDBus.Error:"):
            message = message.split(": ", 1)[-1]
        return f"{name}: {message}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--name-servers", type=int, default=0)
    parser.add_argument("--stay", action="store_true")
    options = parser.parse_args()
    bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
    if options.name_servers:
        servers = ",".join(f"10.{i >> 16 & 255}.{i >> 8 & 255}.{i & 255}" for i in range(options.name_servers))
        print(call(bus, "SetNameServer", GLib.Variant("(ss)", ("eth0", servers))), flush=True)
    for line in sys.stdin:
        if not line.strip():
            continue
        method, signature, text = line.strip().split(" ", 2)
        arguments = GLib.Variant.parse(GLib.VariantType.new(signature), text, None, None)
        print(call(bus, method, arguments), flush=True)
    if options.stay:
        signal.pause()


main()
