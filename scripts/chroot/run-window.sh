#!/usr/bin/env bash
# Inside a fresh chroot, from the top of a clone of the tree: the README's
# run command (scripts/run.sh) under a private Xvfb, until its window (or
# the audio alert, there being no sound server) appears; then it is closed.
# Run by scripts/fresh-debian-check.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xdotool >/dev/null
# shellcheck source=scripts/e2e/x-env.sh
source "$here/scripts/e2e/x-env.sh"
x_env_start
out=$(mktemp "${TMPDIR:-/tmp}/fretlume-run.XXXXXX")
cleanup_push rm -f "$out"
# run.sh installs, builds and then execs the program, so the background job
# is the program itself (a name would also match programs of the machine
# outside this chroot).
"$here/scripts/run.sh" >"$out" 2>&1 &
app=$!
cleanup_push cleanup_end "$app"
# The first run builds everything: up to 10 minutes.
for ((i = 0; i < 600; i++)); do
  if id=$(x_wait_window "(Fretlume|Audio Initlization Error)" 1); then
    echo "window: $(xdotool getwindowname "$id")"
    exit 0
  fi
  kill -0 "$app" 2>/dev/null || { cat "$out"; exit 1; }
done
echo "no window after 10 minutes"
cat "$out"
exit 1
