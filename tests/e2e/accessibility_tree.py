#!/usr/bin/python3
"""An assistive-technology client for the end-to-end accessibility test.

Driver mode starts the real karvo with the accessibility bridge on and drives its login screen
through each of its screen changes, finding controls by accessible name and role only: the
sign-in form, password recovery (with a request that fails), registration, the code step
after registering with an e-mail address (left once without the code, once confirmed with the
mailed code after a wrong one), and back. Meanwhile readers of its own read the accessibility
tree the way a screen reader does: names, roles, states, relations, extents and actions of
every node, again and again, and each object an event names as soon as the event arrives.
After each change the driver also asks every node for the children it had before, by index,
as a reader that keeps child counts between events does. The app must stay alive through all
of it, and every expected control must be found.

Reader mode (used by driver mode) reads the tree of one process until it is stopped.

Usage:
  accessibility_tree.py drive KARVO SERVER_HOST CA_FILE OUTBOX WORK_DIR [RUNS] [ROUNDS]
  accessibility_tree.py read PID
"""

import os
import signal
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The interface getters of libatspi 2.46 are marked deprecated in its typelib but have no
# replacement there.
warnings.filterwarnings("ignore", category=DeprecationWarning)

ROLE_BUTTON = {Atspi.Role.PUSH_BUTTON}
ROLE_ENTRY = {Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.PASSWORD_TEXT}
ROLE_LABEL = {Atspi.Role.LABEL, Atspi.Role.STATIC}

# (accessible name, roles) of the controls the login screen must expose.
EXPECTED = [
    ("Start without registration", ROLE_BUTTON),
    ("Sign in with password", ROLE_BUTTON),
    ("Hide form", ROLE_BUTTON),
    ("Don't have an account? Register", ROLE_BUTTON),
    ("Username", ROLE_ENTRY),
    ("Password", ROLE_ENTRY),
    ("Confirm password", ROLE_ENTRY),
    ("Email", ROLE_ENTRY),
    ("Sign In", ROLE_BUTTON),
    ("Register", ROLE_BUTTON),
    ("Forgot password?", ROLE_BUTTON),
    ("Reset password", ROLE_BUTTON),
    ("Back", ROLE_BUTTON),
    ("Privacy Policy", ROLE_BUTTON),
    ("Terms of Use", ROLE_BUTTON),
    ("Code", ROLE_ENTRY),
    ("Verify", ROLE_BUTTON),
    ("Resend", ROLE_BUTTON),
]


class Failure(Exception):
    pass


def find_app(pid, timeout):
    """The accessible application of process pid, with every cache of libatspi off, so that
    each read below is a call into the app."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            try:
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_process_id() == pid:
                    app.set_cache_mask(Atspi.Cache.NONE)
                    return app
            except GLib.Error:
                continue
        time.sleep(0.1)
    return None


def read_node(node):
    """Reads what a screen reader reads of one node; returns (name, role, states, children).
    An object that disappears while it is read raises GLib.Error."""
    name = node.get_name()
    role = node.get_role()
    node.get_role_name()
    node.get_description()
    states = node.get_state_set()
    for relation in node.get_relation_set():
        relation.get_relation_type()
        for t in range(relation.get_n_targets()):
            target = relation.get_target(t)
            if target is not None:
                target.get_name()
                target.get_role()
    component = node.get_component_iface()
    if component is not None:
        component.get_extents(Atspi.CoordType.SCREEN)
    action = node.get_action_iface()
    if action is not None:
        for a in range(action.get_n_actions()):
            action.get_action_name(a)
    children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
    return name, role, states, children


def walk(app, visit=None, stopping=lambda: False):
    """Reads every node under app; visit(node, name, role, states) sees the ones that were
    read whole. Returns the number of nodes read."""
    count = 0
    stack = [app]
    while stack and not stopping():
        node = stack.pop()
        if node is None:
            continue
        try:
            name, role, states, children = read_node(node)
        except GLib.Error:
            continue  # Gone meanwhile: a reader skips it.
        count += 1
        if visit is not None:
            visit(node, name, role, states)
        stack.extend(reversed(children))
    return count


# ---- reader mode ------------------------------------------------------------------------


def reader(pid):
    app = find_app(pid, 20)
    if app is None:
        print("reader: the app did not appear on the accessibility bus", file=sys.stderr)
        return 1
    stats = {"walks": 0, "nodes": 0, "events": 0}
    loop = GLib.MainLoop()
    stopping = []

    def on_term(*_):
        stopping.append(True)
        loop.quit()

    signal.signal(signal.SIGTERM, on_term)

    def on_event(event):
        # A screen reader reads the object an event is about, right away.
        stats["events"] += 1
        try:
            read_node(event.source)
        except (GLib.Error, AttributeError):
            pass

    listener = Atspi.EventListener.new(on_event)
    for kind in ("object:children-changed", "object:state-changed", "object:property-change",
                 "object:visible-data-changed", "focus:"):
        listener.register(kind)

    def walk_once():
        stats["nodes"] += walk(app, stopping=lambda: bool(stopping))
        stats["walks"] += 1
        return not stopping

    GLib.idle_add(walk_once)
    if not stopping:
        loop.run()
    print("reader: %(walks)d walks, %(nodes)d nodes, %(events)d events" % stats, flush=True)
    return 0


# ---- driver mode ------------------------------------------------------------------------


class Session:
    """One run of the app, and what its tree showed."""

    def __init__(self, app, process, seen):
        self.app = app
        self.process = process
        self.seen = seen
        # (node, child count) of the last light walk, and of the one before the last press.
        self.counts = []
        self.before_press = []

    def check_alive(self, step):
        code = self.process.poll()
        if code is not None:
            raise Failure("karvo exited (%s) during: %s" % (describe_exit(code), step))

    def showing(self):
        """(node, name, role, states) of every node now on the screen: a light walk that
        reads no more than finding controls needs and skips hidden branches."""
        found = []
        counts = []
        stack = [self.app]
        while stack:
            node = stack.pop()
            try:
                name = node.get_name()
                role = node.get_role()
                states = node.get_state_set()
                if node is not self.app and not states.contains(Atspi.StateType.SHOWING):
                    continue
                children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
            except GLib.Error:
                continue
            if node is not self.app:
                found.append((node, name, role, states))
                self.seen.add((name, role))
            counts.append((node, len(children)))
            stack.extend(c for c in reversed(children) if c is not None)
        self.counts = counts
        return found

    def read_children_as_counted_before(self):
        """Asks every node for the children it had before the last press, by index, as a
        screen reader does with the child counts it keeps between events."""
        for node, count in self.before_press:
            for i in range(count):
                try:
                    node.get_child_at_index(i)
                except GLib.Error:
                    pass
        self.before_press = []

    def find(self, name, roles):
        for node, n, role, states in self.showing():
            if n == name and (roles is None or role in roles):
                return node, states
        return None, None

    def wait_for(self, name, roles, step, timeout=15, enabled=False):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.check_alive(step)
            node, states = self.find(name, roles)
            if node is not None and (not enabled or states.contains(Atspi.StateType.ENABLED)):
                self.read_children_as_counted_before()
                return node
            time.sleep(0.05)
        raise Failure("%s: no %s \"%s\" on the screen" % (step, "enabled control" if enabled else
                                                           "control", name))

    def wait_gone(self, name, roles, step, timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.check_alive(step)
            if self.find(name, roles)[0] is None:
                self.read_children_as_counted_before()
                return
            time.sleep(0.05)
        raise Failure("%s: \"%s\" is still on the screen" % (step, name))

    def press(self, name, step):
        node = self.wait_for(name, ROLE_BUTTON, step, enabled=True)
        self.before_press = self.counts
        action = node.get_action_iface()
        for i in range(action.get_n_actions()):
            if action.get_action_name(i).lower() == "press":
                action.do_action(i)
                return
        raise Failure("%s: \"%s\" has no Press action" % (step, name))

    def type_into(self, name, text, step):
        node = self.wait_for(name, ROLE_ENTRY, step)
        if not node.get_editable_text_iface().set_text_contents(text):
            raise Failure("%s: could not type into \"%s\"" % (step, name))


def stop(process):
    """Ends a child and returns its output: asked first, killed when it does not listen (a
    reader blocked in a call to an app that hangs)."""
    if process.poll() is None:
        process.terminate()
    try:
        out, _ = process.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        out, _ = process.communicate()
    return out or ""


def describe_exit(code):
    if code < 0:
        try:
            return "killed by " + signal.Signals(-code).name
        except ValueError:
            return "killed by signal %d" % -code
    return "status %d" % code


def browse_login_screen(s):
    """Every change of the login screen before an account exists."""
    s.press("Sign in with password", "open the sign-in form")
    s.wait_for("Sign In", ROLE_BUTTON, "open the sign-in form")
    s.wait_for("Username", ROLE_ENTRY, "open the sign-in form")
    s.press("Forgot password?", "open password recovery")
    s.wait_for("Reset password", ROLE_BUTTON, "open password recovery")
    # The recovery panel stays when the form is hidden; a request for an unknown user fails.
    s.press("Hide form", "hide the form under recovery")
    s.wait_gone("Sign In", ROLE_BUTTON, "hide the form under recovery")
    s.type_into("Username", "nobody_here", "ask for a new password")
    s.press("Reset password", "ask for a new password")
    s.wait_for("User not found.", ROLE_LABEL, "ask for a new password")
    s.press("Sign in with password", "reopen the sign-in form")
    s.press("Back", "close password recovery")
    s.wait_gone("Reset password", ROLE_BUTTON, "close password recovery")
    s.press("Hide form", "hide the sign-in form")
    s.wait_gone("Sign In", ROLE_BUTTON, "hide the sign-in form")
    s.press("Don't have an account? Register", "open registration")
    s.wait_for("Confirm password", ROLE_ENTRY, "open registration")
    s.wait_for("Email", ROLE_ENTRY, "open registration")
    s.press("Back", "leave registration")
    s.wait_gone("Confirm password", ROLE_ENTRY, "leave registration")
    s.press("Hide form", "hide the form after registration")
    s.wait_gone("Sign In", ROLE_BUTTON, "hide the form after registration")


def register_with_email(s, username, outbox, confirm):
    """Registers with an e-mail address and reaches the code step; then either confirms the
    address with the mailed code (after a wrong one) or leaves the step without it. Either
    way the app leaves the login screen."""
    step = "register with an e-mail address"
    address = username + "@example.com"
    s.press("Don't have an account? Register", step)
    s.type_into("Username", username, step)
    s.type_into("Password", "secret-pass-1", step)
    s.type_into("Confirm password", "secret-pass-1", step)
    s.type_into("Email", address, step)
    s.press("Register", step)
    # The code step takes the place of the form.
    s.wait_for("Verify", ROLE_BUTTON, "the code step", timeout=20)
    s.wait_for("Code", ROLE_ENTRY, "the code step")
    s.wait_gone("Start without registration", ROLE_BUTTON, "the code step")
    s.press("Resend", "resend the code")
    s.wait_for("Verify", ROLE_BUTTON, "resend the code", timeout=20, enabled=True)
    if confirm:
        s.type_into("Code", "000000", "a wrong code")
        s.press("Verify", "a wrong code")
        s.wait_for("Invalid verification code.", ROLE_LABEL, "a wrong code", timeout=20)
        s.type_into("Code", mailed_code(outbox, address), "the mailed code")
        s.press("Verify", "the mailed code")
        s.wait_for("Registration complete! Welcome!", None, "the mailed code", timeout=20)
    else:
        # Signed in without a confirmed address.
        s.press("Back", "leave the code step")
    s.wait_gone("Verify", ROLE_BUTTON, "leave the login screen")
    s.wait_gone("Start without registration", ROLE_BUTTON, "leave the login screen")


def mailed_code(outbox, address):
    """The last verification code the reference server mailed to address."""
    code = None
    to = None
    with open(outbox, encoding="utf-8") as f:
        for line in f:
            if line.startswith("To: "):
                to = line[4:].strip()
            elif line.startswith("Your verification code: ") and to == address:
                code = line.split(":", 1)[1].strip()
    if not code:
        raise Failure("no verification code was mailed to " + address)
    return code


def drive(karvo, server_host, ca_file, outbox, work, runs, rounds):
    seen = set()
    readers_per_run = 2
    started = time.monotonic()
    for run in range(runs):
        data = os.path.join(work, "run%d" % run)
        os.makedirs(data, exist_ok=True)
        env = dict(os.environ, KARVO_DATA_DIR=os.path.join(data, "data"),
                   XDG_CONFIG_HOME=os.path.join(data, "config"),
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        log = open(os.path.join(data, "app.log"), "wb")
        process = subprocess.Popen([karvo, "--server", server_host, "--ca-file", ca_file],
                                   env=env, stdout=log, stderr=subprocess.STDOUT)
        readers = []
        try:
            app = find_app(process.pid, 20)
            if app is None:
                raise Failure("run %d: karvo did not appear on the accessibility bus" % run)
            s = Session(app, process, seen)
            s.wait_for("Start without registration", ROLE_BUTTON, "first screen", timeout=20)
            readers = [subprocess.Popen([sys.executable, __file__, "read", str(process.pid)],
                                        stdout=subprocess.PIPE, text=True)
                       for _ in range(readers_per_run)]
            for _ in range(rounds):
                browse_login_screen(s)
            register_with_email(s, "reader%d_%d" % (os.getpid(), run), outbox,
                                confirm=run % 2 == 1)
            # The readers go on over the home screen for a moment.
            time.sleep(0.3)
            s.check_alive("the end of run %d" % run)
            for r in readers:
                r.terminate()
            for r in readers:
                report = stop(r)
                print(report.strip(), flush=True)
                if not report.startswith("reader: ") or report.startswith("reader: 0 walks"):
                    raise Failure("run %d: a reader did not read the tree" % run)
        except GLib.Error as e:
            dump_log(data)
            raise Failure("run %d: %s" % (run, e.message)) from e
        except Failure:
            dump_log(data)
            raise
        finally:
            for p in readers + [process]:
                if p.poll() is None:
                    stop(p)
            log.close()
        print("run %d: alive after every screen change (%.1f s so far)"
              % (run, time.monotonic() - started), flush=True)

    missing = [name for name, roles in EXPECTED
               if not any((name, role) in seen for role in roles)]
    if missing:
        raise Failure("controls not found by accessible name and role: " + ", ".join(missing))


def dump_log(data):
    try:
        with open(os.path.join(data, "app.log"), "rb") as f:
            print("--- app log\n" + f.read().decode("utf-8", "replace"))
    except OSError:
        pass


def main(argv):
    if len(argv) >= 3 and argv[1] == "read":
        return reader(int(argv[2]))
    if len(argv) >= 7 and argv[1] == "drive":
        runs = int(argv[7]) if len(argv) > 7 else 2
        rounds = int(argv[8]) if len(argv) > 8 else 1
        try:
            drive(argv[2], argv[3], argv[4], argv[5], argv[6], runs, rounds)
        except Failure as e:
            print("FAIL: %s" % e)
            return 1
        print("PASS")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
