#!/usr/bin/env bash
# A machine with JACK and no server of the desktop protocol: the program
# records through the fallback when JACK runs at 44100 Hz, and hears a tone
# played into its input port; at any other rate the alert asks for 44.1 kHz
# and Return ends with 255.
#   jack_only.sh PROGRAM RATE
# shellcheck source=scripts/e2e/jack-env.sh
source "$(dirname "$0")/../../scripts/e2e/jack-env.sh"
jack_env_isolate "$0" "$@"
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1
rate=$2

e2e_setup none
jack_env_start --rate "$rate" --keep-log "$E2E_ARTIFACTS" || e2e_fail "no JACK server"

if ((rate != 44100)); then
  e2e_open --title "$E2E_ALERT" "$app"
  sleep 0.5
  text=$(e2e_window_text "$E2E_WIN" alert)
  # Below the alert's own text, what went wrong (letters only: OCR is close
  # but not exact on small text).
  want="What went wrong: the input device refused the rate of 44100 Hz."
  [[ $(tr -cd '[:alnum:]' <<<"$text") == *"$(tr -cd '[:alnum:]' <<<"$want")"* ]] ||
    e2e_fail "the alert does not read \"$want\" (read: $text)"
  e2e_close "$E2E_WIN" Return 255
  echo "PASS jack_only ($rate Hz): $(e2e_said 'CoreAudio Error InitAudio -[0-9]* line [0-9]*')"
  exit 0
fi

e2e_open "$app"
# The program's input port appears once its stream runs.
for ((i = 0; i < 100; i++)); do
  jack_lsp 2>/dev/null | grep -q '^Fretlume:' && break
  sleep 0.1
done
jack_lsp -c >"$E2E_ARTIFACTS/ports.txt" 2>&1
port=$(grep -m 1 '^Fretlume:' "$E2E_ARTIFACTS/ports.txt") ||
  e2e_fail "the program has no JACK port ($(e2e_said 'CoreAudio Error [A-Za-z]* -[0-9]* line [0-9]*' || echo 'no error line'); see jackd.log)"
jack_env_play_tone 110 "$port" || e2e_fail "cannot play into $port"
# 110 Hz: A2 in tune (needle 50, the note button lit), which silence never
# shows.
mark=$(e2e_trace_lines)
e2e_wait_trace_from "$mark" 50 100 60 || e2e_fail "the trace did not hold 50 with the tone playing"
e2e_wait_shows "$E2E_WIN" A2 note 10 || e2e_fail "the window does not show A2 lit (read: $E2E_TEXT)"

e2e_close "$E2E_WIN" ctrl+w 0
echo "PASS jack_only ($rate Hz)"
