# shellcheck shell=bash
# The program under test on a private X server (x-env.sh) and a private
# sound server (pulse-env.sh, or jack-env.sh beside it), its standard output
# and error kept in an artefacts folder with the screenshots. Sourced by the
# end-to-end tests (tests/e2e), the soak (scripts/soak.sh) and the running
# cost (bench/running-cost.sh). Every process it starts is ended when the
# shell exits (cleanup.sh), and nothing else is touched.
#   E2E_NAME       the run's name: by default the script's (several tests
#                  run one script with other arguments and name themselves)
#   E2E_ARTIFACTS  where the artefacts go, in a folder E2E_NAME below it
#                  (default: ./e2e-artifacts); then that folder itself
set -uo pipefail

# A UTF-8 locale whatever the caller has: under "C" Qt 6.8 says on standard
# error that it switches to UTF-8, and these tests read standard error.
export LC_ALL=C.UTF-8
# ImageMagick 7 (Debian 13) evaluates -fx wrongly under its old name.
if command -v magick >/dev/null; then E2E_MAGICK=magick; else E2E_MAGICK=convert; fi
# The title of the alert the program shows when audio cannot start.
# shellcheck disable=SC2034  # for the scripts that source this
E2E_ALERT="Audio Initlization Error"

_e2e_here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=scripts/e2e/x-env.sh
source "$_e2e_here/x-env.sh"
# shellcheck source=scripts/e2e/pulse-env.sh
source "$_e2e_here/pulse-env.sh"
# shellcheck source=scripts/e2e/trace.sh
source "$_e2e_here/trace.sh"

E2E_NAME=${E2E_NAME:-$(basename "$0" .sh)}
E2E_ARTIFACTS=${E2E_ARTIFACTS:-${PWD}/e2e-artifacts}/$E2E_NAME
rm -rf "$E2E_ARTIFACTS"
mkdir -p "$E2E_ARTIFACTS"
E2E_APP_PID=
E2E_STATUS=
E2E_WIN=
_e2e_app_pushed=

e2e_fail() {
  echo "FAIL ($E2E_NAME): $*" >&2
  if [[ -n "${E2E_APP_PID:-}" && -s "$E2E_ARTIFACTS/stdout" ]]; then
    echo "--- last trace lines:" >&2
    tr -d '\0' <"$E2E_ARTIFACTS/stdout" | tail -n 5 >&2
  fi
  exit 1
}

# e2e_kill_app: ends the program at once (SIGKILL), if it still runs.
e2e_kill_app() {
  [[ -n ${E2E_APP_PID:-} ]] || return 0
  kill -KILL "$E2E_APP_PID" 2>/dev/null
  wait "$E2E_APP_PID" 2>/dev/null
  E2E_APP_PID=
}

# e2e_app_started PID: the program is the process PID, started by the
# caller (with descriptors of its own); it is killed when the shell exits.
e2e_app_started() {
  E2E_APP_PID=$1
  [[ -n $_e2e_app_pushed ]] || cleanup_push e2e_kill_app
  _e2e_app_pushed=1
}

# e2e_start_app PROGRAM [args...]: starts it in the background, its standard
# output and error kept in the artefacts folder.
e2e_start_app() {
  "$@" >"$E2E_ARTIFACTS/stdout" 2>"$E2E_ARTIFACTS/stderr" &
  e2e_app_started $!
}

# e2e_setup SERVER [--tone HZ] [OPTION...]: the X server and the sound
# server, SERVER (pulseaudio, pipewire, or none), with the OPTIONs of
# pulse_env_start; with --tone a sine of HZ plays at its default source.
e2e_setup() {
  local server=$1 tone='' options=()
  shift
  while (($#)); do
    case $1 in
      --tone) tone=$2; shift 2 ;;
      *) options+=("$1"); shift ;;
    esac
  done
  x_env_start || e2e_fail "no X server"
  [[ $server != none ]] || return 0
  pulse_env_start --server "$server" "${options[@]}" || e2e_fail "no $server server"
  [[ -z $tone ]] || e2e_play "$tone"
}

# e2e_play HZ [SECS]: a sine of HZ at the default source for SECS (an
# hour), in place of what played. 84.79 Hz is E2 sharp (needle 91), 110 Hz
# A2 in tune (50).
e2e_play() {
  pulse_env_feed synth "${2:-3600}" sine "$1" vol 0.1 || e2e_fail "cannot play $1 Hz"
}

# shellcheck disable=SC2034  # E2E_WIN is for the caller
# e2e_open [--title TITLE] PROGRAM [args...]: starts the program and waits
# for its window, titled TITLE (by default the program's file name); the
# window's id is then in E2E_WIN.
e2e_open() {
  local title=
  if [[ $1 == --title ]]; then
    title=$2
    shift 2
  fi
  title=${title:-$(basename "$1")}
  e2e_start_app "$@"
  E2E_WIN=$(x_wait_window "$title" 60) || e2e_fail "no $title window"
}

# e2e_close WIN KEYS STATUS [SECS]: presses KEYS in window WIN (ctrl+w, or
# Return in the alert); the program must end within SECS (20) with STATUS.
e2e_close() {
  local win=$1 keys=$2 want=$3 secs=${4:-20}
  e2e_press "$win" "$keys"
  e2e_wait_exit "$secs" || e2e_fail "the program did not end within $secs s of $keys"
  [[ $E2E_STATUS == "$want" ]] || e2e_fail "exit status $E2E_STATUS after $keys, expected $want"
}

# e2e_wait_shows WIN TEXT [LIGHT] [SECS]: waits, up to SECS (40), until
# what OCR reads in window WIN has TEXT, and LIGHT (flat, note or sharp) is
# the lit one when given. Returns 1 when the time is up. The last
# screenshot is then E2E_SHOT, what was read E2E_TEXT, and the seconds it
# took E2E_WAITED.
e2e_wait_shows() {
  local win=$1 text=$2 light=${3:-} secs=${4:-40} start=$SECONDS
  E2E_TEXT=
  while :; do
    kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program ended while waiting for $text"
    E2E_TEXT=$(e2e_window_text "$win" "shows-$text")
    E2E_SHOT=$E2E_ARTIFACTS/shows-$text.png
    E2E_WAITED=$((SECONDS - start))
    if grep -q "$text" <<<"$E2E_TEXT"; then
      [[ -z $light || $(e2e_lit_light "$E2E_SHOT") == "$light" ]] && return 0
    fi
    ((E2E_WAITED < secs)) || return 1
    sleep 0.5
  done
}

# e2e_trace_only: fails unless standard output holds trace lines alone.
e2e_trace_only() {
  [[ -z $(e2e_trace_malformed) ]] ||
    e2e_fail "standard output has lines other than the trace: $(e2e_trace_malformed | head -n 3)"
}

# e2e_said PATTERN: the parts of standard output that match PATTERN (grep's),
# one a line: the error lines the program writes among its trace.
e2e_said() {
  tr -d '\0' <"$E2E_ARTIFACTS/stdout" | grep -o "$1"
}

# e2e_wait_exit SECS: waits for the program to end; its status is then in
# E2E_STATUS. Not to be called in a subshell, which could not reap it.
e2e_wait_exit() {
  local secs=$1 i
  for ((i = 0; i < secs * 10; i++)); do
    if ! kill -0 "$E2E_APP_PID" 2>/dev/null; then
      wait "$E2E_APP_PID"
      E2E_STATUS=$?
      E2E_APP_PID=
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# e2e_stop_app [SECS]: asks the program to end (SIGTERM), gives it SECS (5)
# to do so, then kills it; its status is then in E2E_STATUS.
e2e_stop_app() {
  local secs=${1:-5}
  [[ -n ${E2E_APP_PID:-} ]] || return 0
  kill "$E2E_APP_PID" 2>/dev/null
  e2e_wait_exit "$secs" && return 0
  kill -KILL "$E2E_APP_PID" 2>/dev/null
  wait "$E2E_APP_PID" 2>/dev/null
  E2E_STATUS=$?
  E2E_APP_PID=
}

# e2e_wait_trace VALUE RUN SECS: waits until the trace shows RUN consecutive
# lines "slider value = VALUE". Standard output is block-buffered into the
# file, so lines arrive in bursts; only the bound, not the pace, is timed.
e2e_wait_trace() { e2e_wait_trace_from 0 "$@"; }

# e2e_trace_malformed: prints any standard output line that is not a trace line.
# A last line still without its line end is not yet complete and not judged.
e2e_trace_malformed() {
  local file=$E2E_ARTIFACTS/stdout
  { if [[ -s $file && $(tail -c 1 "$file") != "" ]]; then sed '$d' "$file"; else cat "$file"; fi; } |
    grep -v -E '^slider value = -?[0-9]+$' || true
}

# e2e_shot NAME [WIN]: keeps a screenshot as an artefact and prints its path.
e2e_shot() {
  local file="$E2E_ARTIFACTS/$1.png"
  x_screenshot "$file" "${2:-root}" || e2e_fail "screenshot $1 failed"
  echo "$file"
}

# e2e_wait_thread NAME SECS: waits until the program has a thread of that
# name (a new thread names itself when it first runs, which on a loaded
# machine can come after threads started later).
e2e_wait_thread() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    e2e_has_thread "$1" && return 0
    sleep 0.1
  done
  return 1
}

# e2e_has_thread NAME: whether the program has a thread of that name.
e2e_has_thread() {
  local names
  names=$(cat /proc/"$E2E_APP_PID"/task/*/comm 2>/dev/null)
  grep -qx "$1" <<<"$names"
}

# e2e_owned_sample: what the program owns, read from /proc in one go and
# judged by the soak and by the restart tests. Sets
#   E2E_OWN_THREADS  the names of the program's own threads, sorted and
#                    joined by commas: the UI thread (the process's name),
#                    fl-display, fl-audio, fl-analysis, fl-audio-watch,
#                    fl-ui-watch. A
#                    thread started without a name carries the name of the
#                    thread that started it, so a leaked one shows here too.
#   E2E_POOL         how many threads Qt's global pool has ("Thread
#                    (pooled)"): Qt starts and expires them by itself, up to
#                    E2E_POOL_MAX
#   E2E_FILES        the program's open descriptors: every one but the
#                    wake-up eventfd each pool thread's event dispatcher holds
#   E2E_THREADS      every thread's name, as "NAME xCOUNT" joined by commas,
#                    Qt's own (QXcbEventQueue, QDBusConnection, the pool)
#                    included: what a failure message shows
# The threads are read before the descriptors and again 0.2 s later; a pool
# thread that starts, names itself or expires in between makes the two
# disagree, and everything is read again (up to 20 times).
# Returns 1 when the program has ended.
# shellcheck disable=SC2034  # these E2E_ variables are for the caller
# "Thread (pooled)" threads come from two pools: the global one, which the
# program holds to its two painting threads, and, with Qt 6.8, the pool Qt
# paints with, at most one thread per processor (QThread::idealThreadCount()).
E2E_POOL_MAX=$(($(nproc) + 2))
# shellcheck disable=SC2034  # the E2E_ variables it sets are for the caller
e2e_owned_sample() {
  local pid=$E2E_APP_PID try before after fds main
  for ((try = 0; try < 20; try++)); do
    before=$(_e2e_thread_list "$pid") || return 1
    fds=$(find /proc/"$pid"/fd -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
    sleep 0.2
    after=$(_e2e_thread_list "$pid") || return 1
    [[ $before == "$after" ]] && break
  done
  main=$(cat /proc/"$pid"/comm 2>/dev/null) || return 1
  E2E_POOL=$(cut -f2 <<<"$after" | grep -cx 'Thread (pooled)')
  E2E_OWN_THREADS=$(cut -f2 <<<"$after" | awk -v main="$main" '$0 == main || /^fl-/' | sort | paste -sd, -)
  E2E_THREADS=$(cut -f2 <<<"$after" | sort | uniq -c | awk '{ n = $1; $1 = ""; sub(/^ /, ""); printf "%s%s x%d", sep, $0, n; sep = "," }')
  E2E_FILES=$((fds - E2E_POOL))
}

# Every thread of process PID, "TID<tab>NAME" a line, sorted by TID.
_e2e_thread_list() {
  local task list=
  [[ -d /proc/$1/task ]] || return 1
  for task in /proc/"$1"/task/*; do
    list+="${task##*/}	$(cat "$task/comm" 2>/dev/null)"$'\n'
  done
  sort -n <<<"${list%$'\n'}"
}

# e2e_files_list FILE: keeps the program's open descriptors, where each
# points, in FILE (for a failure's artefacts).
e2e_files_list() { ls -l /proc/"$E2E_APP_PID"/fd >"$1" 2>&1; }

# e2e_trace_lines: how many lines the trace has so far.
e2e_trace_lines() { wc -l <"$E2E_ARTIFACTS/stdout"; }

# e2e_wait_trace_from FROM VALUE RUN SECS: as e2e_wait_trace, counting only
# lines after line FROM.
e2e_wait_trace_from() {
  local from=$1 value=$2 run=$3 secs=$4 i
  for ((i = 0; i < secs * 5; i++)); do
    if trace_has_run "$E2E_ARTIFACTS/stdout" "$from" "$value" "$run"; then
      return 0
    fi
    kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program ended while waiting for the trace to show $value"
    sleep 0.2
  done
  return 1
}

# e2e_lit_light FILE: which of the three lights is lit in a screenshot of the
# tuner window: "flat", "note" or "sharp" (the one with the most amber
# pixels in its part of the top half), or "none". A lit button's face is
# strongly coloured (amber for the flat and sharp lights, green for the note
# button), drawn with a slight gradient; everything else is grey.
e2e_lit_light() {
  local file=$1 w h third part best=none most=50 count
  w=$(identify -format '%w' "$file")
  h=$(identify -format '%h' "$file")
  third=$((w / 4))
  for part in flat note sharp; do
    case $part in
      flat) geometry="${third}x$((h / 2))+0+0" ;;
      note) geometry="$((w - 2 * third))x$((h / 2))+${third}+0" ;;
      sharp) geometry="${third}x$((h / 2))+$((w - third))+0" ;;
    esac
    count=$("$E2E_MAGICK" "$file" -crop "$geometry" +repage -fx '(max(r,max(g,b)) - min(r,min(g,b)) > 0.35) ? 1 : 0' \
      -format '%[fx:round(mean*w*h)]' info:)
    if ((count > most)); then
      most=$count
      best=$part
    fi
  done
  echo "$best"
}

# e2e_window_text WIN NAME: OCR of a screenshot of window WIN, kept as NAME.png.
e2e_window_text() {
  local shot
  shot=$(e2e_shot "$2" "$1")
  x_ocr "$shot" | tee "$E2E_ARTIFACTS/$2.txt"
}

# e2e_press WIN KEYS...: gives WIN the keyboard focus and presses KEYS
# (there is no window manager to do either).
e2e_press() {
  local win=$1
  shift
  xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
  xdotool key --clearmodifiers "$@"
}
