#!/usr/bin/env bash
# On a desktop's sound server, with its graph at a given rate: a tone reads
# right; then the user picks another default input in the sound settings,
# first a source that is not a monitor, then a sink's monitor, and each
# time the tuner's stream is moved there at once and the trace follows the
# new tone, with the program left running.
#   follow_default.sh PROGRAM SERVER RATE    (SERVER: pulseaudio or pipewire)
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1
server=$2
rate=$3

e2e_setup "$server" --rate "$rate" --tone 84.79
e2e_open "$app"
e2e_wait_trace 91 50 120 || e2e_fail "the trace never held 91 on $server at $rate Hz"

# A second sink plays A2 exactly (target 50), heard through a remapped
# source on its monitor.
pulse_env_add_sink fretlume_other || e2e_fail "cannot add the second sink and source"
PULSE_ENV_FEED_SINK=fretlume_other pulse_env_feed synth 3600 sine 110 vol 0.1 || e2e_fail "cannot play the second tone"

# e2e_switch_to SOURCE VALUE: makes SOURCE the default input; within 2 s the
# server has the program's stream on it and the trace shows VALUE, and then
# the trace holds VALUE.
e2e_switch_to() {
  local source=$1 value=$2 mark start elapsed
  # Sets elapsed: the milliseconds since the switch began.
  since_start() { elapsed=$((($(date +%s%N) - start) / 1000000)); }
  mark=$(e2e_trace_lines)
  start=$(date +%s%N)
  pulse_env_set_default_source "$source" || e2e_fail "the server did not take $source as default"
  local index
  index=$(pactl list short sources | awk -v s="$source" '$2 == s { print $1 }')
  while :; do
    if pactl list short source-outputs | awk -v i="$index" '$2 == i { found = 1 } END { exit !found }'; then
      break
    fi
    since_start
    ((elapsed < 2000)) || e2e_fail "the stream was not moved to $source within 2 s"
    sleep 0.05
  done
  since_start
  echo "stream on $source after $elapsed ms" >>"$E2E_ARTIFACTS/switches.txt"
  # The trace is written line by line as it happens, so its first line with
  # the new value is timed: a store in progress plus one whole store of the
  # new input, about 1.5 s.
  while ! tail -n +"$((mark + 1))" "$E2E_ARTIFACTS/stdout" | grep -qx "slider value = $value"; do
    since_start
    ((elapsed < 2000)) || e2e_fail "the trace did not show $value within 2 s of the switch to $source"
    sleep 0.02
  done
  since_start
  echo "trace showed $value from $source after $elapsed ms" >>"$E2E_ARTIFACTS/switches.txt"
  e2e_wait_trace_from "$mark" "$value" 50 60 || e2e_fail "the trace did not follow the default input to $source"
  since_start
  echo "trace held $value from $source after $elapsed ms" >>"$E2E_ARTIFACTS/switches.txt"
}

e2e_switch_to fretlume_other_in 50
e2e_switch_to "$PULSE_ENV_SINK.monitor" 91
# The program kept one recording stream throughout.
outputs=$(pactl list source-outputs | grep -cF 'application.name = "Fretlume"')
((outputs == 1)) || e2e_fail "$outputs recording streams of the program, expected 1"

e2e_close "$E2E_WIN" ctrl+w 0
e2e_trace_only
echo "PASS follow_default ($server, $rate Hz): $(tr '\n' ';' <"$E2E_ARTIFACTS/switches.txt")"
