#!/usr/bin/env bash
# scripts/check-doc-paths.sh on a small planted git tree: each case is one
# line of a page, and the path the checker must report for it ("-" where
# every path on it is there). Last, the checker on this checkout, which
# must pass.
#   check_doc_paths_test.sh
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
checker=$here/scripts/check-doc-paths.sh
# shellcheck source=scripts/cleanup.sh
source "$here/scripts/cleanup.sh"
# shellcheck source=tests/scripts/cases.sh
source "$here/tests/scripts/cases.sh"
work=$(mktemp -d)
cleanup_push rm -rf "$work"

# The planted tree: a few tracked files, and one only on disk.
base=$work/base
mkdir -p "$base"/{scripts,display,tests/support,bench/accuracy,docs}
touch "$base"/scripts/run.sh "$base"/display/DisplayLoop.{h,cpp} "$base"/tests/support/Signals.h \
  "$base"/bench/accuracy/README.md "$base"/docs/page.md "$base"/README.md
git -C "$base" init -q
git -C "$base" add -A
git -C "$base" -c user.name=test -c user.email=test@invalid commit -q -m planted
touch "$base/scripts/local.sh"

# PAGE | LINE | PATH REPORTED (the backquotes are Markdown's, not the shell's)
# shellcheck disable=SC2016
cases=(
  'README.md|Run `scripts/run.sh` first.|-'
  'README.md|Run `scripts/gone.sh` first.|scripts/gone.sh'
  'README.md|Only here: `scripts/local.sh`, untracked.|scripts/local.sh'
  'README.md|The loop is display/DisplayLoop.* in the tree.|-'
  'README.md|The voice is `display/ReadingVoice.*`.|display/ReadingVoice.*'
  'README.md|Shared: `tests/support/`.|-'
  'README.md|Shared: `tests/common/`.|tests/common/'
  'README.md|[the page](docs/page.md#top) and [this one](#top)|-'
  'docs/page.md|[the report](../bench/accuracy/README.md#set)|-'
  'docs/page.md|[the results](../bench/accuracy/RESULTS.md)|../bench/accuracy/RESULTS.md'
  'docs/page.md|![the window](window.png)|window.png'
  'docs/page.md|[elsewhere](https://example.org/scripts/gone.sh), /usr/share/doc/scripts/gone|-'
  'docs/page.md|[outside](../../etc/passwd)|../../etc/passwd'
)

n=0
for case in "${cases[@]}"; do
  IFS='|' read -r page line want <<<"$case"
  n=$((n + 1))
  tree=$work/$n
  cp -a "$base" "$tree"
  printf '# Planted\n%s\n' "$line" >"$tree/$page"
  output=$("$checker" "$tree" 2>&1)
  status=$?
  if [[ $want == - ]]; then
    ((status == 0)) || case_failed "$page: '$line' names only paths that are there; the checker said ($status): $output"
  elif ((status != 1)); then
    case_failed "$page: '$line' must fail with 1, got $status: $output"
  elif [[ $output != *"$page:2: $want: "* ]]; then
    case_failed "$page: '$line' must be reported as '$page:2: $want: ...', got: $output"
  fi
done

n=$((n + 1))
output=$("$checker" "$here" 2>&1) || case_failed "this checkout's README or docs/ name paths that are not there: $output"

cases_verdict "$n"
