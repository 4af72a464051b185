#!/usr/bin/env bash
# A sustained tone into the default source: the trace reaches the needle
# target the tone's strongest bin gives, holds it, and the window shows the
# string and the right light. Then a tone on another string moves it back.
#   tone_trace.sh PROGRAM
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1

# 84.79 Hz: its strongest bin is 63, i.e. 84 Hz, sharp of E2 by 41 cents.
e2e_setup pulseaudio --tone 84.79
e2e_open "$app"
win=$E2E_WIN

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
e2e_play 110
e2e_wait_trace_from "$mark" 50 100 120 || e2e_fail "the trace never returned to 50 at 110 Hz"
sleep 1.5
shot=$(e2e_shot in-tune-a2 "$win")
text=$(e2e_window_text "$win" in-tune-a2-ocr)
grep -q "A2" <<<"$text" || e2e_fail "the note button does not show A2 (read: $text)"
lit=$(e2e_lit_light "$shot")
[[ $lit == note ]] || e2e_fail "expected the note button lit, found: $lit"

e2e_trace_only
echo "PASS tone_trace"
