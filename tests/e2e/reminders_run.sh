#!/usr/bin/env bash
# A run of the real karvo against the real karvo-server by hand, for watching reminders and
# the launcher badge as a user would; it takes about twelve minutes and is not part of the
# suite. A private Xvfb display with openbox (when installed), a private session bus and
# accessibility bus, and fake_desktop.py recording notifications and badge updates.
#   1. An account with a password is made over REST; karvo signs in through its login screen.
#   2. Tasks 2-4 minutes ahead are created over REST, as from another device; then one is
#      deleted, one moved and one created, and an overdue task comes and goes.
#   3. karvo is restarted on the stored session and one more task is created.
# The timeline of what the desktop saw is printed at the end.
# Usage: reminders_run.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
karvo="$build/host/karvo"
server="$build/server/karvo-server"
here="$(cd "$(dirname "$0")" && pwd)"
launcher=/usr/libexec/at-spi-bus-launcher
. "$here/e2e_lib.sh"
e2e_require Xvfb dbus-run-session dbus-send python3 "$launcher"
e2e_private_bus "$here/session_bus.conf" "$0" "$@"
e2e_workdir
fail() { echo "FAIL: $*"; tail -20 "$work/server.log" || true; exit 1; }
say() { echo "$(date +%H:%M:%S.%3N) --- $*" | tee -a "$work/desktop.log"; }

e2e_xvfb
if command -v openbox >/dev/null; then
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
fi
e2e_a11y_bus "$launcher"
/usr/bin/python3 "$here/fake_desktop.py" >>"$work/desktop.log" 2>&1 &
pids+=($!)
e2e_server "$server"
export KARVO_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
app_args=(--server "localhost:$port" --ca-file "$work/server/cert.pem")

# REST calls as another device of the same account: rest METHOD PATH [JSON] prints the body.
rest() {
  python3 - "$port" "$work/server/cert.pem" "$work/token" "$@" <<'PY'
import http.client, os, ssl, sys
port, ca, token_file, method, path = sys.argv[1:6]
token = open(token_file).read().strip() if os.path.exists(token_file) else ""
body = sys.argv[6] if len(sys.argv) > 6 else None
conn = http.client.HTTPSConnection("localhost", int(port),
                                   context=ssl.create_default_context(cafile=ca))
headers = {"Content-Type": "application/json"}
if token:
    headers["Authorization"] = "Bearer " + token
conn.request(method, path, body, headers)
answer = conn.getresponse()
text = answer.read().decode()
if answer.status >= 300:
    sys.exit("%s %s: %d %s" % (method, path, answer.status, text))
print(text)
PY
}
json_field() { python3 -c 'import json,sys; print(json.load(sys.stdin)[sys.argv[1]])' "$1"; }
at() { date -d "+$1 min" +%H:%M; }
today=$(date +%F)
task() { # task TITLE FROM TO [DATE] -> id
  rest POST /api/tasks "{\"title\":\"$1\",\"due_date\":\"${4:-$today}\",\"time_from\":\"$2\",\"time_to\":\"$3\"}" |
    json_field id
}

rest POST /api/auth/register '{"username":"dana","password":"correct horse 42"}' |
  json_field token >"$work/token"
rest PUT /api/notification-settings '{"at_exact_time":true,"before_15min":true}' >/dev/null

start_karvo() {
  "$karvo" "${app_args[@]}" >>"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
}

say "karvo starts; signs in with a password through the login screen"
start_karvo
/usr/bin/python3 - "$here" "$app" <<'PY' || fail "sign-in through the login screen"
import sys
sys.path.insert(0, sys.argv[1])
import subprocess
import accessibility_tree as t
pid = int(sys.argv[2])
app = t.find_app(pid, 30)
if app is None:
    sys.exit("karvo is not on the accessibility bus")
class Alive:
    def poll(self):
        return None
s = t.Session(app, Alive(), set())
s.press("Sign in with password", "open the form")
s.type_into("Username", "dana", "type the name")
s.type_into("Password", "correct horse 42", "type the password")
s.press("Sign In", "sign in")
s.wait_gone("Sign In", t.ROLE_BUTTON, "leave the login screen", timeout=20)
PY
say "signed in"
# Slots a minute apart keep each task's reminders apart in the timeline.
a=$(task "A at $(at 2)" "$(at 2)" "$(at 3)")
b=$(task "B at $(at 3)" "$(at 3)" "$(at 4)")
c=$(task "C at $(at 4)" "$(at 4)" "$(at 5)")
late=$(task "Overdue since yesterday" "08:00" "09:00" "$(date -d yesterday +%F)")
say "over REST: A $a, B $b, C $c for today, one overdue task"
sleep 60
rest DELETE "/api/tasks/$b" >/dev/null
rest PUT "/api/tasks/$c" "{\"time_from\":\"$(at 5)\",\"time_to\":\"$(at 6)\"}" >/dev/null
d=$(task "D at $(at 3)" "$(at 3)" "$(at 4)")
rest DELETE "/api/tasks/$late" >/dev/null
say "over REST: B deleted, C moved to $(at 5), D created, the overdue task deleted"
sleep 330
say "karvo ends; starts again on the stored session"
kill "$app"; wait "$app" 2>/dev/null || true
start_karvo
sleep 5
e=$(task "E at $(at 2)" "$(at 2)" "$(at 3)")
say "over REST: E created"
sleep 200
say "end"
echo "secrets in the app log: $(grep -c "Authorization\|correct horse" "$work/app.log" || true)"
cat "$work/desktop.log"
echo "--- app log"
cat "$work/app.log"
