#!/usr/bin/env bash
# The chroot scripts refuse what they cannot do before they make, mount or
# copy anything: each case is a command line run on a stand-in root (a
# folder with a shell and an os-release of Debian 12, no debootstrap
# needed), the status it must end with and a word of what it must say.
# After each, its stand-in must hold what it held: nothing mounted in it,
# no clone of the tree.
#   chroot_refusals_test.sh
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/cleanup.sh
source "$here/scripts/cleanup.sh"
# shellcheck source=tests/scripts/cases.sh
source "$here/tests/scripts/cases.sh"
work=$(mktemp -d)
cleanup_push rm -rf --one-file-system "$work"
fresh=$here/scripts/fresh-debian-check.sh

# COMMAND LINE (ROOT stands for the stand-in) | STATUS | WHAT IT SAYS
cases=(
  "$fresh --release sid ROOT|2|unknown release sid"
  "$fresh ROOT tset|2|unknown mode tset"
  "$fresh ROOT package|1|package mode needs the .deb"
  "$fresh --release trixie ROOT test lint|2|holds bookworm, not trixie"
  "$here/scripts/arm64-chroot.sh ROOT|2|usage: arm64-chroot.sh"
)

n=0
for case in "${cases[@]}"; do
  n=$((n + 1))
  root=$work/root-$n
  mkdir -p "$root/bin" "$root/etc"
  cp /bin/bash "$root/bin/"
  echo VERSION_CODENAME=bookworm >"$root/etc/os-release"
  IFS='|' read -r line want_status want_said <<<"$case"
  read -r -a words <<<"${line//ROOT/$root}"
  said=$(bash "${words[@]}" 2>&1)
  status=$?
  fault=
  [[ $status == "$want_status" ]] || fault+="status $status, expected $want_status; "
  grep -qF -- "$want_said" <<<"$said" || fault+="did not say \"$want_said\"; "
  [[ -z $(find "$root" -mindepth 1 -not -path "$root/bin*" -not -path "$root/etc*") ]] ||
    fault+="the root gained $(find "$root" -mindepth 1 -maxdepth 2 -not -path "$root/bin*" -not -path "$root/etc*" | paste -sd' '); "
  ! mount | grep -qF " $root" || fault+="something is mounted in the root; "
  if [[ -n $fault ]]; then
    case_failed "${line//ROOT/<root>}: $fault(said: $(head -c 300 <<<"$said"))"
  fi
done

cases_verdict ${#cases[@]}
