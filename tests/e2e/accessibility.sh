#!/usr/bin/env bash
# What a screen reader finds, over AT-SPI on a private session bus: after a
# tone sharp of E2 the note button is named E2 and the sharp light is the
# checked one, and the name and state changes were sent as they happened;
# after an in-tune A2 the note button is named A2 and checked.
#   accessibility.sh PROGRAM
source "$(dirname "$0")/lib.sh"
app=$1
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3  # the system's, which has the AT-SPI bindings

# The session bus and the accessibility bus launcher of this test alone.
A11Y_DIR=$(mktemp -d /tmp/fretlume-a11y.XXXXXX)
A11Y_PIDS=()
a11y_stop() {
  local pid all=() i
  # The launcher's own bus and registry daemon are its descendants.
  for pid in "${A11Y_PIDS[@]}"; do all+=("$pid" $(pgrep -P "$pid" 2>/dev/null)); done
  for pid in "${all[@]}"; do all+=($(pgrep -P "$pid" 2>/dev/null)); done
  for ((i = ${#all[@]} - 1; i >= 0; i--)); do kill "${all[i]}" 2>/dev/null; done
  for pid in "${A11Y_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$A11Y_DIR"
}
trap 'a11y_stop; e2e_cleanup' EXIT

[[ -x /usr/libexec/at-spi-bus-launcher ]] || e2e_fail "at-spi2-core is not installed"
$py -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null || e2e_fail "the AT-SPI Python bindings are missing"
dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$A11Y_DIR/address" 2>"$A11Y_DIR/dbus.log" &
A11Y_PIDS+=($!)
for ((i = 0; i < 100; i++)); do [[ -s $A11Y_DIR/address ]] && break; sleep 0.05; done
[[ -s $A11Y_DIR/address ]] || e2e_fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$A11Y_DIR/address")
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$A11Y_DIR/launcher.log" 2>&1 &
A11Y_PIDS+=($!)
# What a screen reader does when it starts: turn accessibility on, which
# programs read from the session bus (the launcher may still be starting).
for ((i = 0; i < 100; i++)); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null 2>&1 && break
  sleep 0.1
done
((i < 100)) || e2e_fail "the accessibility bus launcher did not start"

x_env_start || e2e_fail "no X server"
pulse_env_start || e2e_fail "no sound server"
# 84.79 Hz: sharp of E2 (needle target 91).
pulse_env_feed synth 3600 sine 84.79 vol 0.1 || e2e_fail "cannot play the tone"

$py "$here/atspi.py" events 240 >"$E2E_ARTIFACTS/events" 2>"$E2E_ARTIFACTS/events.err" &
A11Y_PIDS+=($!)
for ((i = 0; i < 200; i++)); do grep -q listening "$E2E_ARTIFACTS/events" 2>/dev/null && break; sleep 0.05; done

e2e_start_app "$app"
x_wait_window Fretlume 60 >/dev/null || e2e_fail "no Fretlume window"
e2e_wait_trace 91 50 120 || e2e_fail "the trace never held 91"

# tree_shows PATTERN: waits until the tree has a line matching it (kept in tree).
tree_shows() {
  local i
  for ((i = 0; i < 100; i++)); do
    $py "$here/atspi.py" tree Fretlume >"$E2E_ARTIFACTS/tree" 2>>"$E2E_ARTIFACTS/tree.err"
    grep -Pq "$1" "$E2E_ARTIFACTS/tree" && return 0
    sleep 0.2
  done
  return 1
}
tree_shows '^\S+ button\tE2\tunchecked$' || e2e_fail "no note button named E2: $(tr '\t\n' ' ;' <"$E2E_ARTIFACTS/tree")"
cp "$E2E_ARTIFACTS/tree" "$E2E_ARTIFACTS/tree-sharp-e2"
grep -Pq '^\S+ button\tSharp\tchecked$' "$E2E_ARTIFACTS/tree" || e2e_fail "the sharp light is not checked: $(tr '\t\n' ' ;' <"$E2E_ARTIFACTS/tree")"
grep -Pq '^\S+ button\tFlat\tunchecked$' "$E2E_ARTIFACTS/tree" || e2e_fail "the flat light is not unchecked"
grep -Pq '^push button\tGet the phone app\t' "$E2E_ARTIFACTS/tree" || e2e_fail "the store button is not a plain button"
# The changes were announced, not only there to be found.
grep -Pq '^object:property-change:accessible-name\tE2\t' "$E2E_ARTIFACTS/events" ||
  e2e_fail "no name change to E2 was sent: $(head -n 5 "$E2E_ARTIFACTS/events" | tr '\t\n' ' ;')"
grep -Pq '^object:state-changed:checked\tSharp\t1$' "$E2E_ARTIFACTS/events" || e2e_fail "no checked change of the sharp light was sent"

# 110 Hz is A2 in tune: the note button is now the checked one.
pulse_env_feed synth 3600 sine 110 vol 0.1 || e2e_fail "cannot play the second tone"
tree_shows '^\S+ button\tA2\tchecked$' || e2e_fail "no checked note button named A2: $(tr '\t\n' ' ;' <"$E2E_ARTIFACTS/tree")"
grep -Pq '^\S+ button\tSharp\tunchecked$' "$E2E_ARTIFACTS/tree" || e2e_fail "the sharp light is still checked in tune"
grep -Pq '^object:state-changed:checked\tSharp\t0$' "$E2E_ARTIFACTS/events" || e2e_fail "no unchecked change of the sharp light was sent"
echo "PASS accessibility"
