#!/usr/bin/env bash
# Builds the benchmarks in Release (build/bench) and runs both editions; each
# prints its table and then its ratios to FFTW's transform timed in the same
# run. Arguments go to both binaries (Google Benchmark flags); without any,
# each benchmark is repeated five times and the ratios use the medians:
#   bench/run.sh
#   bench/run.sh --benchmark_filter=fast --benchmark_repetitions=10
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir="$here/build/bench"
"$here/scripts/setup.sh"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFRETLUME_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" --target fretlume_bench fretlume_bench_classic
args=("$@")
((${#args[@]})) || args=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
echo "Cores: $(nproc)"
for edition in "" _classic; do
  "$dir/bench/fretlume_bench$edition" "${args[@]}"
  echo
done
