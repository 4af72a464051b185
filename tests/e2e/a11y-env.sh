# shellcheck shell=bash
# A session bus and an accessibility bus of the test's own, with
# accessibility turned on as a screen reader turns it on when it starts.
# Source it in place of scripts/e2e/lib.sh, which it brings along;
# a11y_env_start exports DBUS_SESSION_BUS_ADDRESS and sets A11Y_DIR (a
# folder of the test's own).
# Processes the test adds to A11Y_PIDS are ended with the buses, by
# a11y_stop, which runs by itself when the shell exits.
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/e2e/lib.sh"
A11Y_PY=/usr/bin/python3  # the system's, which has the AT-SPI bindings
_a11y_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
A11Y_DIR=$(mktemp -d "${TMPDIR:-/tmp}/fretlume-a11y.XXXXXX")
A11Y_PIDS=()

a11y_stop() {
  local pid all=() children=() i
  # The launcher's own bus and registry daemon are its descendants; the
  # youngest are ended first.
  for pid in "${A11Y_PIDS[@]}"; do
    mapfile -t children < <(pgrep -P "$pid" 2>/dev/null)
    all+=("$pid" "${children[@]}")
  done
  for pid in "${all[@]}"; do
    mapfile -t children < <(pgrep -P "$pid" 2>/dev/null)
    all+=("${children[@]}")
  done
  local youngest_first=()
  for ((i = ${#all[@]} - 1; i >= 0; i--)); do youngest_first+=("${all[i]}"); done
  # A screen reader may take its time to end, or not end on a request.
  ((${#all[@]} == 0)) || cleanup_end "${youngest_first[@]}"
  rm -rf "$A11Y_DIR"
}
cleanup_push a11y_stop

# a11y_atspi ARGS...: atspi.py (beside this file), what it prints.
a11y_atspi() { $A11Y_PY "$_a11y_here/atspi.py" "$@"; }

# a11y_listen KIND FILE: atspi.py listening for KIND (events, readings) for
# 240 s, in FILE, ended with the buses; returns once it listens.
a11y_listen() {
  local i
  a11y_atspi "$1" 240 >"$2" 2>"$2.err" &
  A11Y_PIDS+=($!)
  for ((i = 0; i < 200; i++)); do grep -q listening "$2" 2>/dev/null && break; sleep 0.05; done
}

# a11y_env_bus: the session bus alone, accessibility not yet on (a screen
# reader that starts turns it on, and the bus starts the accessibility bus
# launcher when asked for it).
a11y_env_bus() {
  local i
  [[ -x /usr/libexec/at-spi-bus-launcher ]] || { echo "at-spi2-core is not installed" >&2; return 1; }
  $A11Y_PY -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    { echo "the AT-SPI Python bindings are missing" >&2; return 1; }
  # The accessibility bus's socket goes under the runtime folder, or without
  # one under ~/.cache/at-spi, the same for every test: a folder of our own
  # (the session bus passes it on to the launcher it starts).
  mkdir -m 0700 "$A11Y_DIR/runtime"
  export XDG_RUNTIME_DIR=$A11Y_DIR/runtime
  dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$A11Y_DIR/address" 2>"$A11Y_DIR/dbus.log" &
  A11Y_PIDS+=($!)
  for ((i = 0; i < 100; i++)); do [[ -s $A11Y_DIR/address ]] && break; sleep 0.05; done
  [[ -s $A11Y_DIR/address ]] || { echo "no session bus" >&2; return 1; }
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$A11Y_DIR/address")
  export DBUS_SESSION_BUS_ADDRESS
}

# a11y_env_start: the session bus, the accessibility bus, accessibility on.
a11y_env_start() {
  local i
  a11y_env_bus || return 1
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$A11Y_DIR/launcher.log" 2>&1 &
  A11Y_PIDS+=($!)
  # Programs read the switch from the session bus (the launcher may still
  # be starting).
  for ((i = 0; i < 100; i++)); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
      string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "the accessibility bus launcher did not start" >&2
  return 1
}
