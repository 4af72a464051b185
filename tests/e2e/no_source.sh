#!/usr/bin/env bash
# A sound server that answers but has no source at all (only its protocol
# loaded, as when every device module failed).
#   no_source.sh PROGRAM startup   at start-up: the alert; Return ends with 255.
#   no_source.sh PROGRAM restart   under a running tuner the server is
#       restarted without a source: the program keeps running, and hears
#       again once a source is loaded, with as many threads of its own and
#       (give or take Qt's) open files as before.
source "$(dirname "$0")/lib.sh"
app=$1
mode=$2

x_env_start || e2e_fail "no X server"

if [[ $mode == startup ]]; then
  pulse_env_start --no-source || e2e_fail "no sound server"
  e2e_start_app "$app"
  alert=$(x_wait_window "Audio Initlization Error" 60) || e2e_fail "no alert (the program may have crashed)"
  e2e_has_thread fl-analysis && e2e_fail "an analysis worker is running"
  e2e_press "$alert" Return
  e2e_wait_exit 20 || e2e_fail "the program did not end after Quit"
  [[ $E2E_STATUS == 255 ]] || e2e_fail "exit status $E2E_STATUS after Quit, expected 255"
  grep -q 'CoreAudio Error InitAudio -10005 line 224' "$E2E_ARTIFACTS/stdout" ||
    e2e_fail "no error line for the default input: $(tr -d '\0' <"$E2E_ARTIFACTS/stdout" | tail -c 200)"
  echo "PASS no_source (startup)"
  exit 0
fi

pulse_env_start || e2e_fail "no sound server"
# 84.79 Hz: needle target 91, E2 sharp (see tone_trace.sh).
pulse_env_feed synth 3600 sine 84.79 vol 0.1 || e2e_fail "cannot play the tone"
e2e_start_app "$app"
win=$(x_wait_window Fretlume 60) || e2e_fail "no Fretlume window"
e2e_wait_trace 91 50 120 || e2e_fail "the trace never held 91 before the restart"
# The program's own threads (Qt's pool comes and goes by itself).
own_threads() { cat /proc/"$E2E_APP_PID"/task/*/comm 2>/dev/null | grep -c '^fl-'; }
threads=$(own_threads)
files=$(ls /proc/"$E2E_APP_PID"/fd | wc -l)
ls -l /proc/"$E2E_APP_PID"/fd >"$E2E_ARTIFACTS/files-before.txt" 2>&1

pulse_env_restart_daemon --no-source || e2e_fail "the sound server did not come back"
# Several reconnect tries (one a second) meet a server with nothing to
# record from; the program must live through them all.
mark=$(e2e_trace_lines)
e2e_wait_trace_from "$mark" 91 300 60 || e2e_fail "the trace stopped while the server had no source"
kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program died on a server without a source"

pulse_env_load_sink || e2e_fail "cannot load a source"
pulse_env_feed synth 3600 sine 110 vol 0.1 || e2e_fail "cannot play the new tone"
mark=$(e2e_trace_lines)
e2e_wait_trace_from "$mark" 50 100 90 || e2e_fail "the tuner did not hear the source loaded after the restart"
# The failed tries left nothing behind.
now=$(own_threads)
((now == threads)) || e2e_fail "$now threads after the reconnect, $threads before"
now=$(ls /proc/"$E2E_APP_PID"/fd | wc -l)
ls -l /proc/"$E2E_APP_PID"/fd >"$E2E_ARTIFACTS/files-after.txt" 2>&1
# Each of the several failed tries opened a socket and a wake-up pipe; a
# leak would leave three files per try. Qt itself may hold a pipe more or
# less from one moment to the next.
((now <= files + 2)) || e2e_fail "$now open files after the reconnect, $files before"

e2e_press "$win" ctrl+w
e2e_wait_exit 20 || e2e_fail "the program did not end after Ctrl+W"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after Ctrl+W, expected 0"
echo "PASS no_source (restart)"
