#!/usr/bin/env bash
# Whole-process figures of the home screen with a large account, for the start-up and
# memory reports: the real karvo and karvo-server on a private Xvfb display and session bus.
#   1. A first start signs in anonymously from the login screen; its stored token is read
#      back from the data directory.
#   2. The account gets 5,000 tasks, 1,000 of them recurring daily from a year back, so
#      that today holds over 1,000 tasks.
#   3. Peak resident memory of a karvo that shows today (it runs for a few seconds after
#      the day's tasks came in, then ends), from /usr/bin/time -v; then of one that opens the
#      board.
#   4. Start-up to the first frame of the home screen with that stored session, paired with
#      the minimal_window baseline: median wall time of N runs each, and their ratio.
# Usage: home_day_figures.sh BUILD_DIR [RUNS]   (TASKS=n for another account size; a fifth
# of them recur daily; RUNS=0 skips the start-up figure)
# SEED_CACHE=DIR keeps the seeded server and signed-in data directory in DIR after the first
# run and starts from a copy of them afterwards (seeding takes minutes).
# MEASURE_WRAPPER="heaptrack -o FILE" runs the measured karvo under a tool (its peak RSS then
# includes the tool's).
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
runs="${2:-9}"
karvo="$build/host/karvo"
server="$build/server/karvo-server"
baseline="$build/tests/bench/minimal_window"
here="$(cd "$(dirname "$0")" && pwd)"
bus_conf="$here/../e2e/session_bus.conf"
. "$here/../e2e/e2e_lib.sh"
e2e_require Xvfb xdotool dbus-run-session python3 /usr/bin/time
e2e_private_bus "$bus_conf" "$0" "$@"
e2e_workdir
fail() { echo "FAIL: $*"; tail -20 "$work/server.log" || true; exit 1; }

e2e_xvfb
e2e_server "$server"
server_pid=${pids[-1]}
app_args=(--server "localhost:$port" --ca-file "$work/server/cert.pem")
export KARVO_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config"

seed_cache="${SEED_CACHE:-}"
if [ -n "$seed_cache" ] && [ -d "$seed_cache/server" ]; then
  # The server is started again on the copy: its signing key is in its data directory.
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true
  rm -rf "$work/server"
  cp -a "$seed_cache/server" "$work/server"
  cp -a "$seed_cache/data" "$work/data"
  e2e_server "$server"
  server_pid=${pids[-1]}
  app_args=(--server "localhost:$port" --ca-file "$work/server/cert.pem")
  echo "tasks from $seed_cache"
else
# 1. Anonymous sign-in through the login screen.
e2e_anonymous_sign_in "$work/data" "$work/app1.log" "$karvo" "${app_args[@]}"

# 2. The account's tasks, over the REST API with the stored token.
# The token goes through the environment, never on a command line.
stored="$(e2e_stored_token "$work/data/auth.kvs")"
token="$stored" python3 - "$port" "$work/server/cert.pem" "${TASKS:-5000}" <<'PY'
import datetime, http.client, json, os, ssl, sys
token = os.environ['token']
port, ca, total = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
context = ssl.create_default_context(cafile=ca)
conn = http.client.HTTPSConnection('localhost', port, context=context)
headers = {'Authorization': 'Bearer ' + token, 'Content-Type': 'application/json'}
today = datetime.date.today()
for i in range(total):
    daily = i % 5 == 0
    due = today - datetime.timedelta(days=365 + i % 30) if daily else today + datetime.timedelta(days=i % 120 - 60)
    task = {'title': 'Task %d: review the quarterly figures' % i, 'due_date': due.isoformat(),
            'time_from': '%02d:%02d' % (8 + i % 10, (i * 7) % 60), 'is_important': i % 97 == 0}
    if daily:
        task.update({'is_recurring': True, 'recurrence_rule': 'daily'})
    conn.request('POST', '/api/tasks', json.dumps(task), headers)
    answer = conn.getresponse()
    answer.read()
    if answer.status >= 300:
        sys.exit('POST /api/tasks %d' % answer.status)
print('tasks created: %d (%d daily)' % (total, (total + 4) // 5))
PY
if [ -n "$seed_cache" ]; then
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true
  mkdir -p "$seed_cache"
  cp -a "$work/server" "$seed_cache/server"
  cp -a "$work/data" "$seed_cache/data"
  e2e_server "$server"
  server_pid=${pids[-1]}
  app_args=(--server "localhost:$port" --ca-file "$work/server/cert.pem")
fi
fi

# 3. Peak RSS with today's 1,000+ tasks shown.
lines_before=$(wc -l <"$work/server.log")
/usr/bin/time -v -o "$work/rss.txt" ${MEASURE_WRAPPER:-} "$karvo" "${app_args[@]}" >"$work/app2.log" 2>&1 &
timed=$!
# The day and the full list (the server's log has no query strings).
for _ in $(seq 1 300); do
  [ "$(tail -n +"$((lines_before + 1))" "$work/server.log" | grep -c "GET /api/tasks 200")" -ge 2 ] && break
  sleep 0.1
done
sleep 4
# The karvo under time (and under the wrapper, when there is one).
karvo_under() {
  local child
  for child in $(pgrep -P "$1" || true); do
    if [ "$(cat "/proc/$child/comm" 2>/dev/null)" = karvo ]; then echo "$child"; else karvo_under "$child"; fi
  done
}
for target in $(karvo_under "$timed"); do
  # SMAPS_COPY=FILE keeps the memory map of the measured process, for a breakdown of its RSS.
  [ -n "${SMAPS_COPY:-}" ] && cp "/proc/$target/smaps" "$SMAPS_COPY"
  kill -TERM "$target" || true
done
wait "$timed" 2>/dev/null || true
[ -n "${SERVER_LOG_COPY:-}" ] && tail -n +"$((lines_before + 1))" "$work/server.log" >"$SERVER_LOG_COPY"
echo "peak RSS with today shown: $(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/rss.txt") kB"

# 3b. Peak RSS with the board shown: opened from the side menu by keyboard (Tab reaches the
# selected entry, Tasks; Down moves to Kanban). The board fetches the full list again when it
# first shows, which the server's log tells (BOARD_SHOT=FILE keeps a screenshot to check).
lines_before=$(wc -l <"$work/server.log")
/usr/bin/time -v -o "$work/rss-board.txt" ${MEASURE_WRAPPER:-} "$karvo" "${app_args[@]}" >"$work/app3.log" 2>&1 &
timed=$!
for _ in $(seq 1 300); do
  [ "$(tail -n +"$((lines_before + 1))" "$work/server.log" | grep -c "GET /api/tasks 200")" -ge 2 ] && break
  sleep 0.1
done
sleep 2
e2e_focus_window >/dev/null
xdotool key Tab
sleep 0.3
xdotool key Down Return
board=""
for _ in $(seq 1 200); do
  if [ "$(tail -n +"$((lines_before + 1))" "$work/server.log" | grep -c "GET /api/tasks 200")" -ge 3 ]; then
    board=1
    break
  fi
  sleep 0.1
done
sleep 4
if [ -n "${BOARD_SHOT:-}" ]; then scrot -o "$BOARD_SHOT" || true; fi
for target in $(karvo_under "$timed"); do kill -TERM "$target" || true; done
wait "$timed" 2>/dev/null || true
[ -n "$board" ] || fail "the board did not open"
echo "peak RSS with the board shown: $(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/rss-board.txt") kB"

# 4. Start-up to the first frame, paired runs.
[ "$runs" -gt 0 ] || exit 0
python3 - "$runs" "$karvo" "$baseline" "${app_args[@]}" <<'PY'
import statistics, subprocess, sys, time
runs, karvo, baseline, args = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
def timed(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    return time.perf_counter() - start
app, base = [], []
timed([baseline]); timed([karvo, *args, '--exit-after-first-frame'])
for _ in range(runs):
    app.append(timed([karvo, *args, '--exit-after-first-frame']))
    base.append(timed([baseline]))
ratios = [a / b for a, b in zip(app, base)]
print('first frame of home: median %.0f ms; minimal_window: median %.0f ms; ratio median %.2f (min %.2f, max %.2f)'
      % (statistics.median(app) * 1000, statistics.median(base) * 1000, statistics.median(ratios), min(ratios), max(ratios)))
PY
