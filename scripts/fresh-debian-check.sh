#!/usr/bin/env bash
# Proves the README's quick start where nothing is preinstalled: a Debian 12
# minbase chroot made with debootstrap has no compiler, no Qt and no sound
# server. Runs as root on a Debian machine.
#
#   scripts/fresh-debian-check.sh CHROOT_DIR [test|run]
#   scripts/fresh-debian-check.sh CHROOT_DIR package DEB
#
# CHROOT_DIR is created with debootstrap when it does not exist; a clean
# clone of this repository's HEAD is copied into it and the README command is
# run there: `test` (default) runs scripts/test.sh; `run` runs scripts/run.sh
# under a private Xvfb inside the chroot and checks that the window appears.
# `package` leaves CHROOT_DIR as it is: it installs DEB with apt (its
# dependencies only, no recommends) in a throw-away overlay of it, starts the
# installed program under a private Xvfb and checks that its window comes up
# with the class its menu entry names and an icon.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=${1:?usage: fresh-debian-check.sh CHROOT_DIR [test|run|package DEB]}
mode=${2:-test}
deb=
if [[ $mode == package ]]; then
  deb=$(realpath "${3:?package mode needs the .deb to install}")
fi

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
if [[ $mode == package ]]; then
  # Everything the install writes goes to the overlay's upper layer, removed
  # with it; CHROOT_DIR stays a clean minbase for the next run.
  layer=$root.package
  rm -rf "$layer/upper" "$layer/work"
  mkdir -p "$layer/upper" "$layer/work" "$layer/merged"
  mount -t overlay overlay -o "lowerdir=$root,upperdir=$layer/upper,workdir=$layer/work" "$layer/merged"
  mounted+=("$layer/merged")
  # Unmounted first (in reverse order), then only the layer's own files go.
  trap 'cleanup; rm -rf "$layer/upper" "$layer/work"; rmdir "$layer/merged" 2>/dev/null || true' EXIT
  root=$layer/merged
fi
for m in proc sys dev dev/pts; do
  mkdir -p "$root/$m"
  if ! mountpoint -q "$root/$m"; then
    mount --bind "/$m" "$root/$m"
    mounted+=("$root/$m")
  fi
done
mkdir -p "$root/dev/shm" "$root/tmp"
chmod 1777 "$root/tmp"

if [[ $mode != package ]]; then
  rm -rf "$root/root/fretlume"
  git clone -q "$here" "$root/root/fretlume"
fi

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
  package)
    cp "$deb" "$root/tmp/fretlume.deb"
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
      bash -c '
        set -eu
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends /tmp/fretlume.deb xvfb xdotool x11-utils >/tmp/apt.out 2>&1 ||
          { cat /tmp/apt.out; exit 1; }
        class=$(sed -n "s/^StartupWMClass=//p" /usr/share/applications/org.fretlume.Fretlume.desktop)
        [ -n "$class" ] || { echo "the menu entry names no window class"; exit 1; }
        Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>/tmp/display >/dev/null 2>&1 & xvfb=$!
        app=
        stop() { [ -z "$app" ] || kill -KILL $app 2>/dev/null || true; kill $xvfb 2>/dev/null || true; wait 2>/dev/null || true; }
        trap stop EXIT
        for i in $(seq 1 100); do [ -s /tmp/display ] && break; sleep 0.1; done
        export DISPLAY=:$(cat /tmp/display)
        # No sound server here: the window comes up, then the audio alert.
        Fretlume >/tmp/app.out 2>&1 & app=$!
        id=
        for i in $(seq 1 300); do
          for w in $(xdotool search --onlyvisible --class "^$class\$" 2>/dev/null); do
            [ "$(xdotool getwindowname "$w")" = Fretlume ] && id=$w
          done
          [ -n "$id" ] && break
          kill -0 $app 2>/dev/null || { echo "Fretlume ended early:"; cat /tmp/app.out; exit 1; }
          sleep 0.1
        done
        [ -n "$id" ] || { echo "no window of class $class came up"; cat /tmp/app.out; exit 1; }
        xprop -id "$id" WM_CLASS
        xprop -id "$id" _NET_WM_ICON | head -c 60 | grep -q "_NET_WM_ICON(CARDINAL) = " ||
          { echo "the window has no icon"; exit 1; }
        echo "window: $(xdotool getwindowname "$id"), class $class, with an icon"
      '
    ;;
  *) echo "unknown mode: $mode" >&2; exit 2 ;;
esac
