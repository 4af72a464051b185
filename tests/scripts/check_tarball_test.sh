#!/usr/bin/env bash
# scripts/check-tarball.sh on small planted git trees that carry the tree's
# own scripts/release-tarball.sh: each case plants one thing and names the
# file the checker must report ("-" where the release would be clean).
# Last, the checker on this checkout, which must pass.
#   check_tarball_test.sh
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
checker=$here/scripts/check-tarball.sh
# shellcheck source=scripts/cleanup.sh
source "$here/scripts/cleanup.sh"
# shellcheck source=tests/scripts/cases.sh
source "$here/tests/scripts/cases.sh"
work=$(mktemp -d)
cleanup_push rm -rf "$work"

commit() {  # TREE
  git -C "$1" add -A
  git -C "$1" -c user.name=test -c user.email=test@invalid commit -q -m planted
}

base=$work/base
mkdir -p "$base/scripts" "$base/debian"
echo 'project(Fretlume VERSION 1.2.3 LANGUAGES CXX)' >"$base/CMakeLists.txt"
echo 'Fretlume' >"$base/README.md"
echo 'Source: fretlume' >"$base/debian/control"
echo '/debian export-ignore' >"$base/.gitattributes"
cp "$here/scripts/release-tarball.sh" "$base/scripts/"
git -C "$base" init -q
commit "$base"

# What each case plants, in the tree given.
plant_nothing() { :; }
plant_empty_committed() { : >"$1/o6.txt"; commit "$1"; }
plant_empty_ignored() { : >"$1/debian/docs"; commit "$1"; }
plant_empty_staged() { : >"$1/notes.txt"; git -C "$1" add notes.txt; }
plant_empty_untracked() { : >"$1/notes.txt"; }
# A tarball script that packs the working folder instead of git's tree:
# an untracked file of the folder lands in the release.
plant_folder_packed() {
  cat >"$1/scripts/release-tarball.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${3:?}
mkdir -p "$out" "$out/fretlume-1.2.3"
(cd "$here" && tar --exclude=.git -cf - .) | tar -xf - -C "$out/fretlume-1.2.3"
tar -C "$out" -czf "$out/fretlume-1.2.3.tar.gz" fretlume-1.2.3
echo "$out/fretlume-1.2.3.tar.gz"
EOF
  commit "$1"
  mkdir -p "$1/build"
  echo 'a build log' >"$1/build/log.txt"
}

# PLANT | FILE REPORTED
cases=(
  "nothing|-"
  "empty_committed|o6.txt: empty, and in the release tarball"
  "empty_ignored|-"
  "empty_staged|notes.txt: empty, staged"
  "empty_untracked|-"
  "folder_packed|build/log.txt: in the release tarball, and git does not track it"
)

n=0
for case in "${cases[@]}"; do
  IFS='|' read -r plant want <<<"$case"
  n=$((n + 1))
  tree=$work/$n
  cp -a "$base" "$tree"
  "plant_$plant" "$tree"
  output=$("$checker" "$tree" 2>&1)
  status=$?
  if [[ $want == - ]]; then
    ((status == 0)) || case_failed "$plant: the release is clean; the checker said ($status): $output"
  elif ((status != 1)); then
    case_failed "$plant: must fail with 1, got $status: $output"
  elif [[ $output != *"$want"* ]]; then
    case_failed "$plant: must be reported as '$want', got: $output"
  fi
done

# A checkout of the tree; the tree unpacked from a tarball has no git.
if git -C "$here" rev-parse -q --verify HEAD >/dev/null 2>&1; then
  n=$((n + 1))
  output=$("$checker" "$here" 2>&1) || case_failed "this checkout's release tarball would carry: $output"
fi

cases_verdict "$n"
