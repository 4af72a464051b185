#!/usr/bin/env bash
# The store button opens the configured address through the desktop's opener
# (xdg-open), with no shell in between; with no opener, nothing is printed
# and the program goes on. The note button has the focus at start; Tab
# reaches the store button, and space presses it.
#   store_button.sh PROGRAM EXPECTED_URL
source "$(dirname "$0")/lib.sh"
app=$1
url=$2

x_env_start || e2e_fail "no X server"
pulse_env_start || e2e_fail "no sound server"
pulse_env_feed synth 3600 sine 110 vol 0.1 || e2e_fail "cannot play the tone"

# A stand-in opener that records its arguments.
bin=$E2E_ARTIFACTS/bin
mkdir -p "$bin"
cat >"$bin/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$@" >>"$E2E_ARTIFACTS/opened"
OPENER
chmod +x "$bin/xdg-open"

# Qt finds the opener on PATH; no desktop session is named, so it uses xdg-open.
PATH="$bin:$PATH" e2e_start_app env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION "$app"
win=$(x_wait_window Fretlume 60) || e2e_fail "no Fretlume window"
# The store button is the window's only focusable control.
e2e_press "$win" Tab space
for i in $(seq 1 100); do
  [[ -s $E2E_ARTIFACTS/opened ]] && break
  sleep 0.1
done
[[ -s $E2E_ARTIFACTS/opened ]] || e2e_fail "the opener was not called"
[[ $(cat "$E2E_ARTIFACTS/opened") == "$url" ]] || e2e_fail "opened \"$(cat "$E2E_ARTIFACTS/opened")\", expected \"$url\""
kill -KILL "$E2E_APP_PID"; wait "$E2E_APP_PID" 2>/dev/null; E2E_APP_PID=

# No opener at all: PATH without xdg-open.
mkdir -p "$E2E_ARTIFACTS/nobin"
for tool in env; do ln -sf "$(command -v $tool)" "$E2E_ARTIFACTS/nobin/$tool"; done
PATH="$E2E_ARTIFACTS/nobin" e2e_start_app env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION "$app"
win=$(x_wait_window Fretlume 60) || e2e_fail "no Fretlume window"
e2e_wait_trace 50 10 60 || e2e_fail "no trace before the press"
e2e_press "$win" Tab space
mark=$(e2e_trace_lines)
e2e_wait_trace_from "$mark" 50 400 120 || e2e_fail "the program did not go on after the press"
[[ -z $(e2e_trace_malformed) ]] || e2e_fail "something was printed: $(e2e_trace_malformed | head -n 3)"
[[ ! -s $E2E_ARTIFACTS/stderr ]] || e2e_fail "something was printed on standard error: $(head -n 3 "$E2E_ARTIFACTS/stderr")"
echo "PASS store_button"
