#!/usr/bin/env bash
# Installs what is missing and runs the whole test suite, each flavour in a
# fresh build folder:
#   lint     - the layering check, the paths the README and docs/ name, the
#              release tarball's files, the format check, clang-tidy and
#              cppcheck on our own code, both editions, and ShellCheck on
#              every shell script of ours (scripts/lint.sh); any finding
#              fails
#   release  - every test, the end-to-end tests on a private X server and
#              PulseAudio daemon included
#   asan     - AddressSanitizer + UndefinedBehaviorSanitizer: every test
#   tsan     - ThreadSanitizer: the unit tests and the real-server capture
#              tests (Qt is not instrumented, so nothing that runs it)
#   package  - the release tarball and Debian source package of HEAD built
#              twice with dpkg-buildpackage in a clean minbase chroot of the
#              machine's own release (its build runs the analysis tests
#              under the package flags), the .debs compared byte for byte,
#              lintian on the source and binaries, and the package's
#              autopkgtest on the installed program (scripts/package-check.sh;
#              the chroot, FRETLUME_PACKAGE_CHROOT, default
#              /var/tmp/fretlume-build-<codename>, is made with debootstrap
#              on first use; needs root); results in build/test/package.
#              FRETLUME_PACKAGE_ONCE=1 leaves out the second build and the
#              comparison
#   arm64    - cross-built for arm64 with the Debian package flags (branch
#              protection included) and run under qemu-user: every unit and
#              analysis test in both editions, the accuracy tool's test, the
#              capture tests and three end-to-end tests on a private X server
#              and PulseAudio daemon of this machine (the arm64 package is
#              scripts/package-check.sh --arch arm64). Installs what it needs
#              (scripts/setup.sh --arm64). With FRETLUME_ARM64_CHROOT=DIR it
#              all runs in a Debian chroot of its own (scripts/arm64-chroot.sh;
#              made with debootstrap on first use; needs root), for machines
#              whose packages cannot take the arm64 ones beside them; the
#              results land in build/test/arm64 all the same.
# Warnings are errors here. A build that fails fails its flavour and the
# next flavour still runs. The run ends with a summary, one line per flavour
# (passed; failed, and what; not run), kept in build/test/summary.txt; the
# exit status is 0 only when every flavour passed. FRETLUME_TEST_ROOT names
# another folder for the build folders and the summary (default build/test),
# for two runs of this tree at once.
#   scripts/test.sh [lint|release|asan|tsan|package|arm64 ...]   (default: the first five, lint first)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

flavours=("$@")
((${#flavours[@]})) || flavours=(lint release asan tsan package)
root=$(realpath -m "${FRETLUME_TEST_ROOT:-$here/build/test}")
mkdir -p "$root"
# shellcheck source=scripts/test-summary.sh
source "$here/scripts/test-summary.sh"
# shellcheck source=scripts/cleanup.sh
source "$here/scripts/cleanup.sh"
summary_start "$root/summary.txt" "${flavours[@]}"
# However the run ends, the summary is printed, and a flavour that did not
# pass fails the run.
cleanup_push summary_finish

# The arm64 flavour installs its own set, where it runs.
if [[ " ${flavours[*]} " != " arm64 " ]]; then
  "$here/scripts/setup.sh" --test
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# The end-to-end tests wait on real-time sound most of the time: two at once
# on 2 processors kept them busy an eighth of the time (measured). So on a
# machine of fewer than 6 processors CTest is given twice as many slots as
# there are processors, and each end-to-end test half of the processors
# (rounded down, at least one): four or more run at once, and the other tests
# share the processors two to one, which costs them nothing but a turn. On
# more, the slots are the processors and each end-to-end test holds 3.
# Under emulation (arm64) they keep a processor busy: the slots are the
# processors, and each holds 3.
cores=$(nproc)
if ((cores >= 6)); then
  test_slots=$cores
  e2e_processors=3
else
  test_slots=$((cores * 2))
  e2e_processors=$((cores >= 2 ? cores / 2 : 1))
fi

status=0
for flavour in "${flavours[@]}"; do
  dir="$root/$flavour"
  rm -rf "$dir"
  if [[ $flavour == lint ]]; then
    echo "=== lint (at $(date +%T))"
    if "$here/scripts/lint.sh" "$dir"; then summary_passed lint; else summary_failed lint "findings above"; status=1; fi
    continue
  fi
  if [[ $flavour == package ]]; then
    twice=(--twice) twice_note=
    [[ ${FRETLUME_PACKAGE_ONCE:-} != 1 ]] || { twice=(); twice_note="; built once, FRETLUME_PACKAGE_ONCE=1"; }
    echo "=== package (at $(date +%T)${twice_note:-})"
    if "$here/scripts/package-check.sh" "${twice[@]}" --out "$dir"; then summary_passed package; else summary_failed package "see scripts/package-check.sh's output above"; status=1; fi
    continue
  fi
  labels=()
  slots=$e2e_processors
  jobs=$test_slots
  case "$flavour" in
    release) opts=(-DCMAKE_BUILD_TYPE=Release) ;;
    asan) opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DFRETLUME_SANITIZE=address,undefined") ;;
    tsan) opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRETLUME_SANITIZE=thread); labels=(-L 'unit|pulse' -LE qt) ;;
    arm64)
      if [[ -n ${FRETLUME_ARM64_CHROOT:-} && -z ${FRETLUME_IN_ARM64_CHROOT:-} ]]; then
        echo "=== arm64: in the chroot $FRETLUME_ARM64_CHROOT"
        if "$here/scripts/arm64-chroot.sh" "$FRETLUME_ARM64_CHROOT" FRETLUME_TEST_ROOT="$root" scripts/test.sh arm64; then
          summary_passed arm64
        else
          summary_failed arm64 "in the chroot: its summary is above"
          status=1
        fi
        continue
      fi
      "$here/scripts/setup.sh" --arm64 || { summary_failed arm64 "the set-up"; status=1; continue; }
      opts=("-DCMAKE_TOOLCHAIN_FILE=$here/cmake/toolchain-arm64.cmake" -DCMAKE_BUILD_TYPE=Release
        -DFRETLUME_DEB_HARDENING=ON -DCMAKE_INSTALL_PREFIX=/usr)
      # The benchmarks are built (the accuracy tool among them) but not
      # run: times under emulation say nothing about an ARM processor.
      labels=(-L 'unit|analysis|bench|pulse|e2e')
      slots=3
      jobs=$cores ;;
    *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
  esac
  echo "=== $flavour: build (at $(date +%T))"
  if ! "$here/scripts/build.sh" "$dir" -DFRETLUME_WERROR=ON "-DFRETLUME_E2E_PROCESSORS=$slots" "${opts[@]}"; then
    summary_failed "$flavour" "the build"
    status=1
    continue
  fi
  echo "=== $flavour: test (at $(date +%T))"
  if (cd "$dir" && ctest --output-on-failure --parallel "$jobs" "${labels[@]}"); then
    summary_passed "$flavour"
  else
    summary_ctest "$flavour" "$dir"
    status=1
  fi
done
echo "=== done (at $(date +%T))"
exit $status
