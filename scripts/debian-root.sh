# shellcheck shell=bash
# The minbase root the chroot scripts run in, made once and kept, and what
# they do in it. Sourced by scripts/fresh-debian-check.sh and
# scripts/arm64-chroot.sh.
#
#   debian_root_ready ROOT RELEASE WHO
#       Makes ROOT a Debian RELEASE minbase root with debootstrap unless it
#       already is one, and gives it this machine's resolver. WHO names the
#       calling script in what it says. Exits 2 when ROOT holds another release.
#   debian_root_mount ROOT WHO [TREE]
#       Makes ROOT a mount point of its own (as on a real machine, so that a
#       test inside can make a private mount namespace), binds /proc, /sys
#       and /dev into it, and TREE (a folder of this machine) at its own
#       path when given. All of it is unmounted when the shell exits
#       (scripts/cleanup.sh).
#   debian_root_unmount ROOT WHO [TREE]
#       Unmounts the binds debian_root_mount made, or that an earlier run
#       killed outright left behind.
#   debian_root_run ROOT DIR [NAME=VALUE...] COMMAND [ARGS...]
#       Runs COMMAND in ROOT, from its folder DIR, with a clean environment
#       (HOME=/root, the usual PATH, TERM=dumb, and the NAME=VALUEs).

# shellcheck source=scripts/cleanup.sh
source "$(dirname "${BASH_SOURCE[0]}")/cleanup.sh"

_debian_root_binds=(proc sys dev dev/pts)

debian_root_ready() {
  local root=$1 release=$2 who=$3 found
  # debootstrap removes its own folder when it has finished: one still there
  # is a root it never finished, made again from the start.
  if [[ -d "$root/debootstrap" ]]; then
    echo "$who: $root was never finished; making it again"
    rm -rf --one-file-system "$root"
  fi
  if [[ ! -x "$root/bin/bash" ]]; then
    command -v debootstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq debootstrap; }
    debootstrap --variant=minbase "$release" "$root" http://deb.debian.org/debian
  fi
  found=$(sed -n 's/^VERSION_CODENAME=//p' "$root/etc/os-release" 2>/dev/null || true)
  if [[ $found != "$release" ]]; then
    echo "$who: $root holds ${found:-no known release}, not $release" >&2
    exit 2
  fi
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
}

debian_root_mount() {
  local root=$1 who=$2 tree=${3:-} self='' m
  if ! mountpoint -q "$root"; then
    mount --bind "$root" "$root"
    self=1
  fi
  cleanup_push debian_root_unmount "$root" "$who" "$tree" "$self"
  for m in "${_debian_root_binds[@]}"; do
    mkdir -p "$root/$m"
    mount --bind "/$m" "$root/$m"
  done
  mkdir -p "$root/dev/shm" "$root/tmp"
  chmod 1777 "$root/tmp"
  if [[ -n $tree ]]; then
    mkdir -p "$root$tree"
    mount --bind "$tree" "$root$tree"
  fi
}

# The fourth argument, when not empty, says that ROOT itself was bound onto
# itself, and goes too.
debian_root_unmount() {
  local root=$1 who=$2 tree=${3:-} self=${4:-} i points=()
  [[ -z $tree ]] || points+=("$root$tree")
  for ((i = ${#_debian_root_binds[@]} - 1; i >= 0; i--)); do
    points+=("$root/${_debian_root_binds[i]}")
  done
  [[ -z $self ]] || points+=("$root")
  for i in "${points[@]}"; do
    if mountpoint -q "$i"; then
      umount -l "$i" || echo "$who: $i is still mounted" >&2
    fi
  done
}

debian_root_run() {
  local root=$1 dir=$2
  shift 2
  chroot "$root" /usr/bin/env -i -C "$dir" HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb "$@"
}
