#!/usr/bin/env bash
# Proves the README's quick start where nothing is preinstalled: a Debian 12
# or 13 minbase chroot made with debootstrap has no compiler, no Qt and no
# sound server. Runs as root on a Debian machine.
#
#   scripts/fresh-debian-check.sh [--release bookworm|trixie] CHROOT_DIR [test [FLAVOUR...]|run]
#
# CHROOT_DIR is created with debootstrap when it does not exist (Debian 12,
# bookworm, unless --release says otherwise; an existing one must be of that
# release); a clean clone of this repository's HEAD is copied into it and the
# README command is run there: `test` (default) runs scripts/test.sh, with
# the flavours given or all of them; `run` runs scripts/run.sh under a
# private Xvfb inside the chroot and checks that the window appears.
# /proc, /sys and /dev are bound into the chroot only while the check runs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage='usage: fresh-debian-check.sh [--release bookworm|trixie] CHROOT_DIR [test [FLAVOUR...]|run]'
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
flavours=("${@:3}")

# Every way out unmounts, a failure or a signal included, and so does the
# start: mounts left by an earlier run that was killed outright go too.
binds=(proc sys dev dev/pts)
unmount_all() {
  local i
  for ((i = ${#binds[@]} - 1; i >= 0; i--)); do
    if mountpoint -q "$root/${binds[i]}"; then
      umount -l "$root/${binds[i]}" || echo "fresh-debian-check: $root/${binds[i]} is still mounted" >&2
    fi
  done
}
trap unmount_all EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
unmount_all

# debootstrap removes its own folder when it has finished: one still there
# is a root it never finished, made again from the start.
if [[ -d "$root/debootstrap" ]]; then
  echo "fresh-debian-check: $root was never finished; making it again"
  rm -rf --one-file-system "$root"
fi
if [[ ! -x "$root/bin/bash" ]]; then
  command -v debootstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq debootstrap; }
  debootstrap --variant=minbase "$release" "$root" http://deb.debian.org/debian
fi
found=$(sed -n 's/^VERSION_CODENAME=//p' "$root/etc/os-release" 2>/dev/null || true)
if [[ $found != "$release" ]]; then
  echo "fresh-debian-check: $root holds ${found:-no known release}, not $release" >&2
  exit 2
fi
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

for m in "${binds[@]}"; do
  mkdir -p "$root/$m"
  mount --bind "/$m" "$root/$m"
done
mkdir -p "$root/dev/shm" "$root/tmp"
chmod 1777 "$root/tmp"

rm -rf "$root/root/fretlume"
git clone -q "$here" "$root/root/fretlume"

case "$mode" in
  test)
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
      bash -c 'cd /root/fretlume && scripts/test.sh "$@"' _ "${flavours[@]}"
    ;;
  run)
    # The run command starts the window; under a private Xvfb we wait for it
    # to appear, then close it with the same shortcut a user would press.
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
      bash -c '
        set -e
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xdotool >/dev/null
        cd /root/fretlume
        Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>/tmp/display >/dev/null 2>&1 & xvfb=$!
        for i in $(seq 1 100); do [ -s /tmp/display ] && break; sleep 0.1; done
        export DISPLAY=:$(cat /tmp/display)
        scripts/run.sh > /tmp/run.out 2>&1 & app=$!
        for i in $(seq 1 3000); do
          id=$(xdotool search --onlyvisible --name "^(Fretlume|Audio Initlization Error)\$" 2>/dev/null | head -n1) && [ -n "$id" ] && break
          kill -0 $app 2>/dev/null || { cat /tmp/run.out; exit 1; }
          sleep 0.2
        done
        echo "window: $(xdotool getwindowname "$id")"
        # The window is there; end the program (run.sh execs it, so it is
        # the background job itself; a name would also match programs of the
        # machine outside this chroot) and the X server.
        kill $app || true; wait $app 2>/dev/null || true; kill $xvfb || true
      '
    ;;
  *) echo "unknown mode: $mode" >&2; exit 2 ;;
esac
