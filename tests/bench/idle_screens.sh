#!/usr/bin/env bash
# Idle CPU of every screen with data, read from /proc: the real karvo and karvo-server on a
# private Xvfb display, session bus and accessibility bus.
#   1. A first start signs in anonymously from the login screen.
#   2. The account gets TASKS tasks today (every fifth important, every seventh with a
#      description), five overdue, five done, three in the trash, and three notes.
#   3. For each case (no assistive client; a listening client that reads the object of every
#      event, as a screen reader does) one karvo runs with the stored session. A small
#      assistive client opens each screen in turn through the side menu (as a user would with
#      a screen reader); in the first case the desktop's accessibility switch is then turned
#      off again. After SETTLE seconds the CPU over IDLE seconds is printed, as a share of a
#      core, for each screen.
# Usage: idle_screens.sh BUILD_DIR   (TASKS=n, IDLE=s (default 60), SETTLE=s, SCREENS="a b")
# Every screen should stay under 0.1 % of a core.
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
karvo="$build/host/karvo"
server="$build/server/karvo-server"
here="$(cd "$(dirname "$0")" && pwd)"
bus_conf="$here/../e2e/session_bus.conf"
launcher=/usr/libexec/at-spi-bus-launcher
python=/usr/bin/python3
tasks="${TASKS:-30}"
idle="${IDLE:-60}"
settle="${SETTLE:-3}"
# Screen names and the side menu entry that opens each ("User" is the profile footer of an
# account without a name).
all_screens="day:Tasks board:Kanban calendar:Calendar important:Important overdue:Overdue
completed:Completed notes:Notes trash:Trash search:Search settings:Settings profile:User"
screens="${SCREENS:-$all_screens}"
. "$here/../e2e/e2e_lib.sh"
e2e_require Xvfb xdotool dbus-run-session dbus-send "$python" "$launcher"
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' \
  2>/dev/null || { echo "SKIP: python3-pyatspi not installed"; exit 77; }
e2e_private_bus "$bus_conf" "$0" "$@"
e2e_workdir
fail() { echo "FAIL: $*"; tail -20 "$work/server.log" || true; exit 1; }

e2e_xvfb
e2e_a11y_bus "$launcher"
e2e_server "$server"
app_args=(--server "localhost:$port" --ca-file "$work/server/cert.pem")
export KARVO_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config"

switch_a11y() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
    variant:boolean:"$1" >/dev/null
}

# 1. Anonymous sign-in through the login screen.
switch_a11y false
e2e_anonymous_sign_in "$work/data" "$work/app1.log" "$karvo" "${app_args[@]}"

# 2. The account's data, over the REST API. The token goes through the environment.
stored="$(e2e_stored_token "$work/data/auth.kvs")"
token="$stored" "$python" - "$port" "$work/server/cert.pem" "$tasks" <<'PY'
import datetime, http.client, json, os, ssl, sys
token = os.environ['token']
port, ca, total = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
context = ssl.create_default_context(cafile=ca)
conn = http.client.HTTPSConnection('localhost', port, context=context)
headers = {'Authorization': 'Bearer ' + token, 'Content-Type': 'application/json'}
def call(method, path, body=None):
    conn.request(method, path, json.dumps(body) if body is not None else None, headers)
    answer = conn.getresponse()
    data = answer.read()
    if answer.status >= 300:
        sys.exit('%s %s %d' % (method, path, answer.status))
    return json.loads(data) if data else None
today = datetime.date.today()
for i in range(total):
    task = {'title': 'Task %d: review the quarterly figures' % i, 'due_date': today.isoformat(),
            'time_from': '%02d:%02d' % (8 + i % 10, (i * 7) % 60), 'is_important': i % 5 == 0}
    if i % 7 == 0:
        task['description'] = 'Bring the papers and the notes of the last meeting'
    call('POST', '/api/tasks', task)
for i in range(5):
    call('POST', '/api/tasks', {'title': 'Late %d' % i,
                                'due_date': (today - datetime.timedelta(days=i + 1)).isoformat()})
for i in range(5):
    done = call('POST', '/api/tasks', {'title': 'Done %d' % i, 'due_date': today.isoformat()})
    call('PUT', '/api/tasks/' + done['id'], {'status': 'done'})
for i in range(3):
    gone = call('POST', '/api/tasks', {'title': 'Gone %d' % i, 'due_date': today.isoformat()})
    call('DELETE', '/api/tasks/' + gone['id'])
for i in range(3):
    call('POST', '/api/notes', {'text': 'Note %d: the list for the weekend' % i, 'subject': None})
PY

# Opens one screen: presses the showing control of that name.
cat >"$work/open.py" <<'PY'
import sys, time, warnings
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib
warnings.filterwarnings("ignore", category=DeprecationWarning)
pid, name = int(sys.argv[1]), sys.argv[2]
def find_app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        try:
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            pass
    return None
def find(node):
    stack = [node]
    while stack:
        n = stack.pop()
        try:
            if n is not node and not n.get_state_set().contains(Atspi.StateType.SHOWING):
                continue
            if n.get_name() == name and n.get_action_iface() is not None:
                return n
            stack.extend(n.get_child_at_index(i) for i in range(n.get_child_count()))
        except GLib.Error:
            continue
    return None
deadline = time.monotonic() + 30
while time.monotonic() < deadline:
    app = find_app()
    target = find(app) if app is not None else None
    if target is not None:
        action = target.get_action_iface()
        names = [action.get_action_name(i).lower() for i in range(action.get_n_actions())]
        index = names.index("press") if "press" in names else 0
        action.do_action(index)
        sys.exit(0)
    time.sleep(0.2)
sys.exit('no showing control "%s"' % name)
PY

# A client that listens as a screen reader does: tests/e2e/atspi_listener.py.

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# 3. The two cases, every screen in each.
for client in none listener; do
  lines_before=$(wc -l <"$work/server.log")
  switch_a11y true
  "$karvo" "${app_args[@]}" >"$work/app-$client.log" 2>&1 &
  app=$!
  pids+=($app)
  listener=""
  if [ "$client" = listener ]; then
    "$python" "$here/../e2e/atspi_listener.py" >"$work/listener.log" 2>&1 &
    listener=$!
    pids+=($listener)
  fi
  for _ in $(seq 1 600); do
    tail -n +"$((lines_before + 1))" "$work/server.log" | grep -q "GET /api/tasks 200" && break
    sleep 0.05
  done
  sleep "$settle"
  for entry in $screens; do
    screen="${entry%%:*}"
    control="${entry#*:}"
    [ "$client" = none ] && switch_a11y true && sleep 1
    "$python" "$work/open.py" "$app" "$control" || fail "could not open $screen"
    [ "$client" = none ] && switch_a11y false
    sleep "$settle"
    before=$(cpu_ticks "$app")
    sleep "$idle"
    after=$(cpu_ticks "$app")
    awk -v c="$client" -v s="$screen" -v b="$before" -v a="$after" -v t="$ticks" -v i="$idle" \
      'BEGIN { printf "%-8s %-10s idle %.2f %% of a core over %d s\n", c, s, 100 * (a - b) / t / i, i }'
  done
  if [ -n "$listener" ]; then
    kill -TERM "$listener" 2>/dev/null || true
    wait "$listener" 2>/dev/null || true
    cat "$work/listener.log"
  fi
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
done
