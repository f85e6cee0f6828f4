#!/usr/bin/env bash
# End to end: the real karvo and karvo-server on a private Xvfb display and session bus.
# A new user starts anonymously from the login screen; the session is kept and a second
# start restores it and loads the account's data. A second start hands over to the running
# instance and exits 0; only when that instance does not answer is the locked store reported.
# Usage: first_start.sh KARVO KARVO_SERVER SESSION_BUS_CONF
set -euo pipefail
karvo="$1"; server="$2"; bus_conf="$3"

. "$(dirname "$0")/e2e_lib.sh"
e2e_require Xvfb xdotool dbus-run-session
# Everything below runs on one private session bus.
e2e_private_bus "$bus_conf" "$0" "$@"
e2e_workdir
fail() { echo "FAIL: $*"; echo "--- server log"; cat "$work/server.log" || true; echo "--- app log"; cat "$work"/app*.log 2>/dev/null || true; exit 1; }

# A display of our own, and the server.
e2e_xvfb
e2e_server "$server"

wait_for_log() { # pattern seconds
  for _ in $(seq 1 $(( $2 * 10 ))); do
    grep -q "$1" "$work/server.log" && return 0
    sleep 0.1
  done
  return 1
}

start_app() { # log-name extra-args...
  local log="$1"; shift
  KARVO_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config" "$karvo" \
    --server "localhost:$port" --ca-file "$work/server/cert.pem" "$@" >"$work/$log" 2>&1 &
  pids+=($!)
}

# First start: the login screen, "Start without registration" is the first control.
start_app app1.log
window="$(timeout 20 xdotool search --sync --name '^Karvo$' | head -1)" || fail "no Karvo window"
sleep 1
xdotool windowfocus --sync "$window"
xdotool key Tab
sleep 0.3
xdotool key space
wait_for_log "POST /api/auth/anonymous 200" 15 || fail "no anonymous sign-in reached the server"
wait_for_log "GET /ws 101" 15 || fail "the live-update channel did not connect"
for _ in $(seq 1 50); do grep -q jwt_token "$work/data/auth.kvs" 2>/dev/null && break; sleep 0.1; done
grep -q jwt_token "$work/data/auth.kvs" || fail "the session token was not stored"
[ "$(stat -c %a "$work/data")" = 700 ] || fail "data directory is not 0700"
[ "$(stat -c %a "$work/data/auth.kvs")" = 600 ] || fail "store file is not 0600"

# Alt+Space, pressed anywhere, turns the window into the quick-add window at the top right
# of the screen; Escape hides it.
geometry() { xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p'; }
position() { xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p'; }
xdotool key alt+space
for _ in $(seq 1 50); do [ "$(geometry)" = "380x248" ] && break; sleep 0.1; done
[ "$(geometry)" = "380x248" ] || fail "Alt+Space did not open the quick-add window ($(geometry))"
[ "$(position)" = "884,40" ] || fail "the quick-add window is not at the top right ($(position))"
sleep 0.5
xdotool key Escape
for _ in $(seq 1 50); do
  xdotool search --onlyvisible --name '^Karvo$' >/dev/null || break
  sleep 0.1
done
if xdotool search --onlyvisible --name '^Karvo$' >/dev/null; then
  fail "Escape did not hide the quick-add window"
fi

second_start() { # log-name extra-args... ; sets rc
  set +e
  KARVO_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config" timeout 20 "$karvo" \
    --server "localhost:$port" --ca-file "$work/server/cert.pem" "${@:2}" >"$work/$1" 2>&1
  rc=$?
  set -e
}
first_pid="${pids[-1]}"

# A second start hands over to the running instance (which shows its window) and exits 0;
# so does one with a karvo: link, which the running instance opens.
second_start app-second.log
[ "$rc" -eq 0 ] || fail "a second start did not hand over to the running instance (exit $rc)"
if grep -q "in use by another Karvo process" "$work/app-second.log"; then
  fail "a second start reported the store as locked although the running instance answered"
fi
second_start app-link.log "karvo://open?date=2025-03-14"
[ "$rc" -eq 0 ] || fail "a karvo: link was not handed to the running instance (exit $rc)"
kill -0 "$first_pid" || fail "the running instance ended when a second one started"
# The hidden window is back, in its normal size.
xdotool search --onlyvisible --name '^Karvo$' >/dev/null || fail "the first instance shows no window"
[ "$(geometry)" = "1200x800" ] || fail "the window did not get its size back ($(geometry))"

# A running instance that does not answer (stopped here) still holds the store: the second
# start says so and fails.
kill -STOP "$first_pid"
second_start app-stuck.log
kill -CONT "$first_pid"
[ "$rc" -ne 0 ] || fail "a second instance started next to an unresponsive one"
grep -q "in use by another Karvo process" "$work/app-stuck.log" || fail "no clear message for the locked store"

# Restart: the stored session is restored and the day's data is loaded without a click.
kill "$first_pid"
wait "$first_pid" 2>/dev/null || true
lines_before=$(wc -l <"$work/server.log")
start_app app2.log
for _ in $(seq 1 150); do
  tail -n +"$((lines_before + 1))" "$work/server.log" | grep -q "GET /api/tasks" && break
  sleep 0.1
done
tail -n +"$((lines_before + 1))" "$work/server.log" | grep -q "GET /api/tasks" ||
  fail "the restored session did not load tasks"
if tail -n +"$((lines_before + 1))" "$work/server.log" | grep -q "POST /api/auth/anonymous"; then
  fail "the restart signed in again instead of restoring the session"
fi
echo "PASS"
