#!/usr/bin/env bash
# Start-up cost: the whole-process time from exec to the first frame of
# `karvo --exit-after-first-frame`, against `minimal_window` (the smallest Qt Widgets window
# of the same size), run in pairs side by side on one private Xvfb display and D-Bus session
# bus. Prints the median of each, their ratio and the median peak RSS, for two starts:
#   login     no stored session: the login screen
#   session   a stored session whose server is unreachable: the home screen, loading
# Usage: tests/bench/first_frame.sh BUILD_DIR [PAIRS]   (default 15 pairs)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"; pairs="${2:-15}"
karvo="$build/host/karvo"; base="$build/tests/bench/minimal_window"
seed="$build/tests/bench/seed_session"
for f in "$karvo" "$base" "$seed"; do [ -x "$f" ] || { echo "missing $f"; exit 1; }; done

if [ -z "${KARVO_BENCH_BUS:-}" ]; then
  exec dbus-run-session --config-file="$here/../e2e/session_bus.conf" -- \
    env KARVO_BENCH_BUS=1 "$0" "$@"
fi

work="$(mktemp -d)"
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
exec 5<> <(:)
Xvfb -displayfd 5 -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
display=""
for _ in $(seq 1 50); do read -r -t 0.2 display <&5 || true; [ -n "$display" ] && break; done
[ -n "$display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$display"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM KARVO_SERVER KARVO_CA_FILE
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

# A port where nothing listens: connections are refused.
unreachable="127.0.0.1:9"
mkdir -m 700 "$work/login" "$work/session"
"$seed" "$work/session"

# One timed run: prints "milliseconds peak-KiB".
timed() {
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null 2>"$work/err" || {
    echo "failed: $*" >&2; cat "$work/err" >&2; exit 1; }
  t1=$(date +%s%N)
  echo "$(( (t1 - t0) / 1000 )) $(cat "$work/rss")"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure() {
  local name="$1" dir="$2"
  : >"$work/b"; : >"$work/k"
  # Warm the caches once, unmeasured.
  timed "$base" >/dev/null
  KARVO_DATA_DIR="$dir" timed "$karvo" --exit-after-first-frame --server "$unreachable" >/dev/null
  for i in $(seq 1 "$pairs"); do
    # Alternate which one goes first, so neither always finds the caches warmer.
    if (( i % 2 )); then
      timed "$base" >>"$work/b"
      KARVO_DATA_DIR="$dir" timed "$karvo" --exit-after-first-frame --server "$unreachable" >>"$work/k"
    else
      KARVO_DATA_DIR="$dir" timed "$karvo" --exit-after-first-frame --server "$unreachable" >>"$work/k"
      timed "$base" >>"$work/b"
    fi
  done
  local b k brss krss
  b=$(cut -d' ' -f1 "$work/b" | median); k=$(cut -d' ' -f1 "$work/k" | median)
  brss=$(cut -d' ' -f2 "$work/b" | median); krss=$(cut -d' ' -f2 "$work/k" | median)
  awk -v n="$name" -v b="$b" -v k="$k" -v br="$brss" -v kr="$krss" -v p="$pairs" 'BEGIN {
    printf "%-8s karvo %7.1f ms  minimal_window %7.1f ms  ratio %.2f  (median of %d pairs; peak RSS %.0f vs %.0f MB)\n",
           n, k / 1000, b / 1000, k / b, p, kr / 1024, br / 1024 }'
}

measure login "$work/login"
measure session "$work/session"
