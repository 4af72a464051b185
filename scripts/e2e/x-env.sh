# shellcheck shell=bash
# A private X server for end-to-end tests, and ways to look at what it shows.
# Source this file; call x_env_start, and x_env_stop or let the shell's exit
# do it (scripts/cleanup.sh). Only the processes started here are ended here.
#
#   x_env_start                 starts Xvfb on a free display, exports DISPLAY
#   x_env_stop                  ends that Xvfb
#   x_wait_window NAME [SECS]   prints the id of the first window titled NAME
#   x_screenshot FILE [WIN]     PNG of the whole screen, or of window WIN
#   x_colours FILE              number of distinct colours in an image
#   x_ocr FILE                  the text tesseract reads in an image
#   x_ocr_line FILE GEOMETRY    one line of text in the bottom-right GEOMETRY
#                               of an image (a button's caption)

# shellcheck source=scripts/cleanup.sh
source "$(dirname "${BASH_SOURCE[0]}")/../cleanup.sh"

x_env_start() {
  command -v Xvfb >/dev/null || { echo "x-env: Xvfb is not installed" >&2; return 1; }
  X_ENV_DIR=$(mktemp -d /tmp/fretlume-x.XXXXXX)
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 \
    3>"$X_ENV_DIR/display" >"$X_ENV_DIR/xvfb.log" 2>&1 &
  X_ENV_PID=$!
  cleanup_push x_env_stop
  local i
  for ((i = 0; i < 200; i++)); do
    if [[ -s "$X_ENV_DIR/display" ]]; then
      DISPLAY=":$(head -n1 "$X_ENV_DIR/display")"
      export DISPLAY
      return 0
    fi
    kill -0 "$X_ENV_PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "x-env: Xvfb did not start:" >&2
  cat "$X_ENV_DIR/xvfb.log" >&2
  return 1
}

x_env_stop() {
  if [[ -n "${X_ENV_PID:-}" ]]; then
    kill "$X_ENV_PID" 2>/dev/null
    wait "$X_ENV_PID" 2>/dev/null
    X_ENV_PID=
  fi
  [[ -n "${X_ENV_DIR:-}" ]] && rm -rf "$X_ENV_DIR"
  X_ENV_DIR=
}

x_wait_window() {
  local name=$1 secs=${2:-30} id i
  for ((i = 0; i < secs * 10; i++)); do
    id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n1)
    if [[ -n "$id" ]]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

x_screenshot() {
  local file=$1 win=${2:-root}
  import -window "$win" "$file"
}

x_colours() { identify -format '%k' "$1"; }

# tesseract runs OpenMP threads that spin while they wait for each other: on
# a loaded machine (a dozen tests and builds at once) one small image then
# takes tens of seconds to minutes instead of a fifth of a second, and the
# spinning loads the machine further. One thread each, always.
_x_tesseract() { OMP_THREAD_LIMIT=1 tesseract "$@"; }

x_ocr() {
  # Upscaled and greyed, tesseract reads the big bold titles reliably.
  local tmp
  tmp=$(mktemp /tmp/fretlume-ocr.XXXXXX.png)
  convert "$1" -colorspace Gray -resize 200% "$tmp"
  _x_tesseract "$tmp" stdout --psm 11 2>/dev/null
  rm -f "$tmp"
}

x_ocr_line() {
  local tmp
  tmp=$(mktemp /tmp/fretlume-ocr.XXXXXX.png)
  convert "$1" -gravity SouthEast -crop "$2" +repage -colorspace Gray -resize 400% -threshold 50% \
    -bordercolor white -border 20 "$tmp"
  _x_tesseract "$tmp" stdout --psm 7 2>/dev/null
  rm -f "$tmp"
}
