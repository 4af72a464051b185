# Cross-building for 64-bit ARM on a Debian amd64 machine with multiarch:
#
#   cmake -S . -B build/arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
#
# needs crossbuild-essential-arm64, the :arm64 development packages and
# qemu-user-static (scripts/setup.sh --arm64). The arm64 libraries and their
# CMake and pkg-config files sit in the aarch64-linux-gnu folders of this
# machine's own /usr; Qt's code generators (moc, uic) are this machine's.
# Tests run under user-mode emulation: CTest and gtest_discover_tests put
# the emulator before every test program (CMAKE_CROSSCOMPILING_EMULATOR),
# and fretlume_emulated() gives scripts a program they can start as it is.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

find_program(FRETLUME_QEMU_AARCH64 qemu-aarch64-static)
if(NOT FRETLUME_QEMU_AARCH64)
  message(FATAL_ERROR "qemu-aarch64-static not found: scripts/setup.sh --arm64 installs it")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${FRETLUME_QEMU_AARCH64})

# pkg-config reads the arm64 .pc files only (this file is read again on
# every configure run, which is when pkg-config runs).
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Qt's CMake files of the build machine name its code generators.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)
