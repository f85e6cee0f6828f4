#!/usr/bin/env bash
# Whole-process CPU of the home screen, read from /proc: the real karvo and karvo-server on a
# private Xvfb display, session bus and accessibility bus.
#   1. A first start signs in anonymously from the login screen; its stored token is read
#      back from the data directory.
#   2. Today gets TASKS tasks (default 5; long titles every third, a description every
#      seventh), over the REST API.
#   3. For each case (no assistive client; a listening client that reads the object of
#      every event, as a screen reader does): karvo starts with the stored session; the CPU
#      from the start until the day's list has arrived and SETTLE seconds have passed
#      ("sign-in to idle"), then the CPU over IDLE seconds of idling, as a share of a core.
# Usage: idle_cpu.sh BUILD_DIR   (TASKS=n, IDLE=s, SETTLE=s)
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
karvo="$build/host/karvo"
server="$build/server/karvo-server"
here="$(cd "$(dirname "$0")" && pwd)"
bus_conf="$here/../e2e/session_bus.conf"
launcher=/usr/libexec/at-spi-bus-launcher
python=/usr/bin/python3
tasks="${TASKS:-5}"
idle="${IDLE:-10}"
settle="${SETTLE:-3}"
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

# 1. Anonymous sign-in through the login screen.
e2e_anonymous_sign_in "$work/data" "$work/app1.log" "$karvo" "${app_args[@]}"

# 2. Today's tasks.
# The token goes through the environment, never on a command line.
stored="$(e2e_stored_token "$work/data/auth.kvs")"
token="$stored" "$python" - "$port" "$work/server/cert.pem" "$tasks" <<'PY'
import datetime, http.client, json, os, ssl, sys
token = os.environ['token']
port, ca, total = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
context = ssl.create_default_context(cafile=ca)
conn = http.client.HTTPSConnection('localhost', port, context=context)
headers = {'Authorization': 'Bearer ' + token, 'Content-Type': 'application/json'}
today = datetime.date.today().isoformat()
for i in range(total):
    title = 'Task %d' % i
    if i % 3 == 0:
        title += ': review the quarterly figures with the whole team before the meeting'
    task = {'title': title, 'due_date': today, 'time_from': '%02d:%02d' % (8 + i % 10, (i * 7) % 60)}
    if i % 7 == 0:
        task['description'] = 'Bring the papers and the notes of the last meeting'
    conn.request('POST', '/api/tasks', json.dumps(task), headers)
    answer = conn.getresponse()
    answer.read()
    if answer.status >= 300:
        sys.exit('POST /api/tasks %d' % answer.status)
PY

# A client that listens as a screen reader does: tests/e2e/atspi_listener.py.

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# 3. The two cases.
for client in none listener; do
  lines_before=$(wc -l <"$work/server.log")
  # The desktop's accessibility switch: Qt's bridge starts only while it is on.
  [ "$client" = listener ] && enabled=true || enabled=false
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
    variant:boolean:$enabled >/dev/null
  "$karvo" "${app_args[@]}" >"$work/app-$client.log" 2>&1 &
  app=$!
  pids+=($app)
  started=$(date +%s.%N)
  if [ "$client" = listener ]; then
    "$python" "$here/../e2e/atspi_listener.py" >"$work/listener.log" 2>&1 &
    listener=$!
    pids+=($listener)
  fi
  for _ in $(seq 1 600); do
    tail -n +"$((lines_before + 1))" "$work/server.log" | grep -q "GET /api/tasks 200" && break
    sleep 0.05
  done
  arrived=$(date +%s.%N)
  sleep "$settle"
  settled=$(cpu_ticks "$app")
  sleep "$idle"
  after=$(cpu_ticks "$app")
  "$python" - "$client" "$tasks" "$ticks" "$settled" "$after" "$idle" "$started" "$arrived" <<'PY'
import sys
client, tasks, ticks, settled, after, idle, started, arrived = sys.argv[1:]
ticks, settled, after, idle = int(ticks), int(settled), int(after), float(idle)
print('%s, %s tasks today: start to idle %.2f s CPU (list after %.1f s); idle %.2f %% of a core'
      % (client, tasks, settled / ticks, float(arrived) - float(started),
         100.0 * (after - settled) / ticks / idle))
PY
  if [ "$client" = listener ]; then
    kill -TERM "$listener" 2>/dev/null || true
    wait "$listener" 2>/dev/null || true
    cat "$work/listener.log"
  fi
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
done
