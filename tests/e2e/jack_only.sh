#!/usr/bin/env bash
# A machine with JACK and no server of the desktop protocol: the program
# records through the fallback when JACK runs at 44100 Hz, and hears a tone
# played into its input port; at any other rate the alert asks for 44.1 kHz
# and Return ends with 255.
#   jack_only.sh PROGRAM RATE
# shellcheck source=../../scripts/e2e/jack-env.sh
source "$(dirname "$0")/../../scripts/e2e/jack-env.sh"
jack_env_isolate "$0" "$@"
source "$(dirname "$0")/lib.sh"
app=$1
rate=$2

x_env_start || e2e_fail "no X server"
jack_env_start --rate "$rate" || e2e_fail "no JACK server"
e2e_start_app "$app"

if ((rate != 44100)); then
  alert=$(x_wait_window "Audio Initlization Error" 60) || e2e_fail "no alert at $rate Hz"
  e2e_press "$alert" Return
  e2e_wait_exit 20 || e2e_fail "the program did not end after Quit"
  [[ $E2E_STATUS == 255 ]] || e2e_fail "exit status $E2E_STATUS after Quit, expected 255"
  echo "PASS jack_only ($rate Hz): $(tr -d '\0' <"$E2E_ARTIFACTS/stdout" | grep -o 'CoreAudio Error InitAudio -[0-9]* line [0-9]*')"
  exit 0
fi

win=$(x_wait_window Fretlume 60) || e2e_fail "no Fretlume window"
# The program's input port appears once its stream runs.
for ((i = 0; i < 100; i++)); do
  jack_lsp 2>/dev/null | grep -q '^Fretlume:' && break
  sleep 0.1
done
jack_lsp -c >"$E2E_ARTIFACTS/ports.txt" 2>&1
port=$(grep -m 1 '^Fretlume:' "$E2E_ARTIFACTS/ports.txt") ||
  e2e_fail "the program has no JACK port ($(tr -d '\0' <"$E2E_ARTIFACTS/stdout" | grep -o 'CoreAudio Error [A-Za-z]* -[0-9]* line [0-9]*' || echo 'no error line'); see jackd.log)"
jack_env_play_tone 110 "$port" || e2e_fail "cannot play into $port"
# 110 Hz: A2 in tune (needle 50, the note button lit), which silence never
# shows.
mark=$(e2e_trace_lines)
e2e_wait_trace_from "$mark" 50 100 60 || e2e_fail "the trace did not hold 50 with the tone playing"
heard=
for ((i = 0; i < 10; i++)); do
  text=$(e2e_window_text "$win" a2-ocr)
  if grep -q "A2" <<<"$text" && [[ $(e2e_lit_light "$E2E_ARTIFACTS/a2-ocr.png") == note ]]; then
    heard=1
    break
  fi
  sleep 1
done
[[ -n $heard ]] || e2e_fail "the window does not show A2 lit (read: $text)"

e2e_press "$win" ctrl+w
e2e_wait_exit 20 || e2e_fail "the program did not end after Ctrl+W"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after Ctrl+W, expected 0"
echo "PASS jack_only ($rate Hz)"
