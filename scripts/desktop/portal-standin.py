#!/usr/bin/python3
"""A stand-in for the XDG desktop portal's Settings interface on the session bus, for manual checks.

Serves org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop with Read, ReadOne and
SettingChanged for "org.freedesktop.appearance" "color-scheme" and "reduced-motion" and
"org.gnome.desktop.interface" "enable-animations". Values are changed from outside with
    gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
        --method org.duvazuda.PortalStandIn.Set org.freedesktop.appearance color-scheme '<uint32 1>'
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SETTINGS = "org.freedesktop.portal.Settings"
CONTROL = "org.duvazuda.PortalStandIn"


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.values = {
            ("org.freedesktop.appearance", "color-scheme"): dbus.UInt32(0),
            ("org.freedesktop.appearance", "reduced-motion"): dbus.UInt32(0),
            ("org.gnome.desktop.interface", "enable-animations"): dbus.Boolean(True),
        }

    def lookup(self, namespace, key):
        try:
            return self.values[(str(namespace), str(key))]
        except KeyError:
            raise dbus.exceptions.DBusException("Requested setting not found",
                                                name="org.freedesktop.portal.Error.NotFound")

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def ReadOne(self, namespace, key):
        return self.lookup(namespace, key)

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        # The older method answers with the value wrapped in one more variant.
        value = self.lookup(namespace, key)
        return type(value)(value, variant_level=2)

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass

    @dbus.service.method(CONTROL, in_signature="ssv", out_signature="")
    def Set(self, namespace, key, value):
        self.values[(str(namespace), str(key))] = value
        self.SettingChanged(namespace, key, value)
        print(f"portal stand-in: {namespace} {key} = {value!r}", flush=True)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
    portal = Portal(bus)
    print("portal stand-in: ready", flush=True)
    loop = GLib.MainLoop()
    loop.run()
    del name, portal


if __name__ == "__main__":
    sys.exit(main())
