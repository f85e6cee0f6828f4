#!/usr/bin/env bash
# End to end: the real karvo with its accessibility bridge on, read over AT-SPI while its
# login screen changes. A private Xvfb display, session bus and accessibility bus (the
# at-spi-bus-launcher of the session, with the registry started on demand), the reference
# server, and accessibility_tree.py as the assistive client and driver.
# Usage: accessibility_tree.sh KARVO KARVO_SERVER SESSION_BUS_CONF [RUNS] [ROUNDS]
set -euo pipefail
karvo="$1"; server="$2"; bus_conf="$3"; runs="${4:-2}"; rounds="${5:-1}"
here="$(cd "$(dirname "$0")" && pwd)"
launcher=/usr/libexec/at-spi-bus-launcher
python=/usr/bin/python3

. "$here/e2e_lib.sh"
e2e_require Xvfb dbus-run-session dbus-send "$launcher" "$python"
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' \
  2>/dev/null || { echo "SKIP: python3-pyatspi not installed"; exit 77; }

# Everything below runs on one private session bus.
e2e_private_bus "$bus_conf" "$0" "$@"
e2e_workdir
fail() { echo "FAIL: $*"; echo "--- server log"; cat "$work/server.log" || true; exit 1; }

e2e_xvfb
e2e_a11y_bus "$launcher"

e2e_server "$server"

"$python" "$here/accessibility_tree.py" drive "$karvo" "localhost:$port" \
  "$work/server/cert.pem" "$work/server/outbox.txt" "$work/runs" "$runs" "$rounds" ||
  fail "see above"
