# The Debian package: `cpack` in a Release build folder makes
# fretlume_<version>_<arch>.deb of both programs (amd64, or arm64 when
# cross-built with cmake/toolchain-arm64.cmake), checked clean by
# `lintian --pedantic -I` and `hardening-check` (scripts/package-check.sh).
# Build it with -DFRETLUME_DEB_HARDENING=ON (cmake/Hardening.cmake).

# Files only the package has: the changelog and manual pages compressed as
# Debian wants them (gzip -9n: no name, no time stamp, so the same bytes
# every build), the copyright file and the lintian overrides.
include(GNUInstallDirs)
find_program(FRETLUME_GZIP gzip)
set(pkgdoc ${CMAKE_INSTALL_DATADIR}/doc/fretlume)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
if(FRETLUME_GZIP)
  set(compressed)
  foreach(src man/Fretlume.1 man/FretlumeClassic.1 changelog)
    set(out ${PROJECT_BINARY_DIR}/packaging/${src}.gz)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging/man
      COMMAND ${FRETLUME_GZIP} -9nc ${packaging}/${src} > ${out}
      DEPENDS ${packaging}/${src} VERBATIM)
    list(APPEND compressed ${out})
  endforeach()
  add_custom_target(fretlume_package_docs ALL DEPENDS ${compressed})
  install(FILES ${PROJECT_BINARY_DIR}/packaging/man/Fretlume.1.gz ${PROJECT_BINARY_DIR}/packaging/man/FretlumeClassic.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${pkgdoc})
endif()
install(FILES ${packaging}/copyright DESTINATION ${pkgdoc})
install(FILES ${packaging}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME fretlume)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fretlume)
set(CPACK_PACKAGE_VENDOR "Fretlume developers")
set(CPACK_PACKAGE_CONTACT "Fretlume developers <fretlume@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "guitar tuner for the Linux desktop")
set(CPACK_PACKAGE_DESCRIPTION [=[Fretlume listens to the desktop's default audio input, finds which of the
six open strings of a guitar (E2 A2 D3 G3 B3 E4) is being played, and
shows the note on a big button, a flat / in-tune / sharp light and a needle
in cents. It works with PulseAudio and PipeWire desktops, and with JACK or
ALSA when there is no sound server.
.
Two programs are included: Fretlume, the current edition, which also
writes the needle's position on standard output, and FretlumeClassic, the
earlier edition.]=])
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# CPack would ask dpkg, which names the build machine's architecture.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(FRETLUME_DEB_ARCHITECTURE arm64)
else()
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE FRETLUME_DEB_ARCHITECTURE
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT FRETLUME_DEB_ARCHITECTURE)
    set(FRETLUME_DEB_ARCHITECTURE amd64)
  endif()
endif()
set(FRETLUME_DEB_ARCHITECTURE ${FRETLUME_DEB_ARCHITECTURE} CACHE INTERNAL "Debian architecture of the package")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${FRETLUME_DEB_ARCHITECTURE})
set(CPACK_STRIP_FILES ON)
# Libraries the programs link (libc, libstdc++, Qt, RtAudio, libpulse) come
# from dpkg-shlibdeps; these are what they load at run time instead.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
# Native Wayland needs Qt's Wayland platform; without it Qt runs through Xwayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The store button opens FRETLUME_STORE_URL, fixed at build time. Its
# default is an example address (example.org), which is no store: a package
# built with it would open that page on every user's machine. The package
# build says so when it is configured (-DFRETLUME_DEB_HARDENING=ON) and when
# cpack makes the package.
if(FRETLUME_STORE_URL MATCHES "^https?://([^/]*\\.)?example\\.(org|com|net)(/|$)")
  set(fretlume_store_warning "FRETLUME_STORE_URL is still the example address ${FRETLUME_STORE_URL}: the package's \"Get the phone app\" button would open it. Configure the package build with -DFRETLUME_STORE_URL=<the store page's address>.")
  if(FRETLUME_DEB_HARDENING)
    message(WARNING "${fretlume_store_warning}")
  endif()
  set(fretlume_store_check ${PROJECT_BINARY_DIR}/packaging/store-url-warning.cmake)
  file(WRITE ${fretlume_store_check} "message(WARNING [=[${fretlume_store_warning}]=])\n")
  set(CPACK_PRE_BUILD_SCRIPTS ${fretlume_store_check})
else()
  file(REMOVE ${PROJECT_BINARY_DIR}/packaging/store-url-warning.cmake)
endif()
include(CPack)
