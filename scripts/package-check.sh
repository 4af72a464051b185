#!/usr/bin/env bash
# Builds the Debian source package and its binaries the way a distribution's
# builders do, and checks them. Runs as root on a Debian machine.
#
#   scripts/package-check.sh [--release bookworm|trixie] [--arch arm64] [--twice] [--out DIR] [--ref REF]
#
# The source package is the release tarball of REF (default HEAD; see
# scripts/release-tarball.sh) as fretlume_VERSION.orig.tar.gz with REF's
# debian/ beside it. Its binaries
# are built with dpkg-buildpackage as an unprivileged user in a kept minbase
# chroot of the release that has only build-essential
# (FRETLUME_PACKAGE_CHROOT, default /var/tmp/fretlume-build-RELEASE; made
# with debootstrap on first use), in a throw-away overlay to which
# `apt-get build-dep` adds the Build-Depends. Then, in a second throw-away
# overlay of the same chroot: lintian --pedantic of that release on the
# .dsc, the .changes and the .debs (an error or a warning fails), and the
# package's autopkgtest (debian/tests) with autopkgtest's own runner; and
# this machine's hardening-check on the packaged programs.
# --twice builds the binaries a second time in another folder, at another
# time, with another time zone, locale and umask, and without the tests
# (DEB_BUILD_OPTIONS=nocheck), and fails unless every .deb is the same bytes
# (diffoscope then shows what differs).
# --arch arm64 cross-builds the arm64 binaries from the same source package
# (dpkg-buildpackage -a arm64, build profiles cross and nocheck: an arm64
# program cannot run here, so neither its build-time tests nor the
# autopkgtest do; lintian checks it all the same).
# The results land in DIR (default build/package/RELEASE, or RELEASE-arm64).
# Downloaded packages are kept in /var/tmp/fretlume-apt-RELEASE for the next
# run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage='usage: package-check.sh [--release bookworm|trixie] [--arch arm64] [--twice] [--out DIR] [--ref REF]'
release=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
arch=
twice=
out=
ref=(--ref HEAD)
while (($#)); do
  case "$1" in
    --release) release=${2:?$usage}; shift 2 ;;
    --arch) arch=${2:?$usage}; shift 2 ;;
    --twice) twice=1; shift ;;
    --out) out=${2:?$usage}; shift 2 ;;
    --ref) ref=(--ref "${2:?$usage}"); shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
case "$release" in
  bookworm | trixie) ;;
  *) echo "package-check: unknown release $release (bookworm or trixie)" >&2; exit 2 ;;
esac
case "$arch" in
  "" | amd64) arch= ;;
  arm64) ;;
  *) echo "package-check: unknown architecture $arch (amd64 or arm64)" >&2; exit 2 ;;
esac
((EUID == 0)) || { echo "package-check: run it as root (debootstrap, chroot and mounts need it)" >&2; exit 1; }
out=$(realpath -m "${out:-$here/build/package/$release${arch:+-$arch}}")
cross=()
[[ -z $arch ]] || cross=(-a "$arch" "--build-profiles=cross,nocheck")
base=${FRETLUME_PACKAGE_CHROOT:-/var/tmp/fretlume-build-$release}
cache=/var/tmp/fretlume-apt-$release
layer=$base.layer

# Every way out unmounts the overlay and the binds inside it, and removes
# the overlay's files; so does the start, for a run that was killed.
binds=(proc sys dev dev/pts var/cache/apt/archives)
# One run at a time on a chroot: they would share its overlay.
exec 9>"$base.lock"
flock -n 9 || { echo "package-check: another run is using $base" >&2; exit 1; }
drop_layer() {
  local i
  for ((i = ${#binds[@]} - 1; i >= 0; i--)); do
    if mountpoint -q "$layer/merged/${binds[i]}"; then
      umount -l "$layer/merged/${binds[i]}" || echo "package-check: $layer/merged/${binds[i]} is still mounted" >&2
    fi
  done
  if mountpoint -q "$layer/merged"; then
    umount -l "$layer/merged" || { echo "package-check: $layer/merged is still mounted" >&2; return 0; }
  fi
  rm -rf --one-file-system "$layer"
}
trap drop_layer EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
drop_layer

# A fresh overlay on the clean chroot; everything written goes with it.
new_layer() {
  local m src
  drop_layer
  mkdir -p "$layer/upper" "$layer/work" "$layer/merged" "$cache"
  mount -t overlay overlay -o "lowerdir=$base,upperdir=$layer/upper,workdir=$layer/work" "$layer/merged"
  for m in "${binds[@]}"; do
    src=/$m
    [[ $m == var/cache/apt/archives ]] && src=$cache
    mkdir -p "$layer/merged/$m"
    mount --bind "$src" "$layer/merged/$m"
  done
  chmod 1777 "$layer/merged/tmp"
}
in_chroot() {  # COMMAND...: as root in the overlay, with a clean environment
  chroot "$layer/merged" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=dumb DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@"
}
apt_install() {  # LOG ARGS...: apt-get install in the overlay, quiet unless it fails
  local log=$1
  shift
  in_chroot apt-get install -y -q --no-install-recommends "$@" >"$out/$log" 2>&1 ||
    { tail -n 40 "$out/$log"; echo "package-check: apt-get install $* failed ($out/$log)" >&2; exit 1; }
}

# shellcheck source=scripts/debian-root.sh
source "$here/scripts/debian-root.sh"
debian_root_ready "$base" "$release" package-check
if ! chroot "$base" dpkg -s build-essential 2>/dev/null | grep -qx 'Status: install ok installed'; then
  echo "package-check: adding build-essential to $base"
  mkdir -p "$cache"
  mount --bind "$cache" "$base/var/cache/apt/archives"
  chroot "$base" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    sh -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends build-essential fakeroot' ||
    { umount "$base/var/cache/apt/archives"; exit 1; }
  umount "$base/var/cache/apt/archives"
fi

rm -rf "$out"
mkdir -p "$out"
start=$SECONDS

# The source package, made from the tarball as a distribution would.
tarball=$("$here/scripts/release-tarball.sh" "${ref[@]}" "$out/tarball")
version=$(basename "$tarball" .tar.gz)
version=${version#fretlume-}
debian_version=$(git -C "$here" show "${ref[1]}:debian/changelog" | sed -n '1s/^fretlume (\([^)]*\)).*/\1/p')
[[ $debian_version == "$version"-* ]] ||
  { echo "package-check: debian/changelog is at $debian_version, the tree at $version" >&2; exit 1; }
mkdir -p "$out/source"
cp "$tarball" "$out/source/fretlume_$version.orig.tar.gz"
tar -xzf "$tarball" -C "$out/source"
# debian/ is export-ignore; archived as a tree of its own it is not.
git -C "$here" archive --prefix=debian/ "${ref[1]}:debian" | tar -x -C "$out/source/fretlume-$version"
(cd "$out/source" && dpkg-source --build "fretlume-$version" >"$out/dpkg-source.log") ||
  { cat "$out/dpkg-source.log"; exit 1; }
dsc=fretlume_$debian_version.dsc
echo "package-check: $dsc made ($((SECONDS - start)) s)"

# BUILD_DIR TZ LOCALE UMASK CHECK [dpkg-buildpackage options]: the source
# package unpacked in BUILD_DIR and built there as the user builder; CHECK
# "nocheck" builds and runs no tests.
build() {
  local dir=$1 tz=$2 locale=$3 mask=$4 check=$5
  shift 5
  mkdir -p "$layer/merged$dir"
  cp "$out/source/$dsc" "$out/source/fretlume_$version.orig.tar.gz" "$out/source/fretlume_$debian_version.debian.tar.xz" "$layer/merged$dir/"
  chown -R 1000:1000 "$layer/merged$dir"
  # shellcheck disable=SC2016 # the chroot's shell expands them
  chroot --userspec=1000:1000 "$layer/merged" /usr/bin/env -i HOME="$dir" PATH=/usr/bin:/bin \
    TZ="$tz" LC_ALL="$locale" DEB_BUILD_OPTIONS="parallel=${FRETLUME_PACKAGE_JOBS:-6}${check:+ $check}" \
    ${FRETLUME_STORE_URL:+FRETLUME_STORE_URL="$FRETLUME_STORE_URL"} \
    sh -c 'umask "$1"; shift; cd "$HOME" && dpkg-source -x "$0" src >/dev/null && cd src && dpkg-buildpackage -us -uc "$@"' \
    "$dsc" "$mask" "$@"
}

new_layer
[[ -z $arch ]] || in_chroot dpkg --add-architecture "$arch"
in_chroot apt-get update -qq
in_chroot useradd --uid 1000 --home-dir /build --no-create-home builder
cp "$out/source/$dsc" "$out/source/fretlume_$version.orig.tar.gz" "$out/source/fretlume_$debian_version.debian.tar.xz" "$layer/merged/tmp/"
apt_install build-dep.log build-essential ${arch:+"crossbuild-essential-$arch"}
in_chroot apt-get build-dep -y -q "${cross[@]}" "/tmp/$dsc" >"$out/build-dep.log" 2>&1 ||
  { tail -n 40 "$out/build-dep.log"; echo "package-check: apt-get build-dep failed" >&2; exit 1; }
echo "package-check: build dependencies installed ($((SECONDS - start)) s)"
build /build/fretlume UTC C.UTF-8 0022 "${arch:+nocheck}" "${cross[@]}" >"$out/build.log" 2>&1 ||
  { tail -n 60 "$out/build.log"; echo "package-check: the build failed ($out/build.log)" >&2; exit 1; }
cp "$layer/merged/build/fretlume/"*.{dsc,tar.*,deb,changes,buildinfo} "$out/"
echo "package-check: built ($((SECONDS - start)) s):" "$(cd "$out" && ls ./*.deb)"
grep -i 'warning: FRETLUME_STORE_URL' "$out/build.log" || true

if [[ -n $twice ]]; then
  # Another path, clock, zone, locale and umask: only the inputs may decide
  # the bytes. The second build is a nocheck one (no tests built or run), so
  # the same comparison also holds the packages to what Debian asks of the
  # profile: the same bytes whether the tests ran or not.
  second=/build/second/fretlume-other-path
  build "$second" Asia/Tokyo C 0002 nocheck -b "${cross[@]}" >"$out/build-2.log" 2>&1 ||
    { tail -n 60 "$out/build-2.log"; echo "package-check: the second build failed" >&2; exit 1; }
  mkdir -p "$out/second"
  cp "$layer/merged$second/"*.deb "$out/second/"
  same=1
  for deb in "$out"/*.deb; do
    if cmp -s "$deb" "$out/second/${deb##*/}"; then
      echo "package-check: ${deb##*/} is the same bytes in both builds ($(sha256sum <"$deb" | cut -c1-16))"
    else
      same=
      echo "package-check: ${deb##*/} differs between the two builds:" >&2
      diffoscope --text - "$deb" "$out/second/${deb##*/}" | head -n 80 >&2 || true
    fi
  done
  [[ -n $same ]] || exit 1
fi

# The hardening the flags ask for, in the programs themselves (this
# machine's hardening-check). Control-flow protection cannot show on
# Debian 12: its C start files (crt1.o, crti.o) carry no IBT/SHSTK note, so
# the linker leaves it off every program; on arm64 it is an x86 feature.
# Branch protection is the arm64 one, with no x86 form; a checker that does
# not know it is helped by looking for the signed return addresses that
# -mbranch-protection=standard compiles in.
unpacked=$out/unpacked
dpkg-deb -x "$out/fretlume_${debian_version}_${arch:-amd64}.deb" "$unpacked"
exempt=(--nocfprotection)
checker_help=$(hardening-check --help 2>&1 || true)
[[ $checker_help != *--nobranchprotection* || -n $arch ]] || exempt+=(--nobranchprotection)
hardening-check "${exempt[@]}" "$unpacked"/usr/bin/*
if [[ $arch == arm64 && $checker_help != *--nobranchprotection* ]]; then
  for program in "$unpacked"/usr/bin/*; do
    signed=$(in_chroot aarch64-linux-gnu-objdump -d "/build/fretlume/src/debian/fretlume/usr/bin/${program##*/}" |
      grep -cE $'\t(paciasp|hint\t#0x19|hint\t#25)' || true)
    ((signed > 0)) || { echo "$program: no signed return addresses (paciasp): built without branch protection" >&2; exit 1; }
    echo "package-check: ${program##*/}: return addresses signed in $signed functions"
  done
fi

# The checks, in a fresh overlay with nothing of the build in it.
new_layer
in_chroot apt-get update -qq
apt_install check-tools.log lintian autopkgtest
# lintian as a user, as it asks to be run; autopkgtest's runner as root,
# installing the test's dependencies into this overlay.
mkdir -p "$layer/merged/tmp/result"
cp "$out/"*.{dsc,tar.*,deb,changes,buildinfo} "$layer/merged/tmp/result/"
changes=$(cd "$out" && ls fretlume_*.changes)
# The .changes names the .dsc, its tarballs, the .buildinfo and the .debs:
# lintian checks each of them.
in_chroot useradd --uid 1000 --no-create-home checker
chroot --userspec=1000:1000 "$layer/merged" /usr/bin/env -i HOME=/tmp PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
  lintian --pedantic -I --fail-on error,warning "/tmp/result/$changes"
echo "package-check: lintian ($release): no error, no warning"
if [[ -n $arch ]]; then
  echo "package-check: no autopkgtest of the $arch package: it cannot run here; all done in $((SECONDS - start)) s"
  exit 0
fi
in_chroot autopkgtest --output-dir /tmp/result/autopkgtest "/tmp/result/$changes" -- null >"$out/autopkgtest.log" 2>&1 ||
  { tail -n 60 "$out/autopkgtest.log"; echo "package-check: autopkgtest failed ($out/autopkgtest.log)" >&2; exit 1; }
cp -r "$layer/merged/tmp/result/autopkgtest" "$out/"
sed -n '/@@@@ summary/,$p' "$out/autopkgtest.log" | grep -v 'testbed apt configuration'
echo "package-check: autopkgtest passed; all done in $((SECONDS - start)) s"
