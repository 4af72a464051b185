#!/usr/bin/env bash
# A sustained tone into the default source: the trace reaches the needle
# target the tone's strongest bin gives, holds it, and the window shows the
# string and the right light. Then a tone on another string moves it back.
#   tone_trace.sh PROGRAM
source "$(dirname "$0")/lib.sh"
app=$1

x_env_start || e2e_fail "no X server"
pulse_env_start || e2e_fail "no sound server"
# 84.79 Hz: its strongest bin is 63, i.e. 84 Hz, sharp of E2 by 41 cents.
pulse_env_feed synth 3600 sine 84.79 vol 0.1 || e2e_fail "cannot play the tone"
e2e_start_app "$app"
win=$(x_wait_window Fretlume 60) || e2e_fail "no Fretlume window"

e2e_wait_trace 91 100 120 || e2e_fail "the trace never held 91 for 100 ticks"
# Let the needle finish its walk (41 ticks) before the picture.
sleep 1.5
shot=$(e2e_shot sharp-e2 "$win")
(($(x_colours "$shot") > 1)) || e2e_fail "the window is blank"
text=$(e2e_window_text "$win" sharp-e2-ocr)
grep -q "E2" <<<"$text" || e2e_fail "the note button does not show E2 (read: $text)"
lit=$(e2e_lit_light "$shot")
[[ $lit == sharp ]] || e2e_fail "expected the sharp light, found: $lit"

# 110 Hz is A2 exactly: in tune, needle target 50, the note button lit.
mark=$(e2e_trace_lines)
pulse_env_feed synth 3600 sine 110 vol 0.1 || e2e_fail "cannot play the second tone"
e2e_wait_trace_from "$mark" 50 100 120 || e2e_fail "the trace never returned to 50 at 110 Hz"
sleep 1.5
shot=$(e2e_shot in-tune-a2 "$win")
text=$(e2e_window_text "$win" in-tune-a2-ocr)
grep -q "A2" <<<"$text" || e2e_fail "the note button does not show A2 (read: $text)"
lit=$(e2e_lit_light "$shot")
[[ $lit == note ]] || e2e_fail "expected the note button lit, found: $lit"

[[ -z $(e2e_trace_malformed) ]] || e2e_fail "standard output has lines other than the trace: $(e2e_trace_malformed | head -n 3)"
echo "PASS tone_trace"
