#!/usr/bin/python3
"""Listens to the accessibility bus as a screen reader does: it reads the object of every
event. On SIGTERM it prints how many events it saw. Needs the system Python (gi)."""
import signal

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib

events = [0]


def on_event(event):
    events[0] += 1
    try:
        node = event.source
        node.get_name(); node.get_role(); node.get_description(); node.get_state_set()
        component = node.get_component_iface()
        if component is not None:
            component.get_extents(Atspi.CoordType.SCREEN)
    except (GLib.Error, AttributeError):
        pass


listener = Atspi.EventListener.new(on_event)
for kind in ("object:children-changed", "object:state-changed", "object:property-change",
             "object:visible-data-changed", "focus:"):
    listener.register(kind)
loop = GLib.MainLoop()
signal.signal(signal.SIGTERM, lambda *_: loop.quit())
loop.run()
print("listener: %d events" % events[0], flush=True)
