#!/usr/bin/env bash
# Which channel of the input is heard: the first, whatever the default input
# was at start. A two-input interface is played by a stereo sink whose first
# channel carries 84.79 Hz (needle 91) and whose second carries 110 Hz
# (needle 50) three times as loud, so a mix of the two reads 50.
#   1. The recipe for an instrument on the second input in
#      docs/sound-servers-and-inputs.md (a one-channel remapped source on
#      it, made the default input) makes the tuner hear the second input: 50.
#   2. Started on that one-channel default, the tuner follows the user to the
#      two-channel input and hears its first channel, 91, not the mix.
#   input_channel.sh PROGRAM SERVER    (SERVER: pulseaudio or pipewire)
# shellcheck source=scripts/e2e/lib.sh
source "$(dirname "$0")/../../scripts/e2e/lib.sh"
app=$1
server=$2

e2e_setup "$server"
PULSE_ENV_FEED_CHANNELS=2 pulse_env_feed synth 3600 sine 84.79 sine 110 remix 1v0.1 2v0.3 ||
  e2e_fail "cannot play the two inputs"

# The recipe, as docs/sound-servers-and-inputs.md gives it, with the sink's
# monitor as the input.
pactl load-module module-remap-source source_name=guitar master="$PULSE_ENV_SINK.monitor" channels=1 \
  master_channel_map=front-right channel_map=mono remix=no >/dev/null || e2e_fail "$server refused the remapped source"
pulse_env_set_default_source guitar || e2e_fail "the server did not take the remapped source as default"

e2e_open "$app"
e2e_wait_trace 50 50 120 || e2e_fail "the recipe did not make the tuner hear the second input (110 Hz, 50)"

mark=$(e2e_trace_lines)
pulse_env_set_default_source "$PULSE_ENV_SINK.monitor" || e2e_fail "the server did not take the monitor as default"
e2e_wait_trace_from "$mark" 91 50 60 ||
  e2e_fail "moved from a one-channel to a two-channel input, the tuner did not hear its first channel (84.79 Hz, 91)"

e2e_close "$E2E_WIN" ctrl+w 0
e2e_trace_only
echo "PASS input_channel ($server)"
