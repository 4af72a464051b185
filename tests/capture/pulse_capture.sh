#!/usr/bin/env bash
# Runs the live capture test against a private sound server whose default
# source plays a 441 Hz tone.
#   pulse_capture.sh PROGRAM SERVER SINK_RATE SOURCE_CHANNELS
#   (SERVER: pulseaudio or pipewire)
set -euo pipefail
program=$1
server=$2
rate=$3
channels=$4
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/e2e/pulse-env.sh
source "$here/../../scripts/e2e/pulse-env.sh"

# Sanitizer builds: known faults of the audio libraries themselves are
# suppressed; matching them needs whole allocation stacks, and libpulse keeps
# no frame pointers.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/pulse.lsan.supp"
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$here/pulse.tsan.supp"

# 441 Hz is exactly 100 samples per period at 44100 Hz.
tone_hz=441
pulse_env_start --server "$server" --rate "$rate" --channels "$channels"
pulse_env_feed synth 3600 sine "$tone_hz" gain -6
FRETLUME_TEST_TONE_HZ=$tone_hz FRETLUME_TEST_SOURCE_CHANNELS=$channels "$program"
