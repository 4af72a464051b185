#!/usr/bin/env bash
# Every path of the tree that the README and the pages of docs/ name must
# be there, so that a reader who follows one lands on a file:
#   - a path that begins with a top folder of the tree (`scripts/lint.sh`,
#     `capture/unit/`, `display/DisplayLoop.*`): a file, a folder, or for a
#     `*`, at least one file it matches; read from the top of the tree
#   - the target of a link or picture, `[text](target)`, that is no web
#     address and no anchor of the same page: read from the page's folder,
#     its `#anchor` left off
# A path is there when git tracks it (staged counts), so that a file only on
# this machine does not pass; outside a git checkout, when it is on disk.
# Paths that merely contain a top folder's name (/usr/share/doc/app/...) are
# not the tree's and are not read.
#
# Prints one line per path that is not there, FILE:LINE: PATH: ..., and
# exits 1 if there is any, 0 if there is none.
#   scripts/check-doc-paths.sh [ROOT]    (default: this checkout)
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd -P)

files=$(mktemp)
trap 'rm -f "$files"' EXIT
if git -C "$root" rev-parse --show-toplevel >/dev/null 2>&1 &&
   [[ $(git -C "$root" rev-parse --show-toplevel) == "$root" ]]; then
  git -C "$root" ls-files >"$files"
else
  (cd "$root" && find . -type f -not -path './.git/*' | sed 's|^\./||') >"$files"
fi

# The top folders, as an alternation for the pattern below (dots escaped).
tops=$(sed -n 's|^\([^/]*\)/.*|\1|p' "$files" | sort -u | sed 's/\./\\./g' | paste -s -d '|' -)

# Whether PATH (relative to the top, no leading ./) is a tracked file, a
# folder holding one, or a pattern with * that matches one.
is_there() {  # PATH
  local path=$1 pattern
  path=${path%/}
  [[ -n $path ]] || return 0
  # As a regular expression: dots literal, * within one name.
  pattern=$(sed -e 's/[].[^$\\+?(){}|]/\\&/g' -e 's/\*/[^\/]*/g' <<<"$path")
  grep -q -E -x -- "$pattern(/.*)?" "$files"
}

pages=()
[[ -f $root/README.md ]] && pages+=(README.md)
while IFS= read -r page; do pages+=("$page"); done < <(cd "$root" && find docs -name '*.md' -type f 2>/dev/null | sort)

missing=0
report() {  # PAGE LINE PATH WHY
  echo "$1:$2: $3: $4"
  missing=$((missing + 1))
}

for page in "${pages[@]}"; do
  dir=$(dirname "$page")
  # Links and pictures: [text](target) and ![text](target).
  while IFS=: read -r line target; do
    target=${target#*](}
    target=${target%)}
    target=${target%%#*}
    case $target in
      '' | *://* | mailto:* | /*) continue ;;
    esac
    resolved=$(realpath -m --relative-to="$root" "$root/$dir/$target")
    if [[ $resolved == ../* ]] || ! is_there "$resolved"; then
      report "$page" "$line" "$target" "the link leads to no file of the tree"
    fi
  done < <(grep -n -o -E '\]\([^)[:space:]]+\)' "$root/$page" || true)
  [[ -n $tops ]] || continue
  # Paths of the tree in the text: a top folder's name at the start of a
  # word (not inside another path or a web address), then a slash.
  while IFS=: read -r line path; do
    path=${path#[^A-Za-z0-9_.*]}
    is_there "$path" || report "$page" "$line" "$path" "no such file or folder in the tree"
  done < <(grep -n -o -E "(^|[^A-Za-z0-9_./*-])($tops)/[A-Za-z0-9_.*+/-]*" "$root/$page" | sed 's/\.*$//' || true)
done

if ((missing > 0)); then
  echo "doc paths: $missing path(s) named in the README or docs/ are not in the tree"
  exit 1
fi
echo "doc paths: clean"
