# Sourced by the end-to-end scripts: the tools they need, a private session bus, a work
# directory with the processes started in it (both gone on exit), a private Xvfb display
# and the reference server. A script defines `fail MESSAGE` before calling these.

# Skips the test (exit 77) when a tool is missing.
e2e_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
  done
}

# Runs the calling script again on a session bus of its own; returns at once inside it.
# Usage: e2e_private_bus SESSION_BUS_CONF "$0" "$@"
e2e_private_bus() {
  [ -n "${KARVO_E2E_BUS:-}" ] && return 0
  local conf="$1"; shift
  exec dbus-run-session --config-file="$conf" -- env KARVO_E2E_BUS=1 "$@"
}

# Sets `work` (a new directory) and `pids` (processes to end on exit).
e2e_workdir() {
  work="$(mktemp -d)"
  pids=()
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

# Starts Xvfb on a free display and exports DISPLAY; Qt then uses X11.
e2e_xvfb() {
  local display="" attempt xvfb
  # A display that was handed out but does not answer (a server that died at once, seen on a
  # busy machine) is started again, up to three times.
  for attempt in 1 2 3; do
    display=""
    exec 5<> <(:)
    Xvfb -displayfd 5 -screen 0 1280x900x24 -nolisten tcp >>"$work/xvfb.log" 2>&1 &
    xvfb=$!
    pids+=("$xvfb")
    for _ in $(seq 1 50); do
      read -r -t 0.2 display <&5 || true
      [ -n "$display" ] && break
    done
    exec 5<&-
    if [ -n "$display" ]; then
      for _ in $(seq 1 25); do
        if DISPLAY=":$display" xdotool getdisplaygeometry >/dev/null 2>&1; then
          export DISPLAY=":$display"
          unset WAYLAND_DISPLAY QT_QPA_PLATFORM
          return 0
        fi
        sleep 0.2
      done
    fi
    echo "e2e: Xvfb attempt $attempt gave no usable display" >&2
    kill "$xvfb" 2>/dev/null || true
  done
  cat "$work/xvfb.log" >&2
  fail "Xvfb did not start"
}

# Starts karvo-server on a free loopback port with its data in $work/server; sets `port`.
# Usage: e2e_server KARVO_SERVER
e2e_server() {
  "$1" --data-dir "$work/server" --listen 127.0.0.1:0 >"$work/server.log" 2>&1 &
  pids+=($!)
  port=""
  for _ in $(seq 1 100); do
    port="$(sed -n 's#.*listening on https://127.0.0.1:\([0-9]*\).*#\1#p' "$work/server.log")"
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || fail "karvo-server did not start"
}

# Starts the session's accessibility bus (at-spi-bus-launcher) with its socket and Qt's
# runtime files in the work directory, and GLib settings in memory (no settings daemon on
# this bus). Usage: e2e_a11y_bus LAUNCHER
e2e_a11y_bus() {
  unset AT_SPI_BUS_ADDRESS
  export XDG_RUNTIME_DIR="$work/runtime" GSETTINGS_BACKEND=memory
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  "$1" --launch-immediately --a11y=1 >"$work/atspi.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true && break
    sleep 0.1
  done
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 || fail "no accessibility bus: $(cat "$work/atspi.log")"
}

# Prints the session token karvo stored in its data directory's auth.kvs.
# Usage: e2e_stored_token AUTH_KVS
e2e_stored_token() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
token, pos = None, 0
while pos + 8 <= len(data):
    (length,) = struct.unpack_from('<I', data, pos)
    frame = data[pos:pos + length]
    pos += length
    if frame[4] != 1:
        continue
    n = frame[5]
    key = frame[6:6 + n].decode()
    rest = frame[6 + n:-4]
    if key == 'jwt_token' and rest and rest[0] == 4:
        (count,) = struct.unpack_from('<I', rest, 1)
        token = rest[5:5 + count].decode()
if not token:
    sys.exit('no stored token')
print(token)
PY
}

# Finds the Karvo window and gives it the keyboard; prints its id. On a busy machine the
# window may not be mapped yet: focus fails with BadMatch until it is.
e2e_focus_window() {
  local window
  window="$(timeout 20 xdotool search --sync --name '^Karvo$' | head -1)" || fail "no Karvo window"
  for _ in $(seq 1 40); do
    xdotool windowfocus --sync "$window" 2>/dev/null && break
    sleep 0.25
  done
  echo "$window"
}

# Signs in anonymously through the login screen of a first run of karvo, waits until the
# session is stored in DATA_DIR, and ends that run.
# Usage: e2e_anonymous_sign_in DATA_DIR LOG KARVO ARGS...
e2e_anonymous_sign_in() {
  local data="$1" log="$2"
  shift 2
  "$@" >"$log" 2>&1 &
  local first=$!
  pids+=("$first")
  e2e_focus_window >/dev/null
  xdotool key Tab
  sleep 0.3
  xdotool key space
  for _ in $(seq 1 100); do grep -q jwt_token "$data/auth.kvs" 2>/dev/null && break; sleep 0.1; done
  kill "$first"
  wait "$first" 2>/dev/null || true
}
