#!/usr/bin/env bash
# The system refuses one of the program's threads (a preloaded shim answers
# EAGAIN as a task limit does), with a tone at the default input:
#   display, sound-client, analysis  one line on standard error naming the
#       thread and the system's reason, the alert saying the tuner cannot
#       start, and exit status 1 once it is dismissed
#   paint-pool, bus   a thread of Qt's painting pool or Qt's D-Bus thread:
#       the line and exit status 1 at once, before any window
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
# own are the one that starts Qt's bus thread, the display, the audio watch
# and the analysis, in that order.
case $case in
  display) rule=$program:2 thread=fl-display ;;
  sound-client) rule=libpulsecommon:1+ thread=fl-audio ;;
  analysis) rule=$program:4 thread=fl-analysis ;;
  audio-watch) rule=$program:3 thread=fl-audio-watch ;;
  paint-pool) rule=libQt6Core:2 thread="Thread (pooled)" ;;
  # Qt's own, in order: the X event queue, the two painting threads, the bus.
  bus) rule=libQt6Core:4 thread=QDBusConnection ;;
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

line="$program: the system refused the thread $thread ($reason): "
if [[ $case == paint-pool || $case == bus ]]; then
  if [[ $case == bus ]]; then
    line+="Qt cannot reach the desktop's bus, and the tuner cannot start"
  else
    line+="Qt cannot draw the window, and the tuner cannot start"
  fi
  e2e_wait_exit 10 || e2e_fail "the program did not end within 10 s of a refused thread of Qt's"
  x_wait_window "$program" 1 >/dev/null && e2e_fail "a window, though Qt could not have its thread"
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
