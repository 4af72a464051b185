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

binds=(proc sys dev dev/pts)
tree_bound=
self_bound=
unmount_all() {
  local i
  if [[ -n $tree_bound ]] && mountpoint -q "$root$here"; then
    umount -l "$root$here" || echo "arm64-chroot: $root$here is still mounted" >&2
  fi
  for ((i = ${#binds[@]} - 1; i >= 0; i--)); do
    if mountpoint -q "$root/${binds[i]}"; then
      umount -l "$root/${binds[i]}" || echo "arm64-chroot: $root/${binds[i]} is still mounted" >&2
    fi
  done
  if [[ -n $self_bound ]] && mountpoint -q "$root"; then
    umount -l "$root" || echo "arm64-chroot: $root is still mounted" >&2
  fi
}
trap unmount_all EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# shellcheck source=scripts/debian-root.sh
source "$here/scripts/debian-root.sh"
debian_root_ready "$root" "$release" arm64-chroot

# A root that is a mount point of its own, as on a real machine: a test can
# then make a private mount namespace inside.
if ! mountpoint -q "$root"; then
  mount --bind "$root" "$root"
  self_bound=1
fi
for m in "${binds[@]}"; do
  mkdir -p "$root/$m"
  mount --bind "/$m" "$root/$m"
done
mkdir -p "$root/dev/shm" "$root/tmp" "$root$here"
chmod 1777 "$root/tmp"
mount --bind "$here" "$root$here"
tree_bound=1

chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
  FRETLUME_IN_ARM64_CHROOT=1 bash -c 'cd "$1" && shift && "$@"' _ "$here" "$@"
