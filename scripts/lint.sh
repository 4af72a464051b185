#!/usr/bin/env bash
# Static checks of our own code, both editions, tests and benchmarks included:
#   layers         the include rules between the layers (scripts/check-layers.sh)
#   doc paths      every path of the tree that the README and docs/ name is
#                  there (scripts/check-doc-paths.sh)
#   tarball        the release tarball would hold no empty file and none that
#                  git does not track (scripts/check-tarball.sh)
#   format         every source of ours as clang-format 19 writes it with the
#                  root .clang-format (`scripts/lint.sh --fix` rewrites them so)
#   clang-tidy     clang-tidy 19 with the checks in .clang-tidy at the root of
#                  the tree (the same version on Debian 12 and 13, as for the
#                  format, so that what passes on one passes on the other)
#   cppcheck       warning, performance and portability checks
#   ShellCheck     every shell script of ours (scripts/, .ci/, bench/, tests/)
#   translations   every shipped language translated in full, and no text of
#                  the window side written outside the translation system
#                  (scripts/check-translations.py)
# The C++ checks read every source of analysis/ capture/ display/ app/
# toolkit/ edition/ tests/ bench/ in the compile database. Each edition's sources are compiled with their own
# definitions, so each is checked as built. System, Qt and gtest headers and
# what uic and moc write into the build folder are not ours and not checked.
# Exits non-zero on any finding.
#   scripts/lint.sh [BUILD_DIR]    (default: build/lint)
#   scripts/lint.sh --fix          formats the sources in place, and only that
# Reports are kept in BUILD_DIR/lint/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
folders='analysis|capture|display|app|toolkit|edition|tests|bench'
clang_format=clang-format-19
clang_tidy=clang-tidy-19

# Our C++ sources, NUL-separated, relative to the tree.
own_sources() {
  (cd "$here" && find ${folders//|/ } -type f \( -name '*.h' -o -name '*.inl' -o -name '*.cpp' \) -print0 | sort -z)
}

if [[ ${1:-} == --fix ]]; then
  command -v "$clang_format" >/dev/null || { echo "lint: $clang_format is missing; scripts/setup.sh --test installs it" >&2; exit 2; }
  own_sources | (cd "$here" && xargs -0 "$clang_format" -i --style=file)
  exit 0
fi
dir=$(realpath -m "${1:-$here/build/lint}")
jobs=$(nproc)

status=0
# The layering: no include across a forbidden boundary. It needs no
# build, so it runs first; its findings count like the others.
echo "=== lint: layers"
"$here/scripts/check-layers.sh" "$here" || status=1
# The pages' paths and the release's files need no build either.
echo "=== lint: doc paths"
"$here/scripts/check-doc-paths.sh" "$here" || status=1
echo "=== lint: tarball"
"$here/scripts/check-tarball.sh" "$here" || status=1

# The translations need no build either: lupdate reads the sources.
echo "=== lint: translations"
"$here/scripts/check-translations.py" "$here" || status=1

for tool in "$clang_format" "$clang_tidy" cppcheck shellcheck; do
  if ! command -v "$tool" >/dev/null; then
    echo "lint: $tool is missing; scripts/setup.sh --test installs it" >&2
    exit 2
  fi
done
# Which versions judged the tree: a finding on one machine and not on another
# is first a question of versions.
echo "=== lint: tools"
"$clang_format" --version | head -n 1
echo "clang-tidy: $("$clang_tidy" --version | sed -n 's/.*LLVM version \([0-9.]*\).*/\1/p' | head -n 1)"
cppcheck --version | head -n 1
echo "ShellCheck $(shellcheck --version | sed -n 's/^version: //p')"

# The shell: every script of ours, sourced files followed from where they are
# sourced (-x), each judged on its own too.
echo "=== lint: shellcheck"
mapfile -t scripts < <(cd "$here" && { find scripts bench tests -name '*.sh' -type f; echo .ci/run; } | sort)
if ! (cd "$here" && shellcheck -x --severity=style --format=gcc "${scripts[@]}"); then
  echo "lint: shellcheck: findings above"
  status=1
fi

# The format: each source exactly as clang-format writes it.
echo "=== lint: format"
unformatted=0
while IFS= read -r -d '' source; do
  if ! "$clang_format" --style=file "$here/$source" | cmp -s - "$here/$source"; then
    echo "$source: not as $clang_format writes it (scripts/lint.sh --fix)"
    unformatted=$((unformatted + 1))
  fi
done < <(own_sources)
if ((unformatted > 0)); then
  echo "lint: format: $unformatted file(s)"
  status=1
fi

# Configure, and generate what the sources include from the build folder
# (the uic headers and moc output): the *_autogen targets. Nothing else
# needs to be built.
mkdir -p "$(dirname "$dir")"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug >"$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log"; exit 1; }
mapfile -t autogen < <(ninja -C "$dir" -t targets all | sed -n 's/^\([^:]*_autogen\): phony$/\1/p')
ninja -C "$dir" "${autogen[@]}" >"$dir.autogen.log" 2>&1 || { cat "$dir.autogen.log"; exit 1; }

db="$dir/compile_commands.json"
mapfile -t sources < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$db" | grep -E "^$here/($folders)/" | sort -u)
if ((${#sources[@]} == 0)); then
  echo "lint: no sources of ours in $db" >&2
  exit 1
fi
out="$dir/lint"
rm -rf "$out"
mkdir -p "$out/tidy"

# Prints the findings in the logs given; fails on any.
report() {  # TOOL LOG...
  local tool=$1 line count=0
  shift
  while IFS= read -r line; do
    echo "${line#"$here/"}"
    count=$((count + 1))
  done < <(grep -h -E '^/[^ ]+:[0-9]+:[0-9]+: (warning|error|style|performance|portability): ' "$@" |
           sed 's/,-warnings-as-errors\]$/]/' | sort -u)
  if ((count > 0)); then
    echo "lint: $tool: $count finding(s); details in $out/"
    status=1
  fi
}

# clang-tidy, one process per source, as many at once as there are cores.
# It runs every compile command the database has for the source, so both
# editions. Each writes its own log, so that reports do not interleave.
# shellcheck disable=SC2317  # run by xargs, through the bash -c below
tidy_one() {  # SOURCE
  local log
  log="$out/tidy/$(printf '%s' "${1#"$here/"}" | tr / _).log"
  "$clang_tidy" -p "$dir" --quiet --use-color=false "$1" >"$log" 2>&1 || touch "$log.failed"
}
export -f tidy_one
export here dir out clang_tidy
echo "=== lint: clang-tidy on ${#sources[@]} sources"
start=$SECONDS
# shellcheck disable=SC2016  # "$1" is the child shell's: the source xargs passes
printf '%s\0' "${sources[@]}" | xargs -0 -n 1 -P "$jobs" bash -c 'tidy_one "$1"' _
report clang-tidy "$out"/tidy/*.log
# A failure without a finding (a crash, a bad option) must not pass either.
for marker in "$out"/tidy/*.failed; do
  [[ -e $marker ]] || continue
  log=${marker%.failed}
  if ! grep -q -E '^/[^ ]+:[0-9]+:[0-9]+: (warning|error): ' "$log"; then
    echo "lint: clang-tidy failed without a finding:"
    cat "$log"
    status=1
  fi
done
echo "=== lint: clang-tidy took $((SECONDS - start)) s"

# cppcheck on the same compile commands. It reads none of Qt's headers,
# and moc's output refuses to compile without the revision that Qt's
# qtmetamacros.h defines, so it is passed in from there.
qtcore=$(grep -o -m 1 -- '-isystem [^ ]*/QtCore' "$db" | head -n 1 | cut -d ' ' -f 2)
moc_revision=$(sed -n 's/^#define Q_MOC_OUTPUT_REVISION \([0-9]*\).*/\1/p' "$qtcore/qtmetamacros.h" 2>/dev/null || true)
if [[ -z $moc_revision ]]; then
  echo "lint: cannot find Q_MOC_OUTPUT_REVISION in Qt's headers" >&2
  exit 1
fi
filters=()
for folder in ${folders//|/ }; do
  filters+=("--file-filter=$here/$folder/*")
done
# cppcheck 2.11 and later limit the analysis of branches unless asked for
# the whole of it, which 2.10 always did.
depth=()
if cppcheck --help | grep -q -- '--check-level='; then
  depth=(--check-level=exhaustive)
fi
echo "=== lint: cppcheck"
start=$SECONDS
cppcheck_status=0
# From a folder outside the tree: cppcheck 2.17 shortens the paths of files
# below the working folder, and then matches neither the filters nor the
# report's pattern, which both take the full path.
(cd / && cppcheck --project="$db" "${filters[@]}" -i"$dir" \
  --library=googletest --library=qt -DQ_MOC_OUTPUT_REVISION="$moc_revision" \
  --enable=warning,performance,portability --inline-suppr \
  --suppress=missingIncludeSystem "--suppress=*:$dir/*" \
  "${depth[@]}" --error-exitcode=1 -j "$jobs" --quiet \
  --template='{file}:{line}:{column}: {severity}: {message} [{id}]' \
  >"$out/cppcheck.log" 2>&1) || cppcheck_status=$?
report cppcheck "$out/cppcheck.log"
if ((cppcheck_status != 0)) &&
   ! grep -q -E '^/[^ ]+:[0-9]+:[0-9]+: ' "$out/cppcheck.log"; then
  echo "lint: cppcheck failed without a finding:"
  cat "$out/cppcheck.log"
  status=1
fi
echo "=== lint: cppcheck took $((SECONDS - start)) s"

if ((status == 0)); then
  echo "=== lint: clean"
fi
exit $status
