#!/usr/bin/env bash
# The private PipeWire of the tests comes up whole when its session manager
# is slow to start, as on a loaded machine: pipewire-pulse answers before
# WirePlumber has made the defaults, and refuses to set one until then. A
# wireplumber that waits two seconds before it starts stands in for the load.
#   pulse_env_late_manager_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
for tool in pipewire pipewire-pulse wireplumber pactl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
# shellcheck source=scripts/e2e/pulse-env.sh
source "$here/scripts/e2e/pulse-env.sh"
late=$(mktemp -d)
cleanup_push rm -rf "$late"
printf '#!/bin/sh\nsleep 2\nexec %s "$@"\n' "$(command -v wireplumber)" >"$late/wireplumber"
chmod +x "$late/wireplumber"
PATH=$late:$PATH

pulse_env_start --server pipewire --rate 44100 --channels 2
sink=$(pactl get-default-sink)
source=$(pactl get-default-source)
if [[ $sink != "$PULSE_ENV_SINK" || $source != "$PULSE_ENV_SINK.monitor" ]]; then
  echo "FAIL: the defaults are '$sink' and '$source', not $PULSE_ENV_SINK and its monitor"
  exit 1
fi
echo "PASS: with the session manager two seconds late, the defaults are the test sink and its monitor"
