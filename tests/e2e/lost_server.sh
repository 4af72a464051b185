#!/usr/bin/env bash
# The sound server dies under a running tuner (SIGKILL, as in a crash): the
# program neither crashes nor hangs, reports the failed reads without
# flooding its output, keeps its window drawn and ticking with the last note
# heard, and still ends with status 0 on Ctrl+W.
# With "restart", a new server then comes up on the same socket with a new
# tone, and the tuner hears it without being restarted.
#   lost_server.sh PROGRAM [restart]   (server_restart.sh runs the second form)
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1
mode=${2:-}

e2e_setup pulseaudio --tone 84.79
e2e_open "$app"
win=$E2E_WIN
e2e_wait_trace 91 50 120 || e2e_fail "the trace never held 91 before the server went away"

pulse_env_kill_daemon
mark=$(e2e_trace_lines)

# The display thread goes on: the trace keeps growing, and it holds the last
# estimate, since no store is analysed any more. Standard output reaches the
# file in 4 KiB bursts (about 230 lines), so of a run of 500 lines after the
# mark at least half were written after the kill.
e2e_wait_trace_from "$mark" 91 500 60 || e2e_fail "the trace stopped or changed after the server went away"
e2e_has_thread fl-display || e2e_fail "the display thread is gone"
e2e_has_thread fl-analysis || e2e_fail "the analysis worker is gone"

# The failed reads are reported, a few of them, then the stream is given up.
errors=$(e2e_said 'CoreAudio Error AudioInputProc -[0-9]* line 363' | wc -l)
((errors >= 1)) || e2e_fail "no render failure was reported"
((errors <= 8)) || e2e_fail "$errors render failures reported; the stream should be given up after 8"
# Apart from those, standard output stays the trace.
bad=$(e2e_trace_malformed | sed 's/\(CoreAudio Error AudioInputProc -[0-9]* line 363\)*//' | grep -v -E '^slider value = -?[0-9]+$' || true)
[[ -z $bad ]] || e2e_fail "unexpected output: $(head -n 3 <<<"$bad")"

# What the user sees: the window, drawn, still showing the last note.
shot=$(e2e_shot server-gone "$win")
(($(x_colours "$shot") > 1)) || e2e_fail "the window is blank"
text=$(e2e_window_text "$win" server-gone-ocr)
grep -q "E2" <<<"$text" || e2e_fail "the note button no longer shows E2 (read: $text)"
[[ $(e2e_lit_light "$shot") == sharp ]] || e2e_fail "the sharp light went out"

if [[ $mode == restart ]]; then
  # A new server on the same socket path, playing A2 exactly: target 50.
  # shellcheck disable=SC2119  # takes options only: the same sink and source
  pulse_env_restart_daemon || e2e_fail "the sound server did not come back"
  e2e_play 110
  mark=$(e2e_trace_lines)
  e2e_wait_trace_from "$mark" 50 100 90 || e2e_fail "the tuner did not hear the new server's tone"
  # The reconnected stream is a client of the new server, recording.
  pactl list source-outputs >"$E2E_ARTIFACTS/source-outputs.txt" 2>&1
  grep -qF 'application.name = "Fretlume"' "$E2E_ARTIFACTS/source-outputs.txt" ||
    e2e_fail "the program does not record from the new server"
  # 100 ticks at 50 cover the needle's walk from 91 (41 ticks).
  shot=$(e2e_shot server-back "$win")
  text=$(e2e_window_text "$win" server-back-ocr)
  grep -q "A2" <<<"$text" || e2e_fail "the note button does not show A2 after the server came back (read: $text)"
  [[ $(e2e_lit_light "$shot") == note ]] || e2e_fail "the note button is not lit after the server came back"
fi

e2e_close "$win" ctrl+w 0
echo "PASS lost_server${mode:+ ($mode)}"
