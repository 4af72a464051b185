#!/usr/bin/env bash
# Proves the README's quick start where nothing is preinstalled: a Debian 12
# minbase chroot made with debootstrap has no compiler, no Qt and no sound
# server. Runs as root on a Debian machine.
#
#   scripts/fresh-debian-check.sh CHROOT_DIR [test|run]
#
# CHROOT_DIR is created with debootstrap when it does not exist; a clean
# clone of this repository's HEAD is copied into it and the README command is
# run there: `test` (default) runs scripts/test.sh; `run` runs scripts/run.sh
# under a private Xvfb inside the chroot and checks that the window appears.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=${1:?usage: fresh-debian-check.sh CHROOT_DIR [test|run]}
mode=${2:-test}

if [[ ! -x "$root/bin/bash" ]]; then
  command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
fi
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

mounted=()
cleanup() {
  local m
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
for m in proc sys dev dev/pts; do
  mkdir -p "$root/$m"
  if ! mountpoint -q "$root/$m"; then
    mount --bind "/$m" "$root/$m"
    mounted+=("$root/$m")
  fi
done
mkdir -p "$root/dev/shm" "$root/tmp"
chmod 1777 "$root/tmp"

rm -rf "$root/root/fretlume"
git clone -q "$here" "$root/root/fretlume"

case "$mode" in
  test)
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
      bash -c 'cd /root/fretlume && scripts/test.sh'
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
        # The window is there; end the program (by its name: a pattern would
        # also match this shell) and the X server.
        pkill -x Fretlume || true; wait $app 2>/dev/null || true; kill $xvfb || true
      '
    ;;
  *) echo "unknown mode: $mode" >&2; exit 2 ;;
esac
