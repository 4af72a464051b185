#!/usr/bin/env bash
# The release tarball: the tree of a tag, as fretlume-VERSION.tar.gz with
# everything under fretlume-VERSION/, less what .gitattributes marks
# export-ignore (the Debian packaging, the CI, the git files).
#
#   scripts/release-tarball.sh [--ref REF] OUTDIR
#
# REF is the tag vVERSION (VERSION from the top CMakeLists.txt) when it
# exists, else HEAD. The same commit gives the same bytes: git archive dates
# every file with the commit's time and gzip -n stores no name or time.
# Prints the tarball's path.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage='usage: release-tarball.sh [--ref REF] OUTDIR'
ref=
if [[ ${1:-} == --ref ]]; then
  ref=${2:?$usage}
  shift 2
fi
out=${1:?$usage}

version_of() {  # REF
  git -C "$here" show "$1:CMakeLists.txt" |
    sed -n 's/^project(Fretlume VERSION \([0-9][0-9.]*\) .*/\1/p'
}
if [[ -z $ref ]]; then
  ref=HEAD
  version=$(version_of HEAD)
  if git -C "$here" rev-parse -q --verify "refs/tags/v$version" >/dev/null; then
    ref=v$version
  else
    echo "release-tarball: no tag v$version; making it from HEAD" >&2
  fi
fi
version=$(version_of "$ref")
[[ -n $version ]] || { echo "release-tarball: no version in $ref's CMakeLists.txt" >&2; exit 1; }

mkdir -p "$out"
tarball=$(realpath "$out")/fretlume-$version.tar.gz
git -C "$here" archive --format=tar --prefix="fretlume-$version/" "$ref" | gzip -9n >"$tarball.part"
mv "$tarball.part" "$tarball"
echo "$tarball"
