#!/usr/bin/env bash
# Builds the benchmarks in Release (build/bench) and runs both editions. Each
# times every transform kernel this machine runs beside FFTW's quickest plan,
# round after round in the same run, and prints its table and then the
# ratios (medians of the ratios within a round). Arguments go to both
# binaries (--rounds=N, default 9, or Google Benchmark flags):
#   bench/run.sh
#   bench/run.sh --rounds=15 --benchmark_filter='fftw|transform'
# FRETLUME_KERNEL=NAME makes the program (and these runs) use that kernel.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir="$here/build/bench"
"$here/scripts/setup.sh"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFRETLUME_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" --target fretlume_bench fretlume_bench_classic
echo "Cores: $(nproc)"
echo "Kernel the program uses here: $("$dir/bench/fretlume_bench" --kernel)"
for edition in "" _classic; do
  "$dir/bench/fretlume_bench$edition" "$@"
  echo
done
