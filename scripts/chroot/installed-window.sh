#!/usr/bin/env bash
# Inside a fresh chroot: installs DEB with apt (its dependencies only, no
# recommends), starts the installed program under a private Xvfb and checks
# that its window comes up with the class its menu entry names, and an icon.
# Run by scripts/fresh-debian-check.sh.
#   installed-window.sh DEB
# No pipefail: the icon check reads only the head of what xprop writes.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
deb=$1
export DEBIAN_FRONTEND=noninteractive
out=$(mktemp -d "${TMPDIR:-/tmp}/fretlume-installed.XXXXXX")
apt-get update -qq
apt-get install -y -qq --no-install-recommends "$deb" xvfb xdotool x11-utils >"$out/apt" 2>&1 ||
  { cat "$out/apt"; exit 1; }
class=$(sed -n "s/^StartupWMClass=//p" /usr/share/applications/org.fretlume.Fretlume.desktop)
[[ -n $class ]] || { echo "the menu entry names no window class"; exit 1; }
# shellcheck source=scripts/e2e/x-env.sh
source "$here/scripts/e2e/x-env.sh"
cleanup_push rm -rf "$out"
x_env_start
# No sound server here: the window comes up, then the audio alert.
Fretlume >"$out/app" 2>&1 &
app=$!
cleanup_push cleanup_end "$app"
id=
for ((i = 0; i < 300; i++)); do
  for w in $(xdotool search --onlyvisible --class "^$class\$" 2>/dev/null); do
    [[ $(xdotool getwindowname "$w") == Fretlume ]] && id=$w
  done
  [[ -n $id ]] && break
  kill -0 "$app" 2>/dev/null || { echo "Fretlume ended early:"; cat "$out/app"; exit 1; }
  sleep 0.1
done
[[ -n $id ]] || { echo "no window of class $class came up"; cat "$out/app"; exit 1; }
xprop -id "$id" WM_CLASS
xprop -id "$id" _NET_WM_ICON | head -c 60 | grep -q "_NET_WM_ICON(CARDINAL) = " ||
  { echo "the window has no icon"; exit 1; }
echo "window: $(xdotool getwindowname "$id"), class $class, with an icon"
