#!/usr/bin/env bash
# Installs the Debian packages that Fretlume needs, and only those missing.
#
#   scripts/setup.sh          what building and running the programs needs
#   scripts/setup.sh --test   also what the test suite needs (a private X
#                             server, the sound servers PulseAudio, PipeWire
#                             with WirePlumber and JACK, sox, screenshots,
#                             the static checkers, the package checkers,
#                             debootstrap, the screen reader, what the
#                             accuracy tool builds on)
#   scripts/setup.sh --accuracy  what the accuracy report needs: the accuracy
#                             tool's libraries, fluidsynth and two General
#                             MIDI soundfonts for the standard set, sox, and
#                             Debian's matplotlib for the plot
# The options may be combined.
#
# The tests start every sound server privately, by hand. A sound server
# package that this script newly installs is switched off for user sessions
# (its systemd user units are disabled again), so that a desktop keeps the
# sound server it ran before: PulseAudio stays PulseAudio, PipeWire stays
# PipeWire.
set -euo pipefail

build_packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libpulse-dev librtaudio-dev
  # RtAudio's JACK side, as the JACK 2 server (jackd2) needs it: libjack-dev
  # would conflict with jackd2.
  libjack-jackd2-dev
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  fonts-dejavu-core
  dpkg-dev file
)
test_packages=(
  xvfb x11-utils xdotool imagemagick
  pulseaudio pulseaudio-utils sox
  pipewire pipewire-pulse wireplumber dbus
  jackd2
  tesseract-ocr tesseract-ocr-eng
  python3 strace util-linux
  clang-tidy cppcheck
  lintian devscripts debootstrap
  at-spi2-core gir1.2-atspi-2.0 python3-gi
  # The screen reader test: Orca speaking through Speech Dispatcher and
  # eSpeak NG into a null sink.
  orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  libspeexdsp-dev libaubio-dev
)
accuracy_packages=(
  libspeexdsp-dev libaubio-dev
  fluidsynth musescore-general-soundfont-small timgm6mb-soundfont sox
  python3 python3-matplotlib
)

# Debian 13 moved the JACK clients the tests use (jack_wait, jack_connect,
# jack_metro) out of jackd2 into a package of their own.
version_id=$(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}")
if [[ $version_id != 12 ]]; then
  test_packages+=(jack-example-tools)
fi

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

# The user units each newly installed sound server enables for every
# session; disabled again, so the desktop's own choice stands.
declare -A server_units=(
  [pulseaudio]="pulseaudio.socket pulseaudio.service"
  [pipewire]="pipewire.socket pipewire.service"
  [pipewire-pulse]="pipewire-pulse.socket pipewire-pulse.service"
  [wireplumber]="wireplumber.service"
)
if command -v systemctl >/dev/null; then
  for p in "${missing[@]}"; do
    if [[ -n ${server_units[$p]:-} ]]; then
      # shellcheck disable=SC2086  # a list of unit names
      "${sudo[@]}" systemctl --global disable ${server_units[$p]} >/dev/null 2>&1 || true
    fi
  done
fi
