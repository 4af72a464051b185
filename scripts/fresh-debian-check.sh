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
# the flavours given or all of them; `run` runs scripts/run.sh under a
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
  package) deb=$(realpath "${3:?package mode needs the .deb to install}") ;;
esac
base=$root
layer=$base.package

# Every way out unmounts, a failure or a signal included, and so does the
# start: mounts left by an earlier run that was killed outright go too.
# The package mode's overlay goes after the binds inside it, and then its
# own files.
binds=(proc sys dev dev/pts)
unmount_binds() {  # ROOT
  local i
  for ((i = ${#binds[@]} - 1; i >= 0; i--)); do
    if mountpoint -q "$1/${binds[i]}"; then
      umount -l "$1/${binds[i]}" || echo "fresh-debian-check: $1/${binds[i]} is still mounted" >&2
    fi
  done
}
self_bound=
unmount_all() {
  unmount_binds "$base"
  if [[ -n $self_bound ]] && mountpoint -q "$base"; then
    umount -l "$base" || echo "fresh-debian-check: $base is still mounted" >&2
  fi
  [[ $mode == package && -d $layer/merged ]] || return 0
  unmount_binds "$layer/merged"
  if mountpoint -q "$layer/merged"; then
    umount -l "$layer/merged" || { echo "fresh-debian-check: $layer/merged is still mounted" >&2; return 0; }
  fi
  rm -rf --one-file-system "$layer/upper" "$layer/work"
  rmdir "$layer/merged" 2>/dev/null || true
}
trap unmount_all EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
unmount_all

# shellcheck source=scripts/debian-root.sh
source "$here/scripts/debian-root.sh"
debian_root_ready "$root" "$release" fresh-debian-check

if [[ $mode == package ]]; then
  # Everything the install writes goes to the overlay's upper layer, removed
  # with it; CHROOT_DIR stays a clean minbase for the next run.
  mkdir -p "$layer/upper" "$layer/work" "$layer/merged"
  mount -t overlay overlay -o "lowerdir=$base,upperdir=$layer/upper,workdir=$layer/work" "$layer/merged"
  root=$layer/merged
elif ! mountpoint -q "$root"; then
  # A root that is a mount point of its own, as on a real machine: a test
  # can then make a private mount namespace (unshare --mount) inside.
  mount --bind "$root" "$root"
  self_bound=1
fi
for m in "${binds[@]}"; do
  mkdir -p "$root/$m"
  mount --bind "/$m" "$root/$m"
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
