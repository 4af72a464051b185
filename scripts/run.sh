#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts Fretlume.
#   scripts/run.sh [--classic] [program arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=Fretlume
if [[ "${1:-}" == "--classic" ]]; then
  program=FretlumeClassic
  shift
fi
"$here/scripts/setup.sh"
mkdir -p "$here/build"
"$here/scripts/build.sh" "$here/build/release" -DCMAKE_BUILD_TYPE=Release -DFRETLUME_BUILD_TESTS=OFF -DFRETLUME_BUILD_BENCH=OFF
binary="$here/build/release/app/$program"
if [[ ! -x "$binary" ]]; then
  echo "$program was not built: see the build output above." >&2
  exit 1
fi
exec "$binary" "$@"
