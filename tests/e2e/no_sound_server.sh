#!/usr/bin/env bash
# No sound server to reach: the alert with its exact texts, and pressing
# "Quit" ends the program with status 255; the analysis worker never ran.
#   no_sound_server.sh PROGRAM
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1

e2e_setup none
# A server address where nothing listens, and no daemon may be spawned.
export XDG_RUNTIME_DIR=$E2E_ARTIFACTS/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/nothing-here
printf 'autospawn = no\n' >"$XDG_RUNTIME_DIR/client.conf"
export PULSE_CLIENTCONFIG=$XDG_RUNTIME_DIR/client.conf

e2e_open --title "$E2E_ALERT" "$app"
alert=$E2E_WIN
title=$(xprop -id "$alert" _NET_WM_NAME)
[[ $title == '_NET_WM_NAME(UTF8_STRING) = "Audio Initlization Error"' ]] || e2e_fail "the alert's title is not exact: $title"
sleep 0.5
text=$(e2e_window_text "$alert" alert)
# The button's caption, read on its own: black on white, larger. The strip
# is in pixels, as tall as the button, whatever the height of the text above
# it (the cause below the message takes more lines for a longer address; a
# percentage would grow with it).
button=$(x_ocr_line "$E2E_ARTIFACTS/alert.png" 140x30+8+4)
[[ $(tr -cd '[:alpha:]' <<<"$button" | tr '[:upper:]' '[:lower:]') == quit ]] || e2e_fail "the alert's button does not read Quit (read: $button)"
for words in "An error occured during audio initilization." "Please make sure your default audio input device is set to 44.1 Khz."; do
  # OCR is close but not exact on small text: compare letters only.
  want=$(tr -cd '[:alnum:]' <<<"$words")
  got=$(tr -cd '[:alnum:]' <<<"$text")
  [[ $got == *"$want"* ]] || e2e_fail "the alert does not read \"$words\" (read: $text)"
done
# What went wrong, below the text: nothing listens at the address.
for words in "What went wrong: no sound server answered at" "(No such file or directory)."; do
  [[ $(tr -cd '[:alnum:]' <<<"$text") == *"$(tr -cd '[:alnum:]' <<<"$words")"* ]] || e2e_fail "the alert does not read \"$words\" (read: $text)"
done
# The worker is started only after audio has started.
e2e_has_thread fl-analysis && e2e_fail "an analysis worker is running"
e2e_wait_thread fl-display 10 || e2e_fail "the display thread should keep running under the alert"

e2e_close "$alert" Return 255
echo "PASS no_sound_server"
