#!/usr/bin/env bash
# The layering of the source tree, as a rule on its include lines:
#   app/              only app/ includes app/
#   Qt                only the toolkit's Qt files and app/ include Qt headers
#                     (or what uic writes, ui_*.h)
#   RtAudio, libpulse only capture/unit/ includes their headers
#   analysis/         includes nothing of display/, app/ or toolkit/
#   the order         edition/, toolkit/, capture/, analysis/, display/, app/:
#                     each includes only itself and what stands before it;
#                     capture/unit/, the audio platform layer, includes only
#                     itself and edition/ (toolkit/ is the other platform
#                     layer beside it, not beneath it), and the one thread
#                     start every thread of the program goes through
#                     (toolkit/Threads.h)
# The toolkit's Qt files are the controls on Qt, their UI-thread queue and
# the desktop calls (toolkit/Qt*, toolkit/UiQueue.*, toolkit/Desktop.*); the
# rest of the toolkit is the Qt-free core that the display builds on.
#
# Checked: every .h, .inl and .cpp under analysis/ capture/ display/
# toolkit/ edition/ app/. tests/ and bench/ reach across the layers they
# test and measure, and are not checked.
#
# Prints one line per forbidden include, FILE:LINE: #include ...: RULE, and
# exits 1 if there is any, 0 if there is none.
#   scripts/check-layers.sh [ROOT]    (default: this checkout)
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
layers=(analysis capture display toolkit edition app)

is_qt_file() {  # PATH (relative to the root)
  case $1 in
    app/*|toolkit/Qt*|toolkit/UiQueue.*|toolkit/Desktop.*) return 0 ;;
    *) return 1 ;;
  esac
}

# Prints the rule that forbids FILE to include HEADER, or nothing.
# HEADER is as written between the delimiters, DELIM is < or ".
rule_broken() {  # FILE HEADER DELIM
  local file=$1 header=$2 delim=$3
  # A quoted include that names a file beside the includer means that file.
  if [[ $delim == '"' && -e $root/$(dirname "$file")/$header ]]; then
    header=$(realpath -m --relative-to="$root" "$root/$(dirname "$file")/$header")
  fi
  if [[ $header == app/* && $file != app/* ]]; then
    echo "only app/ includes app/"
  elif [[ $delim == '<' && $header =~ ^Q[A-Za-z0-9_]*(/|$) ]] || [[ $header =~ ^ui_[^/]*\.h$ ]]; then
    is_qt_file "$file" || echo "only the toolkit's Qt files and app/ include Qt"
  elif [[ $header =~ (^|/)RtAudio\.h$ || $header == pulse/* ]]; then
    [[ $file == capture/unit/* ]] || echo "only capture/unit/ includes RtAudio and libpulse"
  elif [[ $file == capture/unit/* && $header == toolkit/Threads.h ]]; then
    return 0
  elif [[ $file == analysis/* && $header =~ ^(display|app|toolkit)/ ]]; then
    echo "analysis/ includes nothing of display/, app/ or toolkit/"
  else
    local own target
    own=$(layer_of "$file")
    target=$(layer_of "$header")
    if [[ -n $own && -n $target && $target != "$own" && " ${below[$own]} " != *" $target "* ]]; then
      if [[ -n ${below[$own]} ]]; then
        echo "$own/ includes only itself and what stands before it: ${below[$own]// //, }/"
      else
        echo "$own/ includes only itself"
      fi
    fi
  fi
  return 0
}

# The layer a path belongs to (the unit layer before the rest of capture/),
# or nothing for a path outside the layers.
layer_of() {  # PATH
  case $1 in
    capture/unit/*) echo capture/unit ;;
    edition/* | toolkit/* | capture/* | analysis/* | display/* | app/*) echo "${1%%/*}" ;;
  esac
}

# What each layer may include besides itself.
declare -A below=(
  [edition]=""
  [toolkit]="edition"
  [capture/unit]="edition"
  [capture]="edition toolkit capture/unit"
  [analysis]="edition toolkit capture/unit capture"
  [display]="edition toolkit capture/unit capture analysis"
  [app]="edition toolkit capture/unit capture analysis display"
)

found=0
include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
while IFS= read -r -d '' path; do
  file=${path#"$root/"}
  while IFS= read -r hit; do
    line=${hit%%:*}
    text=${hit#*:}
    if [[ $text =~ $include_line ]]; then
      broken=$(rule_broken "$file" "${BASH_REMATCH[2]}" "${BASH_REMATCH[1]}")
      if [[ -n $broken ]]; then
        echo "$file:$line: ${text#"${text%%[![:space:]]*}"}: $broken"
        found=$((found + 1))
      fi
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include' "$path" || true)
done < <(for layer in "${layers[@]}"; do
           [[ -d $root/$layer ]] && find "$root/$layer" -type f \( -name '*.h' -o -name '*.inl' -o -name '*.cpp' \) -print0
         done | sort -z)

if ((found > 0)); then
  echo "layers: $found forbidden include(s)"
  exit 1
fi
echo "layers: clean"
