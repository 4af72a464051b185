#!/usr/bin/env bash
# Makes the .deb in a build folder and checks it as Debian would:
#
#   scripts/package-check.sh BUILD_DIR           cpack, lintian, hardening-check
#   scripts/package-check.sh BUILD_DIR CHROOT    also installs it in a clean
#                                                Debian 12 chroot (as root) and
#                                                checks that its window comes up
#
# BUILD_DIR is a Release build configured with -DFRETLUME_DEB_HARDENING=ON
# and -DCMAKE_INSTALL_PREFIX=/usr. CHROOT is made with debootstrap when it
# does not exist (scripts/fresh-debian-check.sh) and is left clean.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:?usage: package-check.sh BUILD_DIR [CHROOT]}")
chroot_dir=${2:-}

grep -q '^FRETLUME_DEB_HARDENING:BOOL=ON$' "$build/CMakeCache.txt" ||
  { echo "$build is not configured with -DFRETLUME_DEB_HARDENING=ON" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(sed -n 's/^FRETLUME_DEB_ARCHITECTURE:INTERNAL=//p' "$build/CMakeCache.txt")
arch=${arch:-amd64}
deb=$build/fretlume_${version}_${arch}.deb
rm -f "$deb"
# dpkg-shlibdeps looks for the libraries of the package's architecture,
# which is not this machine's when cross-built.
(cd "$build" && DEB_HOST_ARCH=$arch cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
echo "built $deb"
# cpack's warnings (the example store address, for one) are the package's.
sed -n '/^CMake Warning/,/^$/p' "$build/cpack.log"

# Errors and warnings fail; information and pedantic tags are shown.
lintian --pedantic -I --fail-on error,warning "$deb"
echo "lintian: no error, no warning"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
# Control-flow protection cannot show on Debian 12: its C start files
# (crt1.o, crti.o) carry no IBT/SHSTK note, so the linker leaves it off every
# program; on arm64 it is an x86 feature with no arm64 form. Branch
# protection (Debian 13's checker asks for it) is the arm64 one, with no x86
# form. Everything else must be there.
exempt=(--nocfprotection)
checker_help=$(hardening-check --help 2>&1 || true)
if [[ $checker_help == *--nobranchprotection* && $arch != arm64 ]]; then
  exempt+=(--nobranchprotection)
fi
hardening-check "${exempt[@]}" "$unpacked"/usr/bin/*
# Debian 12's checker does not know branch protection, and its C start files
# carry no BTI note, so no arm64 program there is marked for it; the
# return-address signing that -mbranch-protection=standard compiles in must
# be in the code all the same.
if [[ $arch == arm64 && $checker_help != *--nobranchprotection* ]]; then
  for program in "$unpacked"/usr/bin/*; do
    signed=$(aarch64-linux-gnu-objdump -d "$program" | grep -cE $'\t(paciasp|hint\t#0x19|hint\t#25)' || true)
    ((signed > 0)) || { echo "$program: no signed return addresses (paciasp): built without branch protection" >&2; exit 1; }
    echo "$(basename "$program"): return addresses signed in $signed functions"
  done
fi

if [[ -n $chroot_dir ]]; then
  "$here/scripts/fresh-debian-check.sh" "$chroot_dir" package "$deb"
fi
