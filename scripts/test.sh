#!/usr/bin/env bash
# Installs what is missing and runs the whole test suite, each flavour in a
# fresh build folder:
#   lint     - the layering check, clang-tidy and cppcheck on our own code,
#              both editions (scripts/lint.sh); any finding fails
#   release  - every test, the end-to-end tests on a private X server and
#              PulseAudio daemon included
#   asan     - AddressSanitizer + UndefinedBehaviorSanitizer: every test
#   tsan     - ThreadSanitizer: the unit tests and the real-server capture
#              tests (Qt is not instrumented, so nothing that runs it)
#   package  - a build with the Debian package flags: the analysis tests
#              (bit-identical there too), then the .deb checked by lintian and
#              hardening-check and installed in a clean minbase chroot of
#              the machine's own release (FRETLUME_PACKAGE_CHROOT, default
#              /var/tmp/fretlume-<codename>; made with debootstrap on first
#              use; needs root)
# Warnings are errors here. A build that fails fails its flavour and the
# next flavour still runs. The run ends with a summary, one line per flavour
# (passed; failed, and what; not run), kept in build/test/summary.txt; the
# exit status is 0 only when every flavour passed.
#   scripts/test.sh [lint|release|asan|tsan|package ...]   (default: all five, lint first)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

flavours=("$@")
((${#flavours[@]})) || flavours=(lint release asan tsan package)
root="$here/build/test"
mkdir -p "$root"
# shellcheck source=scripts/test-summary.sh
source "$here/scripts/test-summary.sh"
summary_start "$root/summary.txt" "${flavours[@]}"
finish() {
  local rc=$?
  trap - EXIT
  summary_print || ((rc)) || rc=1
  exit $rc
}
trap finish EXIT

"$here/scripts/setup.sh" --test

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

status=0
for flavour in "${flavours[@]}"; do
  dir="$root/$flavour"
  rm -rf "$dir"
  if [[ $flavour == lint ]]; then
    echo "=== lint"
    if "$here/scripts/lint.sh" "$dir"; then summary_passed lint; else summary_failed lint "findings above"; status=1; fi
    continue
  fi
  labels=()
  case "$flavour" in
    release) opts=(-DCMAKE_BUILD_TYPE=Release) ;;
    asan) opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DFRETLUME_SANITIZE=address,undefined") ;;
    tsan) opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRETLUME_SANITIZE=thread); labels=(-L 'unit|pulse' -LE qt) ;;
    package)
      opts=(-DCMAKE_BUILD_TYPE=Release -DFRETLUME_DEB_HARDENING=ON -DCMAKE_INSTALL_PREFIX=/usr -DFRETLUME_BUILD_BENCH=OFF
        ${FRETLUME_PACKAGE_CHROOT+"-DFRETLUME_PACKAGE_CHROOT=$FRETLUME_PACKAGE_CHROOT"})
      labels=(-L 'package|analysis') ;;
    *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
  esac
  echo "=== $flavour: build"
  if ! "$here/scripts/build.sh" "$dir" -DFRETLUME_WERROR=ON "${opts[@]}"; then
    summary_failed "$flavour" "the build"
    status=1
    continue
  fi
  echo "=== $flavour: test"
  if (cd "$dir" && ctest --output-on-failure --parallel "$(nproc)" "${labels[@]}"); then
    summary_passed "$flavour"
  else
    summary_ctest "$flavour" "$dir"
    status=1
  fi
done
exit $status
