# shellcheck shell=bash
# The minbase root the chroot scripts run in, made once and kept. Sourced by
# scripts/fresh-debian-check.sh and scripts/arm64-chroot.sh.
#
#   debian_root_ready ROOT RELEASE WHO
#       Makes ROOT a Debian RELEASE minbase root with debootstrap unless it
#       already is one, and gives it this machine's resolver. WHO names the
#       calling script in what it says. Exits 2 when ROOT holds another release.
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
