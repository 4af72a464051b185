#!/usr/bin/env bash
# Standard output never stops the tuner. With standard output on a reader of
# the kind MODE names, the window follows a tone change (its lights and its
# note, not the trace) and Ctrl+W ends the program with 0 at once.
#   stdout.sh MODE PROGRAM
# MODE:
#   unread-pipe    a pipe nobody reads, kept until it is full
#   paused-pty     a pseudo-terminal paused with XOFF after its first lines
#   gone-pipe      a pipe whose reader leaves after 3 lines (`| head -n 3`): the program
#                  lives on and writes no more
#   gone-socket    the same with a stream socket whose peer closes
#   closed-stdout  standard output closed at start: it is /dev/null, not the X connection
#   closed-stderr  standard error closed at start: the trace stays whole
#   journal-env    a stream socket standing in for the journal, named by JOURNAL_STREAM:
#                  no trace byte arrives
#   journal-peer   the same stand-in bound at /run/systemd/journal/stdout in a private
#                  mount namespace, without JOURNAL_STREAM: no trace byte arrives
#   read-pipe      a pipe that is read: every tick writes its line (the display
#                  thread's sleeps and writes counted with strace)
mode=$1
app=$2

# The journal's folder exists only in a mount namespace of the test's own, on
# a tmpfs of its own: the real journal is never touched.
if [[ $mode == journal-peer && -z ${E2E_PRIVATE_MOUNTS:-} ]]; then
  unshare --mount --propagation private true ||
    { echo "FAIL: cannot make a private mount namespace (unshare --mount needs root)" >&2; exit 1; }
  exec unshare --mount --propagation private env E2E_PRIVATE_MOUNTS=1 bash "$0" "$@"
fi

# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
holder=$(dirname "$0")/stdout_holder.py
reader=$E2E_ARTIFACTS/reader

if [[ $mode == journal-peer ]]; then
  [[ -n ${E2E_PRIVATE_MOUNTS:-} ]] || e2e_fail "not in a private mount namespace"
  if [[ -d /run/systemd ]]; then
    mount -t tmpfs -o mode=0755 fretlume-test /run/systemd || e2e_fail "cannot mount a tmpfs on /run/systemd"
  else
    mount -t tmpfs -o mode=0755 fretlume-test /run || e2e_fail "cannot mount a tmpfs on /run"
  fi
  mkdir -p /run/systemd/journal
fi

# wait_for SECS COMMAND...: polls COMMAND until it succeeds.
wait_for() {
  local secs=$1 start=$SECONDS
  shift
  until "$@"; do
    ((SECONDS - start < secs)) || return 1
    kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program ended while waiting for: $*"
    sleep 0.2
  done
}

# The unread pipe is full when less than one trace line of room is left.
pipe_full() {
  local last
  last=$(tail -n 1 "$reader")
  [[ $last =~ ^queued\ ([0-9]+)\ capacity\ ([0-9]+)$ ]] && ((BASH_REMATCH[1] > BASH_REMATCH[2] - 24))
}

display_tid() {
  local t
  for t in /proc/"$E2E_APP_PID"/task/*; do
    [[ $(cat "$t/comm" 2>/dev/null) == fl-display ]] && { basename "$t"; return 0; }
  done
  return 1
}

# trace_display_thread SECS LOG CALLS: the display thread's CALLS over SECS
# seconds, as strace writes them, in LOG.
trace_display_thread() {
  local tid tracer
  tid=$(display_tid) || e2e_fail "no display thread"
  strace -qq -p "$tid" -e trace="$3" -o "$2" &
  tracer=$!
  sleep "$1"
  kill -INT "$tracer" 2>/dev/null
  wait "$tracer"
}

# Once the reader has left, the display thread goes on ticking but writes
# nothing more to standard output. (Its other writes are the UI queue's
# wake-ups of the UI thread, through Qt's event descriptor, when a reading
# changes.)
check_ticks_write_nothing() {
  local log=$E2E_ARTIFACTS/display-thread.strace sleeps writes
  trace_display_thread 2 "$log" clock_nanosleep,nanosleep,write,sendto,sendmsg
  sleeps=$(grep -cE '^(clock_)?nanosleep\(.*\) += 0$' "$log")
  writes=$(grep -cE '^(write|sendto|sendmsg)\(1,' "$log")
  echo "display thread over 2 s after the reader left: $sleeps sleeps, $writes writes"
  ((sleeps > 10)) || e2e_fail "strace saw only $sleeps ticks of the display thread (see $log)"
  ((writes == 0)) || e2e_fail "$writes writes after the reader left (see $log)"
}

# Every tick is one sleep and one trace line: over a few seconds of the
# display thread, each sleep is followed by a whole line written.
check_every_tick_writes() {
  local log=$E2E_ARTIFACTS/display-thread.strace sleeps writes
  trace_display_thread 4 "$log" clock_nanosleep,nanosleep,write
  sleeps=$(grep -cE '^(clock_)?nanosleep\(.*\) += 0$' "$log")
  writes=$(grep -cE '^write\([0-9]+, "slider value = -?[0-9]+\\n", ([0-9]+)\) += \1$' "$log")
  echo "display thread over 4 s: $sleeps sleeps, $writes trace lines written"
  ((sleeps > 20)) || e2e_fail "strace saw only $sleeps ticks of the display thread (see $log)"
  ((writes >= sleeps - 1 && writes <= sleeps + 1)) ||
    e2e_fail "$sleeps ticks but $writes trace lines written whole (see $log)"
  # A write still under way when strace lets go of the thread ends its line
  # with "<detached ...>": not finished, so neither failed nor counted above
  # (the bound allows one). On a loaded machine a write is often caught so.
  if grep -E '^write\([0-9]+, "slider' "$log" | grep -v '<detached \.\.\.>$' | grep -qvE '\) += [0-9]+$'; then
    e2e_fail "a trace write failed: $(grep -E '^write\([0-9]+, "slider' "$log" | grep -v '<detached \.\.\.>$' |
      grep -vE '\) += [0-9]+$' | head -n 1)"
  fi
}

# 84.79 Hz: E2 sharp. 110 Hz: A2 in tune.
e2e_setup pulseaudio --tone 84.79
case $mode in
  closed-stdout)
    "$app" >&- 2>"$E2E_ARTIFACTS/stderr" &
    e2e_app_started $!
    ;;
  closed-stderr)
    "$app" >"$E2E_ARTIFACTS/stdout" 2>&- &
    e2e_app_started $!
    ;;
  *) e2e_start_app python3 "$holder" "$mode" "$reader" -- "$app" ;;
esac
name=$(basename "$app")
win=$(x_wait_window "$name" 60) || e2e_fail "no $name window"
e2e_wait_thread fl-display 10 || e2e_fail "the display thread is not running"

e2e_wait_shows "$win" E2 sharp 60 || e2e_fail "the window never showed E2 sharp"

case $mode in
  unread-pipe)
    wait_for 60 pipe_full || e2e_fail "the pipe never filled: $(tail -n 1 "$reader")"
    # Ticks go on against the full pipe for a while before the tone changes.
    sleep 1
    ;;
  paused-pty)
    wait_for 30 test -s "$reader.state" || e2e_fail "the terminal was never paused"
    grep -q 'slider value = ' "$reader" || e2e_fail "no trace reached the terminal before the pause"
    ;;
  gone-pipe | gone-socket)
    wait_for 30 test -s "$reader.state" || e2e_fail "the reader never left"
    [[ $(grep -c '^slider value = ' "$reader") -ge 3 ]] || e2e_fail "the reader did not get its 3 lines"
    sleep 0.5  # the next ticks find the reader gone
    check_ticks_write_nothing
    ;;
  closed-stdout | closed-stderr)
    fd=1
    [[ $mode == closed-stderr ]] && fd=2
    target=$(readlink /proc/"$E2E_APP_PID"/fd/$fd)
    [[ $target == /dev/null ]] || e2e_fail "descriptor $fd is $target, not /dev/null"
    ;;
  read-pipe) check_every_tick_writes ;;
esac

e2e_play 110
e2e_wait_shows "$win" A2 note 60 || e2e_fail "the window never followed the tone to A2 in tune"

e2e_close "$win" ctrl+w 0 10

case $mode in
  unread-pipe) pipe_full || e2e_fail "the pipe did not stay full: $(tail -n 1 "$reader")" ;;
  journal-env | journal-peer)
    [[ ! -s $reader ]] || e2e_fail "$(wc -c <"$reader") bytes reached the journal stand-in: $(head -c 80 "$reader")"
    ;;
  closed-stderr)
    grep -q '^slider value = ' "$E2E_ARTIFACTS/stdout" || e2e_fail "no trace was written"
    [[ -z $(e2e_trace_malformed) ]] || e2e_fail "the trace is not whole: $(e2e_trace_malformed | head -n 3)"
    ;;
  read-pipe)
    sleep 0.5  # the holder writes what it read; it ends on its own
    [[ $(tail -c 1 "$reader") == "" ]] || e2e_fail "the trace ends in the middle of a line"
    if grep -qvE '^slider value = -?[0-9]+$' "$reader"; then
      e2e_fail "the trace has other lines: $(grep -vE '^slider value = -?[0-9]+$' "$reader" | head -n 3)"
    fi
    ;;
esac
echo "PASS stdout ($mode)"
