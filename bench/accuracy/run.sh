#!/usr/bin/env bash
# The accuracy report: how often each edition names the string played and how
# far its needle is from the truth, beside aubio's YIN-FFT on the same stores.
#
#   bench/accuracy/run.sh [--out DIR] [--mean] [PATH...]
#
# Without PATH it measures the standard set (bench/accuracy/standard_set.py,
# rendered once into build/accuracy/standard-set). With PATH (WAV files or
# folders of them; see Truth.h for how to say what was played) it measures
# those. Writes accuracy.md, files.md, accuracy.csv and accuracy.png into DIR
# (default build/accuracy/report, or build/accuracy/report-NAME for a folder
# NAME) and prints the summary. Of a recording with more channels the first
# is heard, as the program hears it; --mean: the mean of all instead.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
out=""
tool_args=()
paths=()
while (($#)); do
  case "$1" in
    --out) out=$2; shift 2 ;;
    --mean) tool_args+=(--mean); shift ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) paths+=("$1"); shift ;;
  esac
done

"$here/scripts/setup.sh" --accuracy
dir="$here/build/bench"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFRETLUME_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" --target fretlume_accuracy fretlume_accuracy_classic

command="bench/accuracy/run.sh"
truth=()
if ((${#paths[@]} == 0)); then
  set_dir="$here/build/accuracy/standard-set"
  /usr/bin/python3 "$here/bench/accuracy/standard_set.py" --out "$set_dir"
  paths=("$set_dir")
  truth=(--truth "$set_dir/truth.csv")
  title="How accurate is it: the standard set"
  out=${out:-$here/build/accuracy/report}
else
  title="How accurate is it: ${paths[*]}"
  command+=" ${paths[*]}"
  out=${out:-$here/build/accuracy/report-$(basename "${paths[0]%/}")}
  [[ -d ${paths[0]} && -f ${paths[0]}/truth.csv ]] && truth=(--truth "${paths[0]}/truth.csv")
fi
((${#tool_args[@]})) && command+=" ${tool_args[*]}"
mkdir -p "$out"
"$dir/bench/accuracy/fretlume_accuracy" "${tool_args[@]}" "${paths[@]}" >"$out/current.csv"
"$dir/bench/accuracy/fretlume_accuracy_classic" --no-reference "${tool_args[@]}" "${paths[@]}" >"$out/classic.csv"
/usr/bin/python3 "$here/bench/accuracy/report.py" --current "$out/current.csv" --classic "$out/classic.csv" \
  "${truth[@]}" --out "$out" --title "$title" --command "$command"
echo "Report in $out/"
