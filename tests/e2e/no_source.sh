#!/usr/bin/env bash
# A sound server that answers but has no source at all (only its protocol
# loaded, as when every device module failed).
#   no_source.sh PROGRAM startup   at start-up: the alert; Return ends with 255.
#   no_source.sh PROGRAM restart   under a running tuner the server is
#       restarted without a source: the program keeps running, and hears
#       again once a source is loaded, with the same threads of its own and
#       as many open files of its own as before.
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1
mode=$2

if [[ $mode == startup ]]; then
  e2e_setup pulseaudio --no-source
  e2e_open --title "$E2E_ALERT" "$app"
  e2e_has_thread fl-analysis && e2e_fail "an analysis worker is running"
  e2e_close "$E2E_WIN" Return 255
  grep -q 'CoreAudio Error InitAudio -10005 line 224' "$E2E_ARTIFACTS/stdout" ||
    e2e_fail "no error line for the default input: $(tr -d '\0' <"$E2E_ARTIFACTS/stdout" | tail -c 200)"
  echo "PASS no_source (startup)"
  exit 0
fi

# 84.79 Hz: needle target 91, E2 sharp (see tone_trace.sh).
e2e_setup pulseaudio --tone 84.79
e2e_open "$app"
e2e_wait_trace 91 50 120 || e2e_fail "the trace never held 91 before the restart"
# What the program owns (lib.sh: its own threads by name, its descriptors
# but the wake-ups of Qt's pool, which comes and goes by itself).
e2e_owned_sample || e2e_fail "the program ended"
threads=$E2E_OWN_THREADS
files=$E2E_FILES
echo "before the restart: own threads $threads; $files open files; Qt's pool $E2E_POOL"
e2e_files_list "$E2E_ARTIFACTS/files-before.txt"

pulse_env_restart_daemon --no-source || e2e_fail "the sound server did not come back"
# Several reconnect tries (one a second) meet a server with nothing to
# record from; the program must live through them all.
mark=$(e2e_trace_lines)
e2e_wait_trace_from "$mark" 91 300 60 || e2e_fail "the trace stopped while the server had no source"
kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program died on a server without a source"

pulse_env_load_sink || e2e_fail "cannot load a source"
e2e_play 110
mark=$(e2e_trace_lines)
e2e_wait_trace_from "$mark" 50 100 90 || e2e_fail "the tuner did not hear the source loaded after the restart"
# The failed tries left nothing behind: each opened a socket and a wake-up
# pipe, and a leak would leave them open.
e2e_owned_sample || e2e_fail "the program ended"
e2e_files_list "$E2E_ARTIFACTS/files-after.txt"
echo "after the reconnect: own threads $E2E_OWN_THREADS; $E2E_FILES open files; Qt's pool $E2E_POOL"
[[ $E2E_OWN_THREADS == "$threads" ]] ||
  e2e_fail "own threads after the reconnect: $E2E_OWN_THREADS; before: $threads (all now: $E2E_THREADS)"
((E2E_FILES == files)) ||
  e2e_fail "$E2E_FILES open files after the reconnect, $files before (see files-before.txt and files-after.txt)"
((E2E_POOL <= E2E_POOL_MAX)) || e2e_fail "Qt's pool has $E2E_POOL threads, above its maximum $E2E_POOL_MAX"

e2e_close "$E2E_WIN" ctrl+w 0
echo "PASS no_source (restart)"
