#!/usr/bin/env bash
# A plucked low E string, again and again: the window reads E2.
#   pluck.sh PROGRAM
source "$(dirname "$0")/lib.sh"
app=$1

x_env_start || e2e_fail "no X server"
pulse_env_start || e2e_fail "no sound server"
pulse_env_feed synth 3 pluck E2 repeat 400 || e2e_fail "cannot play the plucks"
e2e_start_app "$app"
win=$(x_wait_window Fretlume 60) || e2e_fail "no Fretlume window"

for attempt in $(seq 1 40); do
  sleep 1
  text=$(e2e_window_text "$win" "pluck-$attempt")
  if grep -q "E2" <<<"$text"; then
    echo "PASS pluck (read E2 after ${attempt} s)"
    exit 0
  fi
done
e2e_fail "the note button never showed E2 (last read: $text)"
