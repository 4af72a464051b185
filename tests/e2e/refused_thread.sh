#!/usr/bin/env bash
# The system refuses one of the program's threads (a preloaded shim answers
# EAGAIN as a task limit does), with a tone at the default input:
#   display, sound-client, analysis  one line on standard error naming the
#       thread and the system's reason, the alert saying the tuner cannot
#       start, and exit status 1 once it is dismissed
#   ui-watch   the watch on the UI thread: the line and exit status 1 at
#       once, before any window
#   qt-N   the Nth thread Qt asks for (its bus, its X event queue, its
#       painting pools: which is which changes from one Qt to the next):
#       either the tuner reads (the trace holds 96 and Ctrl+W ends it with
#       status 0), or it says so in a refusal line and ends with status 1, at
#       once or after the alert; within 15 s, and never by a signal
#   audio-watch  the line saying the tuner will not come back by itself
#       after a lost sound server, and the tuner reads
#   refused_thread.sh PROGRAM SHIM CASE
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1
shim=$2
case=$3
program=$(basename "$app")
reason="Resource temporarily unavailable"
# Who asks for the thread, and which of its asks is refused: the program's
# own are the UI watch, the one that starts Qt's bus thread, the display,
# the audio watch and the analysis, in that order.
case $case in
  ui-watch) rule=$program:1 thread=fl-ui-watch ;;
  display) rule=$program:3 thread=fl-display ;;
  sound-client) rule=libpulsecommon:1+ thread=fl-audio ;;
  analysis) rule=$program:5 thread=fl-analysis ;;
  audio-watch) rule=$program:4 thread=fl-audio-watch ;;
  qt-*) rule=libQt6Core:${case#qt-} ;;
  *) e2e_fail "no such case: $case" ;;
esac

x_env_start || e2e_fail "no X server"
pulse_env_start || e2e_fail "no sound server"
# 113 Hz: A2, sharp; the trace holds 96.
pulse_env_feed synth 3600 sine 113 vol 0.1 || e2e_fail "cannot play the tone"
LD_PRELOAD=$shim FL_REFUSE_THREAD=$rule e2e_start_app "$app"

refusal_lines() { grep -c "^$program: the system refused the thread " "$E2E_ARTIFACTS/stderr"; }
wait_line() {  # TEXT SECS
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    grep -qxF "$1" "$E2E_ARTIFACTS/stderr" && return 0
    sleep 0.1
  done
  return 1
}

if [[ $case == audio-watch ]]; then
  line="$program: the system refused the thread $thread ($reason): the tuner reads on, but will not come back by itself after a lost sound server"
  wait_line "$line" 20 || e2e_fail "no line \"$line\" (standard error: $(head -c 500 "$E2E_ARTIFACTS/stderr"))"
  e2e_wait_trace 96 25 60 || e2e_fail "the tuner does not read without its audio watch"
  [[ $(refusal_lines) == 1 ]] || e2e_fail "more than the one refusal said: $(cat "$E2E_ARTIFACTS/stderr")"
  x_wait_window "The Tuner Cannot Start" 1 >/dev/null && e2e_fail "an alert for a thread the tuner can do without"
  echo "PASS refused_thread $case"
  exit 0
fi

if [[ $case == qt-* ]]; then
  refusal="^$program: the system refused the thread .+ \\($reason\\): .*cannot"
  shown() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
  reads() { trace_has_run "$E2E_ARTIFACTS/stdout" 0 96 25; }
  for ((i = 0; i < 150; i++)); do
    kill -0 "$E2E_APP_PID" 2>/dev/null || break
    [[ -n $(shown "The Tuner Cannot Start") ]] && break
    reads && break
    sleep 0.1
  done
  alert=$(shown "The Tuner Cannot Start")
  if [[ -n $alert ]]; then
    grep -Eq "$refusal" "$E2E_ARTIFACTS/stderr" || e2e_fail "the alert without a refusal line: $(cat "$E2E_ARTIFACTS/stderr")"
    e2e_press "$alert" Return
    e2e_wait_exit 20 || e2e_fail "the program did not end after Quit"
    [[ $E2E_STATUS == 1 ]] || e2e_fail "exit status $E2E_STATUS after Quit, expected 1"
    echo "PASS refused_thread $case: the alert"
  elif ! kill -0 "$E2E_APP_PID" 2>/dev/null && e2e_wait_exit 1; then
    [[ $E2E_STATUS == 1 ]] || e2e_fail "exit status $E2E_STATUS, expected 1 (standard error: $(cat "$E2E_ARTIFACTS/stderr"))"
    grep -Eq "$refusal" "$E2E_ARTIFACTS/stderr" || e2e_fail "ended without a refusal line: $(cat "$E2E_ARTIFACTS/stderr")"
    echo "PASS refused_thread $case: said and ended"
  else
    reads || e2e_fail "after 15 s neither reading nor said why (standard error: $(cat "$E2E_ARTIFACTS/stderr"))"
    # The trace comes from the display thread: a UI thread that waits for
    # Qt's refused thread shows only in the close, or in the watch's line
    # a few seconds on, whichever comes first.
    win=$(x_wait_window "$program" 5) || e2e_fail "reading, but no window"
    e2e_press "$win" ctrl+w
    e2e_wait_exit 10 || e2e_fail "the program did not end within 10 s of ctrl+w"
    if [[ $E2E_STATUS == 1 ]] && grep -Eq "$refusal" "$E2E_ARTIFACTS/stderr"; then
      echo "PASS refused_thread $case: said and ended"
    else
      [[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after ctrl+w (standard error: $(cat "$E2E_ARTIFACTS/stderr"))"
      echo "PASS refused_thread $case: reads"
    fi
  fi
  exit 0
fi

line="$program: the system refused the thread $thread ($reason): "
if [[ $case == ui-watch ]]; then
  line+="the tuner cannot start"
  e2e_wait_exit 10 || e2e_fail "the program did not end within 10 s of a refused UI watch"
  x_wait_window "$program" 1 >/dev/null && e2e_fail "a window, though the tuner could not watch it"
else
  line+="the tuner cannot start"
  alert=$(x_wait_window "The Tuner Cannot Start" 30) || e2e_fail "no alert titled \"The Tuner Cannot Start\" (standard error: $(head -c 500 "$E2E_ARTIFACTS/stderr"))"
  sleep 0.5
  text=$(e2e_window_text "$alert" alert)
  # OCR is close but not exact on small text: compare letters only.
  for words in "a thread it needs" "($thread)" "$reason"; do
    want=$(tr -cd '[:alnum:]' <<<"$words")
    [[ $(tr -cd '[:alnum:]' <<<"$text") == *"$want"* ]] || e2e_fail "the alert does not read \"$words\" (read: $text)"
  done
  e2e_press "$alert" Return
  e2e_wait_exit 20 || e2e_fail "the program did not end after Quit"
fi
grep -qxF "$line" "$E2E_ARTIFACTS/stderr" || e2e_fail "no line \"$line\" (standard error: $(cat "$E2E_ARTIFACTS/stderr"))"
[[ $(refusal_lines) == 1 ]] || e2e_fail "more than the one refusal said: $(cat "$E2E_ARTIFACTS/stderr")"
[[ $E2E_STATUS == 1 ]] || e2e_fail "exit status $E2E_STATUS, expected 1"
echo "PASS refused_thread $case"
