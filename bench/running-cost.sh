#!/usr/bin/env bash
# The running cost of the tuner as a user would run it: a window on an X
# server, a steady tone at the sound server's default source. Measures
# Fretlume, then the LINGOT tuner on the same input, one after the other on
# the same private X server and PulseAudio daemon, and prints the ratios.
#
#   bench/running-cost.sh [--seconds N] [--settle S] [--tone HZ] [PROGRAM]
#
# PROGRAM is the Fretlume binary (default: the Release build of
# scripts/run.sh, build/release, else that of scripts/test.sh). Each program
# settles for S seconds (10) after its window shows, then is measured over
# N seconds (60):
#   CPU   utime+stime of all its threads (/proc/PID/stat) over wall time, as a
#         share of one core; per thread from /proc/PID/task/*/stat
#   RSS   peak resident memory (VmHWM of /proc/PID/status), which covers
#         start-up too, and the resident memory at the end (VmRSS)
# The X server's and the sound server's shares during each window are shown
# as well: drawing and audio transport cost is partly paid there.
#
# A measurement, not a test: it prints the figures and which goals they meet
# (Fretlume under 0.5 % of a core, and below LINGOT in CPU and in memory);
# its exit status says only whether the measurement could be made.
# Installs lingot with apt-get if it is missing (Debian; needs root).
set -uo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
settle=10
tone=110
program=
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --tone) tone=$2; shift 2 ;;
    -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
    -*) echo "running-cost: unknown option $1" >&2; exit 2 ;;
    *) program=$1; shift ;;
  esac
done
if [[ -z $program ]]; then
  for candidate in "$here/build/release/app/Fretlume" "$here/build/test/release/app/Fretlume"; do
    [[ -x $candidate ]] && { program=$candidate; break; }
  done
fi
[[ -n $program && -x $program ]] || { echo "running-cost: no Fretlume binary; pass its path" >&2; exit 2; }

if ! command -v lingot >/dev/null; then
  echo "running-cost: installing lingot (the comparison)" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q lingot >/dev/null ||
    { echo "running-cost: cannot install lingot" >&2; exit 1; }
fi
for tool in Xvfb xdotool pulseaudio pactl pacat sox; do
  command -v "$tool" >/dev/null || { echo "running-cost: $tool is not installed (scripts/setup.sh)" >&2; exit 1; }
done

# shellcheck source=scripts/cleanup.sh
source "$here/scripts/cleanup.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/fretlume-cost.XXXXXX")
cleanup_push rm -rf "$work"
# The end-to-end library starts, waits for and ends the programs and the
# servers; each program's output goes to $work/run/stdout and stderr.
E2E_ARTIFACTS=$work
# shellcheck disable=SC2034  # read by the library
E2E_NAME=run
# shellcheck source=scripts/e2e/lib.sh
source "$here/scripts/e2e/lib.sh"
# A sleep that a signal cuts short: bash runs a trap only once its
# foreground command has ended, but interrupts a wait at once.
# The sleep does not outlive the script.
pause_for() {
  sleep "$1" &
  cleanup_push cleanup_end $!
  wait "$!"
}

clk_tck=$(getconf CLK_TCK)

# Clock ticks of user plus system time in a /proc stat line; the name field
# may hold spaces and parentheses, so fields are counted after its last ')'.
stat_ticks() {
  local line rest
  line=$(cat "$1" 2>/dev/null) || return 1
  rest=${line##*) }
  # shellcheck disable=SC2086
  set -- $rest
  echo $((${12} + ${13}))
}

# "TID ticks name" for each thread of a process.
thread_ticks() {
  local task tid ticks
  for task in /proc/"$1"/task/*; do
    tid=${task##*/}
    ticks=$(stat_ticks "$task/stat") || continue
    echo "$tid $ticks $(cat "$task/comm" 2>/dev/null)"
  done
}

status_kb() { awk -v key="$2:" '$1 == key { print $2 }' /proc/"$1"/status; }

now() { date +%s.%N; }

# Waits until a process has a visible window of its own.
wait_window_of() {
  local pid=$1 i
  for ((i = 0; i < 600; i++)); do
    xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# measure NAME PID: settles, measures, prints the report and sets
# result_cpu (percent of one core) and result_hwm (kB).
measure() {
  local name=$1 pid=$2
  wait_window_of "$pid" || { echo "running-cost: $name showed no window" >&2; return 1; }
  pause_for "$settle"
  kill -0 "$pid" 2>/dev/null || { echo "running-cost: $name ended while settling" >&2; return 1; }
  local x0 p0 t0 c0 x1 p1 t1 c1
  thread_ticks "$pid" >"$work/$name.threads0"
  x0=$(stat_ticks /proc/"$X_ENV_PID"/stat)
  # pulse-env keeps its daemon's pid to itself; it is only read here.
  # shellcheck disable=SC2154
  p0=$(stat_ticks /proc/"$_pulse_env_daemon_pid"/stat)
  c0=$(stat_ticks /proc/"$pid"/stat)
  t0=$(now)
  pause_for "$seconds"
  c1=$(stat_ticks /proc/"$pid"/stat) || { echo "running-cost: $name ended while measured" >&2; return 1; }
  t1=$(now)
  x1=$(stat_ticks /proc/"$X_ENV_PID"/stat)
  p1=$(stat_ticks /proc/"$_pulse_env_daemon_pid"/stat)
  thread_ticks "$pid" >"$work/$name.threads1"
  result_hwm=$(status_kb "$pid" VmHWM)
  local rss threads children recording
  rss=$(status_kb "$pid" VmRSS)
  threads=$(status_kb "$pid" Threads)
  children=$(cat /proc/"$pid"/task/*/children 2>/dev/null | tr -s ' \n' ' ')
  recording=no
  pactl list source-outputs 2>/dev/null | grep -qF "application.process.id = \"$pid\"" && recording=yes

  local wall
  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
  result_cpu=$(awk -v c=$((c1 - c0)) -v hz="$clk_tck" -v w="$wall" 'BEGIN { printf "%.3f", 100 * c / hz / w }')
  printf '%s\n' "$name"
  printf '  CPU       %7s %% of one core  (%d ticks of 1/%d s in %s s wall)\n' \
    "$result_cpu" $((c1 - c0)) "$clk_tck" "$wall"
  printf '  peak RSS  %7d kB   (%.1f MiB; now %d kB)\n' "$result_hwm" "$(awk -v k="$result_hwm" 'BEGIN { print k / 1024 }')" "$rss"
  printf '  threads   %d; recording from the default source: %s%s\n' "$threads" "$recording" \
    "${children:+; child processes: $children}"
  printf '  per thread (%% of one core):\n'
  # Threads present at both ends count their difference; a thread that began
  # during the window counts all it has; one that ended is in the total only.
  awk -v hz="$clk_tck" -v w="$wall" '
    FNR == NR { before[$1] = $2; next }
    { name = $3; for (i = 4; i <= NF; i++) name = name " " $i
      d = $2 - (($1 in before) ? before[$1] : 0)
      printf "    %7.3f %%  %-16s (tid %s)\n", 100 * d / hz / w, name, $1 }
  ' "$work/$name.threads0" "$work/$name.threads1" | sort -k1,1 -rn -s
  printf '  during it: X server %s %%, sound server %s %%\n' \
    "$(awk -v c=$((x1 - x0)) -v hz="$clk_tck" -v w="$wall" 'BEGIN { printf "%.3f", 100 * c / hz / w }')" \
    "$(awk -v c=$((p1 - p0)) -v hz="$clk_tck" -v w="$wall" 'BEGIN { printf "%.3f", 100 * c / hz / w }')"
}

echo "running-cost: $(nproc) cores, $(uname -r); settle ${settle} s, measure ${seconds} s, ${tone} Hz sine at the default source"
echo "running-cost: Fretlume = $program"
x_env_start || exit 1
pulse_env_start || exit 1
pulse_env_feed synth $((2 * (settle + seconds) + 600)) sine "$tone" vol 0.1 || exit 1

# Fretlume. Its trace (50 lines a second) goes to a file, whose last line
# shows it is tuning to the tone.
e2e_start_app env QT_QPA_PLATFORM=xcb "$program"
measure Fretlume "$E2E_APP_PID" || exit 1
fl_cpu=$result_cpu fl_hwm=$result_hwm
# Output arrives in blocks: the last line may still lack its end.
echo "  last trace line: $(tr -d '\0' <"$E2E_ARTIFACTS/stdout" | grep -a -E '^slider value = -?[0-9]+$' | tail -n 2 | head -n 1)"
e2e_stop_app 5

# LINGOT with its own defaults, but reading PulseAudio's default source; its
# home is a temporary one, so nothing of the user's is read or written.
mkdir -p "$work/lingot-home/.config/lingot"
cat >"$work/lingot.conf" <<'EOF'
{
  "AUDIO_SYSTEM":"PulseAudio",
  "AUDIO_DEV.PulseAudio":"default"
}
EOF
e2e_start_app env HOME="$work/lingot-home" GDK_BACKEND=x11 lingot -c "$work/lingot.conf"
measure lingot "$E2E_APP_PID" || { cat "$E2E_ARTIFACTS/stdout" "$E2E_ARTIFACTS/stderr" | sed 's/^/  lingot: /' >&2; exit 1; }
li_cpu=$result_cpu li_hwm=$result_hwm
e2e_stop_app 5

echo "ratios (Fretlume / lingot)"
awk -v a="$fl_cpu" -v b="$li_cpu" 'BEGIN { printf "  CPU       %s\n", (b > 0) ? sprintf("%.3f", a / b) : "n/a (lingot used no measurable time)" }'
awk -v a="$fl_hwm" -v b="$li_hwm" 'BEGIN { printf "  peak RSS  %.3f\n", a / b }'
awk -v a="$fl_cpu" -v b="$li_cpu" -v m="$fl_hwm" -v n="$li_hwm" 'BEGIN {
  printf "goals: under 0.5 %% of a core: %s; below lingot in CPU: %s; in memory: %s\n",
    (a < 0.5) ? "met" : "missed", (a < b) ? "met" : "missed", (m < n) ? "met" : "missed" }'
