"""SetNameServer on qovane-helper with COUNT addresses in one text: far more than any resolver
file holds and more than a command line may carry, hence a program rather than gdbus. Prints
the D-Bus error's name, or "accepted"."""
import sys

from gi.repository import Gio, GLib

count = int(sys.argv[1])
servers = ",".join(f"10.{i >> 16 & 255}.{i >> 8 & 255}.{i & 255}" for i in range(count))
bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
try:
    bus.call_sync("org.qovane.Helper", "/org/qovane/Helper", "org.qovane.Helper", "SetNameServer",
                  GLib.Variant("(ss)", ("eth0", servers)), None, Gio.DBusCallFlags.NONE, 60000, None)
    print("accepted")
except GLib.Error as error:
    print(Gio.DBusError.get_remote_error(error) or error.message)
