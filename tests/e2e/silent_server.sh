#!/usr/bin/env bash
# A sound server that takes the connection and then never answers: audio
# start-up gives up within its bound with the alert, while the window stays
# drawn; Return ends with 255.
#   silent_server.sh PROGRAM
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1

e2e_setup none
export XDG_RUNTIME_DIR=$E2E_ARTIFACTS/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/silent
printf 'autospawn = no\n' >"$XDG_RUNTIME_DIR/client.conf"
export PULSE_CLIENTCONFIG=$XDG_RUNTIME_DIR/client.conf
# Accepts every connection, reads nothing, says nothing; notes when the
# program first connected (wall clock, in ns).
python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(8)
held = []
while True:
    held.append(s.accept()[0])
    if len(held) == 1:
        with open(sys.argv[2], "w") as f:
            f.write("%d\n" % time.time_ns())
' "$XDG_RUNTIME_DIR/silent" "$E2E_ARTIFACTS/connected-ns" &
cleanup_push cleanup_end $!
for ((i = 0; i < 100; i++)); do [[ -S $XDG_RUNTIME_DIR/silent ]] && break; sleep 0.05; done

e2e_start_app "$app"
# The alert is watched for from the start, beside the checks below: the
# time it takes is the program's wait on the server (from its connection to
# the alert on screen), not the time the screenshots and OCR here take on a
# loaded machine.
(id=$(x_wait_window "$E2E_ALERT" 90) && echo "$(date +%s%N) $id" >"$E2E_ARTIFACTS/alert-seen") &
watcher=$!
cleanup_push cleanup_end "$watcher"
win=$(x_wait_window Fretlume 60) || e2e_fail "no Fretlume window"
# While audio start-up waits on the server, the window is already drawn.
sleep 1
kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program ended while waiting on the server"
shot=$(e2e_shot while-waiting "$win")
(($(x_colours "$shot") > 1)) || e2e_fail "the window is blank while audio start-up waits"
text=$(e2e_window_text "$win" while-waiting-ocr)
grep -q "in tune" <<<"$text" || e2e_fail "the window is not drawn while audio start-up waits (read: $text)"

wait "$watcher"
read -r seen alert <"$E2E_ARTIFACTS/alert-seen" 2>/dev/null || e2e_fail "no alert"
read -r connected <"$E2E_ARTIFACTS/connected-ns" 2>/dev/null || e2e_fail "the program never connected to the server"
elapsed=$(((seen - connected) / 1000000))
# The wait is bounded at a few seconds; a loaded machine adds the time it
# takes to draw the alert and to see it.
((elapsed < 20000)) || e2e_fail "the alert came $elapsed ms after the program connected"
text=$(e2e_window_text "$alert" alert)
# Below the alert's own text, what went wrong (letters only: OCR is close
# but not exact on small text).
for want in "What went wrong: the sound server at" "did not answer in time."; do
  [[ $(tr -cd '[:alnum:]' <<<"$text") == *"$(tr -cd '[:alnum:]' <<<"$want")"* ]] ||
    e2e_fail "the alert does not read \"$want\" (read: $text)"
done
e2e_close "$alert" Return 255
echo "PASS silent_server: alert $elapsed ms after connecting; $(e2e_said 'CoreAudio Error InitAudio -[0-9]* line [0-9]*')"
