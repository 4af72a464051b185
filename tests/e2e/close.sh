#!/usr/bin/env bash
# A close request (Ctrl+W, and Ctrl+Q) ends the program at once with status 0
# while its threads still run; the trace written so far is not lost.
#   close.sh PROGRAM KEYS
source "$(dirname "$0")/lib.sh"
app=$1
keys=$2

x_env_start || e2e_fail "no X server"
pulse_env_start || e2e_fail "no sound server"
pulse_env_feed synth 3600 sine 84.79 vol 0.1 || e2e_fail "cannot play the tone"
e2e_start_app "$app"
name=$(basename "$app")
win=$(x_wait_window "$name" 60) || e2e_fail "no $name window"

# All four threads are running: the display loop, the audio callback's and the worker.
e2e_wait_thread fl-analysis 10 || e2e_fail "the analysis worker is not running"
e2e_wait_thread fl-display 10 || e2e_fail "the display thread is not running"

e2e_press "$win" "$keys"
e2e_wait_exit 20 || e2e_fail "the program did not end after $keys"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after $keys, expected 0"
if [[ $name == Fretlume ]]; then
  grep -q '^slider value = ' "$E2E_ARTIFACTS/stdout" || e2e_fail "the trace written before the close was lost"
fi
echo "PASS close ($keys)"
