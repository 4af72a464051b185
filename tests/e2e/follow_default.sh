#!/usr/bin/env bash
# On a desktop's sound server, with its graph at a given rate: a tone reads
# right; then the user picks another default input in the sound settings,
# first a source that is not a monitor, then a sink's monitor, and each
# time the tuner's stream is moved there at once and the trace follows the
# new tone, with the program left running.
#   follow_default.sh PROGRAM SERVER RATE    (SERVER: pulseaudio or pipewire)
source "$(dirname "$0")/lib.sh"
app=$1
server=$2
rate=$3

x_env_start || e2e_fail "no X server"
pulse_env_start --server "$server" --rate "$rate" || e2e_fail "no $server server"
# 84.79 Hz: needle target 91, E2 sharp (see tone_trace.sh).
pulse_env_feed synth 3600 sine 84.79 vol 0.1 || e2e_fail "cannot play the first tone"
e2e_start_app "$app"
win=$(x_wait_window Fretlume 60) || e2e_fail "no Fretlume window"
e2e_wait_trace 91 50 120 || e2e_fail "the trace never held 91 on $server at $rate Hz"

# A second sink plays A2 exactly (target 50), heard through a remapped
# source on its monitor.
pulse_env_add_sink fretlume_other || e2e_fail "cannot add the second sink and source"
PULSE_ENV_FEED_SINK=fretlume_other pulse_env_feed synth 3600 sine 110 vol 0.1 || e2e_fail "cannot play the second tone"

# e2e_switch_to SOURCE VALUE: makes SOURCE the default input; within 2 s the
# server has the program's stream on it, and then the trace holds VALUE.
e2e_switch_to() {
  local source=$1 value=$2 mark start elapsed
  mark=$(e2e_trace_lines)
  start=$(date +%s%N)
  pulse_env_set_default_source "$source" || e2e_fail "the server did not take $source as default"
  local index
  index=$(pactl list short sources | awk -v s="$source" '$2 == s { print $1 }')
  while :; do
    if pactl list short source-outputs | awk -v i="$index" '$2 == i { found = 1 } END { exit !found }'; then
      break
    fi
    elapsed=$((($(date +%s%N) - start) / 1000000))
    ((elapsed < 2000)) || e2e_fail "the stream was not moved to $source within 2 s"
    sleep 0.05
  done
  elapsed=$((($(date +%s%N) - start) / 1000000))
  echo "stream on $source after $elapsed ms" >>"$E2E_ARTIFACTS/switches.txt"
  e2e_wait_trace_from "$mark" "$value" 50 60 || e2e_fail "the trace did not follow the default input to $source"
  elapsed=$((($(date +%s%N) - start) / 1000000))
  echo "trace held $value from $source after $elapsed ms" >>"$E2E_ARTIFACTS/switches.txt"
}

e2e_switch_to fretlume_other_in 50
e2e_switch_to "$PULSE_ENV_SINK.monitor" 91
# The program kept one recording stream throughout.
outputs=$(pactl list source-outputs | grep -cF 'application.name = "Fretlume"')
((outputs == 1)) || e2e_fail "$outputs recording streams of the program, expected 1"

e2e_press "$win" ctrl+w
e2e_wait_exit 20 || e2e_fail "the program did not end after Ctrl+W"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after Ctrl+W, expected 0"
[[ -z $(e2e_trace_malformed) ]] || e2e_fail "standard output has lines other than the trace: $(e2e_trace_malformed | head -n 3)"
echo "PASS follow_default ($server, $rate Hz): $(tr '\n' ';' <"$E2E_ARTIFACTS/switches.txt")"
