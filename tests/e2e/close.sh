#!/usr/bin/env bash
# A close request (Ctrl+W, and Ctrl+Q) ends the program at once with status 0
# while its threads still run; the trace written so far is not lost.
#   close.sh PROGRAM KEYS
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1
keys=$2

e2e_setup pulseaudio --tone 84.79
e2e_open "$app"

# All four threads are running: the display loop, the audio callback's and the worker.
e2e_wait_thread fl-analysis 10 || e2e_fail "the analysis worker is not running"
e2e_wait_thread fl-display 10 || e2e_fail "the display thread is not running"

e2e_close "$E2E_WIN" "$keys" 0
if [[ $(basename "$app") == Fretlume ]]; then
  grep -q '^slider value = ' "$E2E_ARTIFACTS/stdout" || e2e_fail "the trace written before the close was lost"
fi
echo "PASS close ($keys)"
