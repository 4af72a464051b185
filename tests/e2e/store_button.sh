#!/usr/bin/env bash
# The store button opens the configured address through the desktop's opener
# (xdg-open), with no shell in between; with no opener, nothing is printed
# and the program goes on. The note button has the focus at start; Tab
# reaches the store button, and space presses it.
#   store_button.sh PROGRAM EXPECTED_URL
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1
url=$2

e2e_setup pulseaudio --tone 110

# A stand-in opener that records its arguments.
bin=$E2E_ARTIFACTS/bin
mkdir -p "$bin"
cat >"$bin/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$@" >>"$E2E_ARTIFACTS/opened"
OPENER
chmod +x "$bin/xdg-open"

# Qt finds the opener on PATH; no desktop session is named, so it uses xdg-open.
desktop=(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION)
e2e_open --title Fretlume "${desktop[@]}" PATH="$bin:$PATH" "$app"
# The store button is the window's only focusable control.
e2e_press "$E2E_WIN" Tab space
for ((i = 0; i < 100; i++)); do
  [[ -s $E2E_ARTIFACTS/opened ]] && break
  sleep 0.1
done
[[ -s $E2E_ARTIFACTS/opened ]] || e2e_fail "the opener was not called"
[[ $(cat "$E2E_ARTIFACTS/opened") == "$url" ]] || e2e_fail "opened \"$(cat "$E2E_ARTIFACTS/opened")\", expected \"$url\""
e2e_kill_app

# No opener at all: PATH without xdg-open, nor anything else.
mkdir -p "$E2E_ARTIFACTS/nobin"
e2e_open --title Fretlume "${desktop[@]}" PATH="$E2E_ARTIFACTS/nobin" "$app"
e2e_wait_trace 50 10 60 || e2e_fail "no trace before the press"
e2e_press "$E2E_WIN" Tab space
mark=$(e2e_trace_lines)
e2e_wait_trace_from "$mark" 50 400 120 || e2e_fail "the program did not go on after the press"
[[ -z $(e2e_trace_malformed) ]] || e2e_fail "something was printed: $(e2e_trace_malformed | head -n 3)"
[[ ! -s $E2E_ARTIFACTS/stderr ]] || e2e_fail "something was printed on standard error: $(head -n 3 "$E2E_ARTIFACTS/stderr")"
echo "PASS store_button"
