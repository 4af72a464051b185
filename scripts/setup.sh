#!/usr/bin/env bash
# Installs the Debian packages that Fretlume needs, and only those missing.
#
#   scripts/setup.sh          what building and running the programs needs
#   scripts/setup.sh --test   also what the test suite needs (a private X
#                             server, a PulseAudio daemon, sox, screenshots,
#                             the static checkers, the package checkers,
#                             debootstrap, what the accuracy tool builds on)
#   scripts/setup.sh --accuracy  what the accuracy report needs: the accuracy
#                             tool's libraries, fluidsynth and two General
#                             MIDI soundfonts for the standard set, sox, and
#                             Debian's matplotlib for the plot
# The options may be combined.
#
# The test set-up installs the pulseaudio package, which replaces
# pipewire-pulse on desktops that use PipeWire: run it on a build or test
# machine, not on the desktop you play on.
set -euo pipefail

build_packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev librtaudio-dev
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  fonts-dejavu-core
  dpkg-dev file
)
test_packages=(
  xvfb x11-utils xdotool imagemagick
  pulseaudio pulseaudio-utils sox
  pipewire pipewire-pulse wireplumber dbus-daemon
  tesseract-ocr tesseract-ocr-eng
  python3 strace util-linux
  clang-tidy cppcheck
  lintian devscripts debootstrap
  dbus at-spi2-core gir1.2-atspi-2.0 python3-gi
  libspeexdsp-dev libaubio-dev
)
accuracy_packages=(
  libspeexdsp-dev libaubio-dev
  fluidsynth musescore-general-soundfont-small timgm6mb-soundfont sox
  python3 python3-matplotlib
)

packages=("${build_packages[@]}")
for option in "$@"; do
  case "$option" in
    --test) packages+=("${test_packages[@]}") ;;
    --accuracy) packages+=("${accuracy_packages[@]}") ;;
    *) echo "usage: scripts/setup.sh [--test] [--accuracy]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
