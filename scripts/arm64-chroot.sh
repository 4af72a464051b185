#!/usr/bin/env bash
# Runs a command of this tree inside a Debian chroot of its own, for the arm64
# flavour on a machine whose own packages cannot take the arm64 development
# packages beside them (multiarch wants the same version of every shared
# library for both architectures; apt would replace installed ones to fit).
#
#   scripts/arm64-chroot.sh CHROOT_DIR COMMAND [ARGS...]
#
# CHROOT_DIR is a minbase chroot of this machine's release (Debian 12 or 13),
# made with debootstrap when it does not exist and kept between runs, so the
# packages the flavour installs into it (scripts/setup.sh --arm64) are
# installed once. This tree is bound into it at its own path, so COMMAND
# (run from the top of the tree) writes its build folders here, under
# build/, as it would outside. /proc, /sys and /dev are bound only while
# COMMAND runs. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=${1:?usage: arm64-chroot.sh CHROOT_DIR COMMAND [ARGS...]}
shift
(($#)) || { echo "usage: arm64-chroot.sh CHROOT_DIR COMMAND [ARGS...]" >&2; exit 2; }
release=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
case "$release" in
  bookworm | trixie) ;;
  *) release=bookworm ;;
esac

# shellcheck source=scripts/debian-root.sh
source "$here/scripts/debian-root.sh"
debian_root_ready "$root" "$release" arm64-chroot
debian_root_mount "$root" arm64-chroot "$here"
debian_root_run "$root" "$here" FRETLUME_IN_ARM64_CHROOT=1 "$@"
