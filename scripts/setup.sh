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
#   scripts/setup.sh --arm64  what the arm64 flavour of the tests needs: the
#                             cross compiler, the arm64 development packages
#                             (multiarch: the arm64 architecture is added to
#                             dpkg), user-mode emulation, the private X and
#                             sound servers of one end-to-end test, the
#                             package checkers. Refuses, changing nothing,
#                             when apt would remove, downgrade or upgrade an
#                             installed package to co-install them (run the
#                             flavour in a chroot of its own then:
#                             FRETLUME_ARM64_CHROOT, see scripts/test.sh)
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
  qt6-base-dev libpulse-dev librtaudio-dev libasound2-dev
  # The catalogues: lupdate and lrelease, CMake's qt_add_translations, and
  # Qt's own catalogues for its standard texts.
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  # RtAudio's JACK side, as the JACK 2 server (jackd2) needs it: libjack-dev
  # would conflict with jackd2.
  libjack-jackd2-dev
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  fonts-dejavu-core
  dpkg-dev file
  # msgfmt merges the translations into the menu entries and AppStream data.
  gettext
)
test_packages=(
  xvfb x11-utils xdotool imagemagick
  pulseaudio pulseaudio-utils sox
  pipewire pipewire-pulse wireplumber dbus
  jackd2
  # A Wayland compositor (its headless backend) and Qt's Wayland plug-in,
  # for the tuner started on Wayland.
  weston qt6-wayland
  tesseract-ocr tesseract-ocr-eng
  python3 strace util-linux
  cppcheck shellcheck
  # The format and tidy checks' one version on both releases (Debian 12 has
  # them too), so that a tree that passes on one passes on the other.
  clang-format-19 clang-tidy-19
  # The package flavour makes its source release with git archive.
  git lintian devscripts debootstrap diffoscope-minimal
  at-spi2-core gir1.2-atspi-2.0 python3-gi
  # The screen reader test: Orca speaking through Speech Dispatcher and
  # eSpeak NG into a null sink.
  orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  # The same in German: the locale's sources, which the test compiles into
  # a folder of its own (localedef), as a minimal system has no locale.
  locales
  # The translated menu entries and AppStream data, checked as built.
  desktop-file-utils appstream
  libspeexdsp-dev libaubio-dev
)
accuracy_packages=(
  libspeexdsp-dev libaubio-dev
  fluidsynth musescore-general-soundfont-small timgm6mb-soundfont sox
  python3 python3-matplotlib
)
# The arm64 flavour: built here with the cross compiler and Qt's tools of
# this machine (uic, moc and the Qt CMake files of the build architecture
# come with qt6-base-dev above), run under qemu-user. The e2e tools are of
# this machine too: the arm64 program talks to them over X and the sound
# server's socket.
arm64_host_packages=(
  crossbuild-essential-arm64 qemu-user-static
  xvfb x11-utils xdotool imagemagick tesseract-ocr tesseract-ocr-eng
  pulseaudio pulseaudio-utils sox
  lintian devscripts
  # The checks of the pages' paths and of the release's files, which the
  # flavour's script tests run, read what git tracks.
  git
)
arm64_target_packages=(
  qt6-base-dev libpulse-dev librtaudio-dev libasound2-dev libjack-jackd2-dev
  # The arm64 CMake files of Qt's translation tools, which name the tools of
  # this machine (lupdate, lrelease come with qt6-l10n-tools above).
  qt6-tools-dev
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  libspeexdsp-dev libaubio-dev
)

# Debian 13 moved the JACK clients the tests use (jack_wait, jack_connect,
# jack_metro) out of jackd2 into a package of their own.
version_id=$(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}")
if [[ $version_id != 12 ]]; then
  test_packages+=(jack-example-tools)
fi

packages=("${build_packages[@]}")
arm64=
for option in "$@"; do
  case "$option" in
    --test) packages+=("${test_packages[@]}") ;;
    --accuracy) packages+=("${accuracy_packages[@]}") ;;
    --arm64)
      arm64=1
      packages+=("${arm64_host_packages[@]}")
      for p in "${arm64_target_packages[@]}"; do packages+=("$p:arm64"); done
      ;;
    *) echo "usage: scripts/setup.sh [--test] [--accuracy] [--arm64]" >&2; exit 2 ;;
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
export DEBIAN_FRONTEND=noninteractive
added_arch=
if [[ -n $arm64 ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo[@]}" dpkg --add-architecture arm64
  added_arch=1
fi
"${sudo[@]}" apt-get update -qq
if [[ -n $arm64 ]]; then
  # Multiarch needs the same version of a library for both architectures:
  # where this machine's packages are not those of its archive, apt would
  # replace them to fit. The arm64 set only ever adds packages.
  refuse() {
    echo "nothing was installed; run the arm64 flavour in a chroot of its own (FRETLUME_ARM64_CHROOT=DIR scripts/test.sh arm64)" >&2
    if [[ -n $added_arch ]]; then
      "${sudo[@]}" dpkg --remove-architecture arm64
      "${sudo[@]}" apt-get update -qq
    fi
    exit 3
  }
  simulated=$(apt-get -s install --no-install-recommends "${missing[@]}" 2>&1) || {
    echo "setup.sh --arm64: apt cannot install the arm64 packages here:" >&2
    echo "$simulated" >&2
    refuse
  }
  mapfile -t changed < <(sed -n -e 's/^Remv \([^ ]*\).*/\1 (removed)/p' \
    -e 's/^Inst \([^ ]*\) \[\([^]]*\)\].*/\1 (\2 replaced)/p' <<<"$simulated")
  if ((${#changed[@]})); then
    echo "setup.sh --arm64: installing the arm64 packages here would change installed packages:" >&2
    printf '  %s\n' "${changed[@]}" >&2
    refuse
  fi
fi
echo "Installing: ${missing[*]}"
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
