#!/usr/bin/env bash
# A plucked low E string, again and again: the window reads E2.
#   pluck.sh PROGRAM
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1

e2e_setup pulseaudio
pulse_env_feed synth 3 pluck E2 repeat 400 || e2e_fail "cannot play the plucks"
e2e_open "$app"

e2e_wait_shows "$E2E_WIN" E2 || e2e_fail "the note button never showed E2 (last read: $E2E_TEXT)"
echo "PASS pluck (read E2 after $E2E_WAITED s)"
