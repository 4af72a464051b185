#!/usr/bin/env bash
# The release as a distribution takes it, from this checkout: a free licence
# throughout, one version everywhere it is written, and a tarball that is
# the same bytes each time and holds what a release ships and nothing else.
#   release_test.sh
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# Only a checkout has the commit to make the tarball of (an unpacked tarball
# has none, and some chroots have no git): 77 tells ctest the test is skipped.
git -C "$here" rev-parse -q --verify HEAD >/dev/null 2>&1 || { echo "SKIP: not a git checkout"; exit 77; }
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The licence: the GPL's full text at the top, the same licence named by the
# package's copyright file, the README and the AppStream data, and no file
# of the tree left under terms that forbid sharing or changing it.
if ! grep -q '^ *GNU GENERAL PUBLIC LICENSE$' "$here/LICENSE" || ! grep -q '^ *Version 3, 29 June 2007$' "$here/LICENSE"; then
  fail "LICENSE is not the GPL version 3"
fi
copyright=$here/debian/copyright
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
  fail "debian/copyright is not machine-readable"
grep -qx 'Files: \*' "$copyright" || fail "debian/copyright does not cover every file (no Files: *)"
while read -r name; do
  case "$name" in
    GPL-3+ | CC0-1.0) ;;
    *) fail "debian/copyright names the licence '$name'" ;;
  esac
  grep -qx "License: $name" "$copyright" || fail "debian/copyright has no text for $name"
done < <(sed -n 's/^License: \(.*\)/\1/p' "$copyright" | sort -u)
grep -q 'GPL-3.0-or-later' "$here/README.md" || fail "the README names no licence"
for metainfo in "$here"/app/desktop/*.metainfo.xml.in; do
  grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "${metainfo##*/}: project_license"
done
restrictive=$(git -C "$here" grep -l -i -E 'all rights reserved|may not be redistributed|proprietary' -- ':!LICENSE' ':!tests/package/release_test.sh')
[[ -z $restrictive ]] || fail "files under non-free terms: $restrictive"

# One version: the tree's, the package's upstream part, the newest AppStream
# release, the manual pages and NEWS.
version=$(sed -n 's/^project(Fretlume VERSION \([0-9.]*\) .*/\1/p' "$here/CMakeLists.txt")
debian=$(sed -n '1s/^fretlume (\([^)-]*\)-[^)]*).*/\1/p' "$here/debian/changelog")
[[ $debian == "$version" ]] || fail "debian/changelog is at '$debian', the tree at $version"
for metainfo in "$here"/app/desktop/*.metainfo.xml.in; do
  newest=$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
  [[ $newest == "$version" ]] || fail "${metainfo##*/}: newest release $newest, not $version"
done
for page in "$here"/packaging/man/*.1; do
  grep -q "^\.TH .* \"Fretlume $version\"" "$page" || fail "${page##*/} is not of $version"
done
head -n1 "$here/NEWS" | grep -qx "Fretlume $version (.*)" || fail "NEWS does not start with $version"

# The tarball: twice from the same commit, the same bytes.
first=$("$here/scripts/release-tarball.sh" --ref HEAD "$work/a" 2>/dev/null) || fail "no tarball"
second=$("$here/scripts/release-tarball.sh" --ref HEAD "$work/b" 2>/dev/null) || fail "no second tarball"
[[ ${first##*/} == "fretlume-$version.tar.gz" ]] || fail "the tarball is named ${first##*/}"
cmp -s "$first" "$second" || fail "two tarballs of one commit differ"
listing=$(tar -tzf "$first") || fail "the tarball cannot be read"
# PATH | SHIPPED (yes/no)
cases=(
  "LICENSE|yes" "NEWS|yes" "CMakeLists.txt|yes" "README.md|yes" "packaging/man/Fretlume.1|yes"
  "app/desktop/org.fretlume.Fretlume.metainfo.xml.in|yes" "po/LINGUAS|yes" "po/de.po|yes" "scripts/e2e/lib.sh|yes"
  "debian/control|no" ".ci/run|no" ".gitignore|no" ".gitattributes|no"
)
for c in "${cases[@]}"; do
  path=${c%|*} want=${c#*|}
  if grep -qx "fretlume-$version/$path" <<<"$listing"; then got=yes; else got=no; fi
  [[ $got == "$want" ]] || fail "the tarball has $path: $got (should: $want)"
done
outside=$(grep -v "^fretlume-$version/" <<<"$listing")
[[ -z $outside ]] || fail "the tarball has files outside fretlume-$version/: $outside"

# The package's configure step (debian/rules, dry run): the store address
# passed on only when given, the tests left out under nocheck, Qt's host
# tools named when cross-built.
# ENVIRONMENT | WANTED IN THE COMMAND | NOT WANTED
rules_cases=(
  "FRETLUME_STORE_URL=https://store.example.net/app|\"-DFRETLUME_STORE_URL=https://store.example.net/app\"|FRETLUME_BUILD_TESTS"
  "FRETLUME_STORE_URL=|-DFRETLUME_BUILD_BENCH=OFF|FRETLUME_STORE_URL="
  "DEB_BUILD_OPTIONS=nocheck|-DFRETLUME_BUILD_TESTS=OFF|QT_HOST_PATH"
  "DEB_HOST_ARCH=arm64 DEB_HOST_GNU_TYPE=aarch64-linux-gnu|-DQT_HOST_PATH=/usr|-DFRETLUME_BUILD_TESTS=OFF"
)
if [[ -f /usr/share/dpkg/architecture.mk ]]; then
  for c in "${rules_cases[@]}"; do
    IFS='|' read -r vars want unwanted <<<"$c"
    read -ra assignments <<<"$vars"
    command=$(cd "$here" && env -u FRETLUME_STORE_URL -u DEB_BUILD_OPTIONS -u DEB_BUILD_PROFILES "${assignments[@]}" \
      make -s -n -f debian/rules override_dh_auto_configure 2>&1 | grep '^dh_auto_configure')
    [[ $command == *"$want"* ]] || fail "debian/rules with $vars: no $want in: $command"
    [[ $command != *"$unwanted"* ]] || fail "debian/rules with $vars: $unwanted in: $command"
  done
fi

((failures == 0)) && echo "PASS release" || exit 1
