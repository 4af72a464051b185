#!/usr/bin/env bash
# Long run: Fretlume on a private X server and PulseAudio daemon, hearing a
# tone that moves among the six strings every few seconds, while its memory
# and threads are sampled.
#
#   scripts/soak.sh [--minutes M] [--program PATH] [--sample-seconds S]
#                   [--warmup-seconds W] [--tone-seconds T] [--artifacts DIR]
#                   [--no-memory-check]
#
#   --minutes M         length of the run (30; an hour by hand: --minutes 60)
#   --program PATH      the program (build/release/app/Fretlume, built if missing)
#   --sample-seconds S  how often resident memory and threads are sampled
#                       (60; 10 for runs shorter than 10 minutes)
#   --warmup-seconds W  samples before this are not judged (a sixth of the
#                       run, at most 5 minutes)
#   --tone-seconds T    how long each tone plays, at least (6)
#   --artifacts DIR     where the trace, the samples and the last screenshot
#                       go ($E2E_ARTIFACTS/soak, else ./soak-artifacts)
#   --no-memory-check   sample memory but do not judge it: for sanitizer
#                       builds, whose runtimes keep freed memory back to
#                       catch late uses, so that it grows by design
#
# It fails when
#   - the trace does not show a tone's needle value for 100 ticks in a row
#     within 30 s of the tone starting (the tuner stopped following),
#   - the program ends or its window goes away,
#   - resident memory (VmRSS) grew by 2 MiB or more from the first sample
#     after the warm-up to the last one (unless --no-memory-check),
#   - after the warm-up the program's own threads (the UI thread, fl-display,
#     fl-audio, fl-analysis, fl-audio-watch, fl-ui-watch, by name) or its open
#     descriptors changed, or Qt's thread pool grew past its maximum (Qt
#     starts pool threads to draw and expires them when idle: a count that
#     moves there is Qt's, not a leak of ours),
#   - Ctrl+W at the end does not end it with status 0.
# The samples are printed as they are taken and kept in DIR/samples.tsv,
# every thread's name with them.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

minutes=30
program=
sample_seconds=
warmup_seconds=
tone_seconds=6
check_memory=1
artifacts=${E2E_ARTIFACTS:+$E2E_ARTIFACTS/soak}
artifacts=${artifacts:-$PWD/soak-artifacts}
while (($#)); do
  case "$1" in
    --minutes) minutes=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --sample-seconds) sample_seconds=$2; shift 2 ;;
    --warmup-seconds) warmup_seconds=$2; shift 2 ;;
    --tone-seconds) tone_seconds=$2; shift 2 ;;
    --artifacts) artifacts=$2; shift 2 ;;
    --no-memory-check) check_memory=0; shift ;;
    -h | --help) sed -n '2,36p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "soak: unknown option $1" >&2; exit 2 ;;
  esac
done
total_seconds=$((minutes * 60))
((total_seconds > 0)) || { echo "soak: --minutes must be at least 1" >&2; exit 2; }
if [[ -z $sample_seconds ]]; then
  ((minutes < 10)) && sample_seconds=10 || sample_seconds=60
fi
if [[ -z $warmup_seconds ]]; then
  warmup_seconds=$((total_seconds / 6))
  ((warmup_seconds <= 300)) || warmup_seconds=300
fi
# Allowed growth of resident memory after the warm-up, in kB.
max_growth_kb=2048
# A tone counts as followed once its value holds this many ticks (2 s).
run_ticks=100
follow_limit_seconds=30

if [[ -z $program ]]; then
  program=$root/build/release/app/Fretlume
  if [[ ! -x $program ]]; then
    "$root/scripts/setup.sh" --test
    mkdir -p "$root/build"
    "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release \
      -DFRETLUME_BUILD_TESTS=OFF -DFRETLUME_BUILD_BENCH=OFF || exit 1
  fi
fi
[[ -x $program ]] || { echo "soak: no program at $program" >&2; exit 2; }

# The end-to-end library starts, waits for and ends everything, and keeps
# the artefacts in $E2E_ARTIFACTS/$E2E_NAME: here, the folder asked for.
E2E_ARTIFACTS=$(dirname "$artifacts")
# shellcheck disable=SC2034  # read by the library
E2E_NAME=$(basename "$artifacts")
# shellcheck source=scripts/e2e/lib.sh
source "$root/scripts/e2e/lib.sh"
samples=$E2E_ARTIFACTS/samples.tsv

# One tone per string, each a little off its note, so that every string has
# a needle value of its own: frequency, the value the trace then holds.
tones=(
  "84.79 91"   # E2, sharp: heard as 84 Hz
  "110 50"     # A2, in tune
  "143 3"      # D3, flat: 142 Hz
  "200 84"     # G3, sharp
  "240 -5"     # B3, flat: 239 Hz
  "329 44"     # E4, a little flat: 328 Hz
)

sample() {
  local elapsed=$1 rss threads
  rss=$(awk '/^VmRSS:/ { print $2 }' /proc/"$E2E_APP_PID"/status 2>/dev/null)
  threads=$(awk '/^Threads:/ { print $2 }' /proc/"$E2E_APP_PID"/status 2>/dev/null)
  if [[ -z $rss || -z $threads ]] || ! e2e_owned_sample; then e2e_fail "the program ended"; fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$elapsed" "$rss" "$threads" "$E2E_POOL" "$E2E_FILES" \
    "$E2E_OWN_THREADS" "$E2E_THREADS" >>"$samples"
  printf 'soak: %5d s  VmRSS %7d kB  threads %3d (Qt pool %2d)  files %3d\n' \
    "$elapsed" "$rss" "$threads" "$E2E_POOL" "$E2E_FILES"
  ((elapsed == 0)) || return 0
  e2e_files_list "$E2E_ARTIFACTS/files-first.txt"
  echo "soak: own threads $E2E_OWN_THREADS; Qt's pool at most $E2E_POOL_MAX"
}

read -r hz value <<<"${tones[0]}"
e2e_setup pulseaudio
e2e_play "$hz" 7200
e2e_open --title Fretlume "$program"
win=$E2E_WIN
echo "soak: $program for $minutes min; samples every $sample_seconds s, judged after $warmup_seconds s"
printf 'seconds\tvmrss_kb\tthreads\tqt_pool\tfiles\town_threads\tall_threads\n' >"$samples"

start=$SECONDS
next_sample=0
tone=0
changes=0
while :; do
  elapsed=$((SECONDS - start))
  if ((elapsed >= next_sample)); then
    sample "$elapsed"
    next_sample=$((next_sample + sample_seconds))
  fi
  ((elapsed < total_seconds)) || break

  read -r hz value <<<"${tones[tone]}"
  if ((changes > 0)); then
    e2e_play "$hz" 7200
  fi
  tone_start=$SECONDS
  mark=$(e2e_trace_lines)
  e2e_wait_trace_from "$mark" "$value" "$run_ticks" "$follow_limit_seconds" ||
    e2e_fail "the trace did not follow $hz Hz to $value within $follow_limit_seconds s (tone change $changes)"
  changes=$((changes + 1))
  tone=$(((tone + 1) % ${#tones[@]}))
  # The rest of the tone's time, in small steps so that samples stay on time.
  while ((SECONDS - tone_start < tone_seconds)) && ((SECONDS - start < next_sample)); do
    sleep 0.5
  done
  kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program ended"
done

x_screenshot "$E2E_ARTIFACTS/last.png" "$win" || e2e_fail "the window is gone"
echo "soak: $changes tone changes followed"

# Judge the samples taken after the warm-up.
e2e_files_list "$E2E_ARTIFACTS/files-last.txt"
verdict=$(awk -F'\t' -v warmup="$warmup_seconds" -v limit="$max_growth_kb" -v judge="$check_memory" \
  -v pool_max="$E2E_POOL_MAX" '
  NR == 1 { next }
  $1 >= warmup {
    if (n == 0) { first = $2; own = $6; files = $5; all = $7 }
    if ($6 != own) faults = faults sprintf("; own threads at %d s: %s (were %s; all threads then: %s)", $1, $6, own, $7)
    if ($5 != files) faults = faults sprintf("; open files at %d s: %d (were %d)", $1, $5, files)
    if ($4 > pool_max) faults = faults sprintf("; Qt pool at %d s: %d threads, above its maximum %d", $1, $4, pool_max)
    if ($4 > pool_most) pool_most = $4
    last = $2; n++
  }
  END {
    if (n < 2) { print "too few samples after the warm-up (" n ")"; exit 1 }
    growth = last - first
    printf "VmRSS %d kB -> %d kB (%+d kB) over %d samples; own threads %s; files %d; Qt pool at most %d of %d", \
      first, last, growth, n, own, files, pool_most, pool_max
    if (faults != "") { printf "%s\n", faults; exit 1 }
    if (!judge) { printf " (memory not judged)\n"; exit 0 }
    if (growth >= limit) { printf "; memory grew by %d kB, the limit is %d kB\n", growth, limit; exit 1 }
    printf "\n"
  }' "$samples")
judged=$?
echo "soak: $verdict"
((judged == 0)) || e2e_fail "$verdict"

e2e_close "$win" ctrl+w 0
echo "PASS soak ($minutes min)"
