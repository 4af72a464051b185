#!/usr/bin/env bash
# The earlier edition hears the same tone but writes no trace line and has no
# store button.
#   classic.sh PROGRAM
source "$(dirname "$0")/lib.sh"
app=$1

x_env_start || e2e_fail "no X server"
pulse_env_start || e2e_fail "no sound server"
pulse_env_feed synth 3600 sine 84.79 vol 0.1 || e2e_fail "cannot play the tone"
e2e_start_app "$app"
win=$(x_wait_window FretlumeClassic 60) || e2e_fail "no FretlumeClassic window"

# It hears the tone: the note button comes to read E2, the sharp light lit.
for attempt in $(seq 1 40); do
  sleep 1
  shot=$(e2e_shot "classic-$attempt" "$win")
  text=$(x_ocr "$shot")
  grep -q "E2" <<<"$text" && break
done
grep -q "E2" <<<"$text" || e2e_fail "the note button never showed E2 (read: $text)"
[[ $(e2e_lit_light "$shot") == sharp ]] || e2e_fail "expected the sharp light"
grep -qi "phone" <<<"$text" && e2e_fail "the earlier edition shows a store button"

e2e_press "$win" ctrl+w
e2e_wait_exit 20 || e2e_fail "the program did not end"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS"
[[ ! -s $E2E_ARTIFACTS/stdout ]] || e2e_fail "the earlier edition wrote: $(head -c 200 "$E2E_ARTIFACTS/stdout")"
echo "PASS classic"
