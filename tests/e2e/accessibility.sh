#!/usr/bin/env bash
# What a screen reader finds, over AT-SPI on a private session bus: after a
# tone sharp of E2 the note button is named E2 and the sharp light is the
# checked one, and the name and state changes were sent as they happened;
# after an in-tune A2 the note button is named A2 and checked.
#   accessibility.sh PROGRAM
# shellcheck source=tests/e2e/a11y-env.sh
source "$(dirname "$0")/a11y-env.sh"
app=$1
a11y_env_start || e2e_fail "no accessibility bus"

# 84.79 Hz: sharp of E2 (needle target 91).
e2e_setup pulseaudio --tone 84.79

a11y_listen events "$E2E_ARTIFACTS/events"

e2e_open "$app"
e2e_wait_trace 91 50 120 || e2e_fail "the trace never held 91"

# tree_shows PATTERN: waits until the tree has a line matching it (kept in tree).
tree_shows() {
  local i
  for ((i = 0; i < 100; i++)); do
    a11y_atspi tree Fretlume >"$E2E_ARTIFACTS/tree" 2>>"$E2E_ARTIFACTS/tree.err"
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
e2e_play 110
tree_shows '^\S+ button\tA2\tchecked$' || e2e_fail "no checked note button named A2: $(tr '\t\n' ' ;' <"$E2E_ARTIFACTS/tree")"
grep -Pq '^\S+ button\tSharp\tunchecked$' "$E2E_ARTIFACTS/tree" || e2e_fail "the sharp light is still checked in tune"
grep -Pq '^object:state-changed:checked\tSharp\t0$' "$E2E_ARTIFACTS/events" || e2e_fail "no unchecked change of the sharp light was sent"
echo "PASS accessibility"
