#!/usr/bin/env bash
# The program started as desktops, terminals and sandboxes start it, with a
# tone at the default input (113 Hz, A2 sharp: the trace holds 96). In each
# environment, within the bound, it either reads (the trace moves off 50),
# or says why it cannot in one line on standard error and ends with status
# 1, or shows an alert that says what went wrong below its text; never an
# exit by a signal, and never an "ALSA lib" line on standard error.
#   start_environments.sh PROGRAM CASE sanitizer=[FLAVOUR]
# CASE is one row of the table below: how the program is started, and what
# it must do there:
#   reads        the trace moves off 50
#   said:TEXT    the one line "PROGRAM: TEXT..." on standard error, status 1
#   audio:TEXT   the audio alert, TEXT below its own, status 255 after Quit
#   memory       memory refused: the line, and the alert that says so, or
#                (where no window can be made) the line alone; status 1
#   reads|memory either of the two: how much an address-space limit leaves
#                depends on the size of the libraries of the release
# Skipped (77) where the case cannot be tried: an address-space limit under
# a sanitizer, whose runtime reserves terabytes at start.
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1
case=$2
sanitizer=${3#sanitizer=}
program=$(basename "$app")
# Generous: the issue's 8 s, with room for a loaded machine and the
# sanitizers' slower start.
bound=15
[[ -z $sanitizer ]] || bound=40

run=("$app")
environment=()
# The limits are set by a shell that then becomes the program: its "$0" is
# expanded there, not here.
# shellcheck disable=SC2016
case $case in
  # Those that read.
  plain) expect=reads ;;
  no-runtime-dir) expect=reads environment=(-u XDG_RUNTIME_DIR) ;;
  home-unset) expect=reads environment=(-u HOME) ;;
  home-unwritable) expect=reads environment=(HOME=/proc) ;;
  unknown-locale) expect=reads environment=(LC_ALL=xx_YY.UTF-8 LANG=xx_YY.UTF-8 LANGUAGE=xx) ;;
  unknown-argument) expect=reads run=("$app" --no-such-option) ;;
  offscreen) expect=reads run=("$app" -platform offscreen) ;;
  stdin-closed) expect=reads run=(sh -c 'exec "$0" <&-' "$app") ;;
  idle-priority) expect=reads run=(nice -n 19 chrt --idle 0 "$app") ;;
  wayland) expect=reads environment=(-u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=fretlume-wayland) ;;
  files-soft-limit) expect=reads run=(sh -c 'ulimit -Sn 8 && exec "$0"' "$app") ;;
  address-limit) expect='reads|memory' run=(sh -c 'ulimit -v 200000 && exec "$0"' "$app") ;;
  # Those that cannot.
  no-display)
    expect="said:no display to open the window on: DISPLAY and WAYLAND_DISPLAY are unset; start the tuner from a desktop session"
    environment=(-u DISPLAY -u WAYLAND_DISPLAY) ;;
  display-unanswered) ;;  # below: a display number nothing serves
  wayland-no-compositor)
    expect="said:no display to open the window on: no Wayland compositor answers at fretlume-nothing; start the tuner from a desktop session"
    environment=(QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=fretlume-nothing) ;;
  files-hard-limit)
    expect="said:the system allows only 8 open files, and the tuner needs"
    run=(sh -c 'ulimit -n 8 && exec "$0"' "$app") ;;
  no-sound-server)
    expect="audio:What went wrong: no sound server answered at unix:/nonexistent (No such file or directory)."
    environment=(PULSE_SERVER=unix:/nonexistent) ;;
  no-input-device) expect="audio:What went wrong: the sound server at" ;;  # below: a server with no source
  address-limit-low) expect=memory run=(sh -c 'ulimit -v 150000 && exec "$0"' "$app") ;;
  *) e2e_fail "no such case: $case" ;;
esac
if [[ $case == address-limit* && -n $sanitizer ]]; then
  echo "SKIP start_environments $case: no address-space limit under the $sanitizer sanitizer"
  exit 77
fi

x_env_start || e2e_fail "no X server"
if [[ $case == no-input-device ]]; then
  pulse_env_start --no-source || e2e_fail "no sound server"
else
  pulse_env_start || e2e_fail "no sound server"
  e2e_play 113
fi
if [[ $case == display-unanswered ]]; then
  # A display nothing answers at: the first from Xvfb's plus 50 with no
  # socket and no server answering (another X server of the machine, or of
  # a chroot beside it, may hold one of them).
  unanswered=
  for ((n = ${DISPLAY#:} + 50; n < ${DISPLAY#:} + 150; n++)); do
    if [[ ! -e /tmp/.X11-unix/X$n ]] && ! xdpyinfo -display ":$n" >/dev/null 2>&1; then
      unanswered=":$n"
      break
    fi
  done
  [[ -n $unanswered ]] || e2e_fail "no display number near $DISPLAY is free"
  expect="said:no display to open the window on: the display $unanswered does not answer; start the tuner from a desktop session"
  environment=(DISPLAY="$unanswered")
fi
if [[ $case == wayland ]]; then
  # A real compositor, headless, on a socket in the test's runtime folder.
  command -v weston >/dev/null || e2e_fail "weston is not installed"
  weston --backend=headless-backend.so --socket=fretlume-wayland --idle-time=0 >"$E2E_ARTIFACTS/weston.log" 2>&1 &
  weston_pid=$!
  cleanup_push cleanup_end "$weston_pid"
  for ((i = 0; i < 100; i++)); do
    [[ -S $XDG_RUNTIME_DIR/fretlume-wayland ]] && break
    kill -0 "$weston_pid" 2>/dev/null || e2e_fail "weston did not start: $(cat "$E2E_ARTIFACTS/weston.log")"
    sleep 0.1
  done
  [[ -S $XDG_RUNTIME_DIR/fretlume-wayland ]] || e2e_fail "weston made no socket"
fi

e2e_start_app env "${environment[@]}" "${run[@]}"
started=$SECONDS

reads() {
  tr -d '\0' <"$E2E_ARTIFACTS/stdout" | grep -E '^slider value = -?[0-9]+$' | grep -qvx 'slider value = 50'
}
shown() { [[ -n ${DISPLAY:-} ]] && xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
ours() { grep -c "^$program: " "$E2E_ARTIFACTS/stderr"; }

# Whichever comes first: a reading, an end, an alert.
outcome=
while ((SECONDS - started < bound)); do
  if ! kill -0 "$E2E_APP_PID" 2>/dev/null; then outcome=ended; break; fi
  if reads; then outcome=reads; break; fi
  alert=$(shown "$E2E_ALERT")
  [[ -n $alert ]] && { outcome=audio; break; }
  alert=$(shown "The Tuner Cannot Start")
  [[ -n $alert ]] && { outcome=memory; break; }
  sleep 0.2
done
[[ -n $outcome ]] || e2e_fail "after $bound s neither reading nor ended nor an alert (standard error: $(head -c 600 "$E2E_ARTIFACTS/stderr"))"

case $outcome in
  reads)
    [[ "|$expect|" == *"|reads|"* ]] || e2e_fail "it reads, but was to: $expect"
    e2e_stop_app 5 ;;
  ended)
    e2e_wait_exit 5
    ((E2E_STATUS < 128)) || e2e_fail "ended by signal $((E2E_STATUS - 128)) (standard error: $(head -c 600 "$E2E_ARTIFACTS/stderr"))"
    [[ $E2E_STATUS == 1 ]] || e2e_fail "ended with status $E2E_STATUS, expected 1 (standard error: $(head -c 600 "$E2E_ARTIFACTS/stderr"))"
    [[ $(ours) == 1 ]] || e2e_fail "not one line of its own on standard error: $(cat "$E2E_ARTIFACTS/stderr")"
    if [[ $expect == said:* ]]; then
      grep -qF "$program: ${expect#said:}" "$E2E_ARTIFACTS/stderr" ||
        e2e_fail "no line \"$program: ${expect#said:}\" (standard error: $(cat "$E2E_ARTIFACTS/stderr"))"
    elif [[ "|$expect|" == *"|memory|"* ]]; then
      grep -q "^$program: the system refused the memory for " "$E2E_ARTIFACTS/stderr" ||
        e2e_fail "ended without saying which memory was refused: $(cat "$E2E_ARTIFACTS/stderr")"
    else
      e2e_fail "ended, but was to: $expect (standard error: $(cat "$E2E_ARTIFACTS/stderr"))"
    fi ;;
  audio | memory)
    if [[ $outcome == audio ]]; then
      [[ $expect == audio:* ]] || e2e_fail "the audio alert, but was to: $expect"
      words=("An error occured during audio initilization." "${expect#audio:}")
      [[ $case != no-input-device ]] || words+=("has no input device.")
      status=255
    else
      [[ "|$expect|" == *"|memory|"* ]] || e2e_fail "the memory alert, but was to: $expect"
      words=("The system refused $program the memory it needs" "The system's limit on memory may be too low.")
      status=1
      grep -q "^$program: the system refused the memory for " "$E2E_ARTIFACTS/stderr" ||
        e2e_fail "the alert without the line: $(cat "$E2E_ARTIFACTS/stderr")"
    fi
    sleep 0.5
    text=$(e2e_window_text "$alert" alert)
    # OCR is close but not exact on small text: compare letters only.
    for want in "${words[@]}"; do
      [[ $(tr -cd '[:alnum:]' <<<"$text") == *"$(tr -cd '[:alnum:]' <<<"$want")"* ]] ||
        e2e_fail "the alert does not read \"$want\" (read: $text)"
    done
    e2e_close "$alert" Return "$status" ;;
esac
if grep -q 'ALSA lib' "$E2E_ARTIFACTS/stderr"; then
  e2e_fail "ALSA's library spoke on standard error: $(grep -m 3 'ALSA lib' "$E2E_ARTIFACTS/stderr")"
fi
echo "PASS start_environments $case: $outcome after $((SECONDS - started)) s"
