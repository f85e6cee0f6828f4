#!/usr/bin/python3
"""A recording desktop for runs of the real app by hand: a notification daemon and a
launcher-badge monitor on the session bus, each event printed as one timestamped line.

    python3 tests/e2e/fake_desktop.py > desktop.log &

Lines: `notify ID APP SUMMARY | BODY | ACTIONS`, `close ID`, `badge COUNT VISIBLE`.
"""
import datetime
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NOTIFICATIONS = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""


def log(*parts):
    stamp = datetime.datetime.now().strftime("%H:%M:%S.%f")[:-3]
    print(stamp, *parts, flush=True)


class Notifications:
    def __init__(self):
        self.next_id = 1

    def call(self, connection, sender, path, interface, method, params, invocation):
        args = params.unpack()
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "karvo", "1", "1.2")))
        elif method == "Notify":
            app, replaces, _icon, summary, body, actions = args[:6]
            ident = replaces or self.next_id
            if not replaces:
                self.next_id += 1
            log("notify", ident, app, summary, "|", body.replace("\n", " / "), "|", actions)
            invocation.return_value(GLib.Variant("(u)", (ident,)))
        elif method == "CloseNotification":
            log("close", args[0])
            invocation.return_value(None)
            connection.emit_signal(None, path, interface, "NotificationClosed",
                                   GLib.Variant("(uu)", (args[0], 3)))


def on_badge(_connection, _sender, _path, _interface, _signal, params):
    _app, props = params.unpack()
    log("badge", props.get("count"), props.get("count-visible"))


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    daemon = Notifications()
    info = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS)
    bus.register_object("/org/freedesktop/Notifications", info.interfaces[0], daemon.call)
    Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications",
                                   Gio.BusNameOwnerFlags.NONE, None, None)
    bus.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                         Gio.DBusSignalFlags.NONE, on_badge)
    log("ready")
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
