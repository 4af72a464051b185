#!/usr/bin/env bash
# Proves the README's quick start where nothing is preinstalled: a Debian 12
# or 13 minbase chroot made with debootstrap has no compiler, no Qt and no
# sound server. Runs as root on a Debian machine.
#
#   scripts/fresh-debian-check.sh [--release bookworm|trixie] CHROOT_DIR [test [FLAVOUR...]|run]
#   scripts/fresh-debian-check.sh [--release bookworm|trixie] CHROOT_DIR package DEB
#
# CHROOT_DIR is created with debootstrap when it does not exist (Debian 12,
# bookworm, unless --release says otherwise; an existing one must be of that
# release); a clean clone of this repository's HEAD is copied into it and the
# README command is run there: `test` (default) runs scripts/test.sh, with
# the flavours given or all of them (FRETLUME_PACKAGE_ONCE, when set, is
# passed on to it); `run` runs scripts/run.sh under a
# private Xvfb inside the chroot and checks that the window appears.
# `package` leaves CHROOT_DIR as it is: it installs DEB with apt (its
# dependencies only, no recommends) in a throw-away overlay of it, starts the
# installed program under a private Xvfb and checks that its window comes up
# with the class its menu entry names and an icon.
# /proc, /sys and /dev are bound into the chroot only while the check runs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage='usage: fresh-debian-check.sh [--release bookworm|trixie] CHROOT_DIR [test [FLAVOUR...]|run|package DEB]'
release=bookworm
if [[ ${1:-} == --release ]]; then
  release=${2:?$usage}
  shift 2
fi
case "$release" in
  bookworm | trixie) ;;
  *) echo "fresh-debian-check: unknown release $release (bookworm or trixie)" >&2; exit 2 ;;
esac
root=${1:?$usage}
mode=${2:-test}
flavours=()
deb=
case "$mode" in
  test) flavours=("${@:3}") ;;
  run) ;;
  package) deb=$(realpath "${3:?package mode needs the .deb to install}") ;;
  *) echo "fresh-debian-check: unknown mode $mode" >&2; echo "$usage" >&2; exit 2 ;;
esac
base=$root
layer=$base.package

# shellcheck source=scripts/debian-root.sh
source "$here/scripts/debian-root.sh"
# The package mode's overlay, after the binds inside it, and then its own
# files; also what an earlier run that was killed outright left behind.
remove_layer() {
  [[ -d $layer/merged ]] || return 0
  debian_root_unmount "$layer/merged" fresh-debian-check
  if mountpoint -q "$layer/merged"; then
    umount -l "$layer/merged" || { echo "fresh-debian-check: $layer/merged is still mounted" >&2; return 0; }
  fi
  rm -rf --one-file-system "$layer/upper" "$layer/work"
  rmdir "$layer/merged" 2>/dev/null || true
}
# Every way out unmounts (scripts/cleanup.sh), a failure or a signal
# included, and so does the start: what an earlier run that was killed
# outright left mounted goes too.
debian_root_unmount "$base" fresh-debian-check
[[ $mode != package ]] || remove_layer

debian_root_ready "$root" "$release" fresh-debian-check

if [[ $mode == package ]]; then
  # Everything the install writes goes to the overlay's upper layer, removed
  # with it; CHROOT_DIR stays a clean minbase for the next run.
  mkdir -p "$layer/upper" "$layer/work" "$layer/merged"
  cleanup_push remove_layer
  mount -t overlay overlay -o "lowerdir=$base,upperdir=$layer/upper,workdir=$layer/work" "$layer/merged"
  root=$layer/merged
fi
debian_root_mount "$root" fresh-debian-check

case "$mode" in
  test | run)
    rm -rf "$root/root/fretlume"
    git clone -q "$here" "$root/root/fretlume"
    ;;
esac

case "$mode" in
  test)
    passed=()
    [[ -z ${FRETLUME_PACKAGE_ONCE:-} ]] || passed=("FRETLUME_PACKAGE_ONCE=$FRETLUME_PACKAGE_ONCE")
    debian_root_run "$root" /root/fretlume env "${passed[@]}" scripts/test.sh "${flavours[@]}"
    ;;
  run) debian_root_run "$root" /root/fretlume scripts/chroot/run-window.sh ;;
  package)
    # The check and the parts of the tree it runs on, in a folder of its own.
    inside=$(mktemp -d "$root/tmp/fretlume-check.XXXXXX")
    mkdir -p "$inside/scripts/e2e" "$inside/scripts/chroot"
    cp "$here/scripts/cleanup.sh" "$inside/scripts/"
    cp "$here/scripts/e2e/x-env.sh" "$inside/scripts/e2e/"
    cp "$here/scripts/chroot/installed-window.sh" "$inside/scripts/chroot/"
    cp "$deb" "$inside/fretlume.deb"
    debian_root_run "$root" /root bash "${inside#"$root"}/scripts/chroot/installed-window.sh" "${inside#"$root"}/fretlume.deb"
    ;;
esac
