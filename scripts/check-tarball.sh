#!/usr/bin/env bash
# What the release tarball would hold: nothing empty, and nothing git does
# not track. Two views:
#   - the tarball of HEAD, made by the tree's own scripts/release-tarball.sh:
#     every regular file in it must have content and be one git tracks at
#     HEAD, so that a stray file committed by mistake, or a change to the
#     script that packs the working folder, fails here and not in a release
#   - the files staged for the next commit that would ship (the ones that
#     .gitattributes does not mark export-ignore): none of them empty
# An empty file is always a mistake here: the tree has no use for one, and
# a release carries whatever the tree holds.
#
# Prints one line per file, PATH: WHY, and exits 1 if there is any, 0 if
# there is none; 2 when ROOT is not a git checkout with a commit.
#   scripts/check-tarball.sh [ROOT]    (default: this checkout)
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)

if ! git -C "$root" rev-parse -q --verify HEAD >/dev/null 2>&1; then
  echo "tarball: $root is not a git checkout with a commit" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/reported"

found=0
report() {  # PATH WHY
  echo "$1: $2"
  echo "$1" >>"$work/reported"
  found=$((found + 1))
}

# The tarball of HEAD, and git's own list of HEAD's files.
if ! tarball=$("$root/scripts/release-tarball.sh" --ref HEAD "$work/out" 2>"$work/tarball.log"); then
  cat "$work/tarball.log" >&2
  echo "tarball: scripts/release-tarball.sh failed" >&2
  exit 1
fi
git -C "$root" ls-tree -r --name-only HEAD >"$work/tracked"
mkdir "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked"
# Everything sits under one folder, fretlume-VERSION/.
top=$(cd "$work/unpacked" && find . -mindepth 1 -maxdepth 1 -type d -print -quit)
while IFS= read -r -d '' file; do
  path=${file#"$top"/}
  if ! grep -q -x -F -- "$path" "$work/tracked"; then
    report "$path" "in the release tarball, and git does not track it"
  elif [[ ! -s $work/unpacked/$file ]]; then
    report "$path" "empty, and in the release tarball"
  fi
done < <(cd "$work/unpacked" && find . -type f -print0 | sort -z)

# The next commit's files that would ship: staged (as the index holds them,
# whatever the working folder has since), not export-ignore, and not
# reported above already.
empty_blob=$(git -C "$root" hash-object -t blob /dev/null)
# Whether git archive leaves PATH out: export-ignore set on it or on a
# folder above it (a pattern such as /debian names the folder alone).
is_export_ignored() {  # PATH
  local path=$1
  while [[ -n $path && $path != . ]]; do
    [[ $(git -C "$root" check-attr export-ignore -- "$path") == *": export-ignore: set" ]] && return 0
    path=$(dirname "$path")
  done
  return 1
}
while IFS= read -r -d '' entry; do
  read -r mode blob _ <<<"${entry%%$'\t'*}"
  path=${entry#*$'\t'}
  [[ $blob == "$empty_blob" && $mode != 120000 && $mode != 160000 ]] || continue
  is_export_ignored "$path" && continue
  grep -q -x -F -- "$path" "$work/reported" && continue
  report "$path" "empty, staged, and the release tarball would hold it"
done < <(git -C "$root" ls-files -s -z)

if ((found > 0)); then
  echo "tarball: $found file(s) that a release must not carry"
  exit 1
fi
echo "tarball: clean"
