#!/usr/bin/env bash
# PipeWire whose session manager is missing, or crashed after setting up
# the sink and default source: pipewire-pulse answers, but no new stream is
# ever linked. Audio start-up gives up within its bound with the alert, the
# window having been drawn meanwhile; Return ends with 255.
#   no_session_manager.sh PROGRAM missing|crashed
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1
mode=$2

if [[ $mode == missing ]]; then
  e2e_setup pipewire --no-session-manager
else
  e2e_setup pipewire
  pulse_env_kill_session_manager || e2e_fail "cannot end the session manager"
fi
e2e_open "$app"
win=$E2E_WIN
# The window is drawn before audio start-up begins: from there to the alert
# is the program's wait on the server, without its own start-up, which a
# sanitizer build on a loaded machine can make last many seconds.
start=$(date +%s%N)
alert=$(x_wait_window "$E2E_ALERT" 60) || e2e_fail "no alert"
elapsed=$((($(date +%s%N) - start) / 1000000))
# Each wait on the server is bounded by a few seconds; a loaded machine adds
# the time to draw the alert and to see it, so the bound here is loose.
((elapsed < 20000)) || e2e_fail "the alert came $elapsed ms after the window"

# Under the alert the main window is drawn, not black or blank.
shot=$(e2e_shot window-under-alert "$win")
(($(x_colours "$shot") > 1)) || e2e_fail "the window is blank under the alert"

e2e_close "$alert" Return 255
echo "PASS no_session_manager ($mode): alert $elapsed ms after the window; $(e2e_said 'CoreAudio Error InitAudio -[0-9]* line [0-9]*')"
