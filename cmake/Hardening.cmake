# FRETLUME_DEB_HARDENING adds the flags a Debian package build uses
# (dpkg-buildflags with every hardening feature: fortify, stack protector,
# format checks, full RELRO with bind-now; Debian's compiler builds PIE by
# default). They change neither rounding nor contraction, so the analysis
# stays bit-identical to every other build. Cross-building for arm64, they
# are the flags of an arm64 package build, with branch protection
# (-mbranch-protection=standard: return addresses signed, indirect branches
# landing only on marked places), which Debian 13's dpkg-buildflags gives
# and Debian 12's does not yet.

option(FRETLUME_DEB_HARDENING "Build with the Debian package build flags (dpkg-buildflags, hardening=+all)" OFF)
if(FRETLUME_DEB_HARDENING)
  find_program(FRETLUME_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  set(ENV{DEB_BUILD_MAINT_OPTIONS} "hardening=+all")
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(ENV{DEB_HOST_ARCH} arm64)
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${FRETLUME_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # The build type sets the optimisation level; debug information would
    # only be stripped from the packaged programs again.
    list(FILTER flags EXCLUDE REGEX "^(-O[0-9s]?|-g)$")
    set(FRETLUME_DEB_${kind} ${flags})
  endforeach()
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64" AND NOT FRETLUME_DEB_CXXFLAGS MATCHES "-mbranch-protection=")
    list(APPEND FRETLUME_DEB_CXXFLAGS -mbranch-protection=standard)
  endif()
  add_compile_options(${FRETLUME_DEB_CPPFLAGS} ${FRETLUME_DEB_CXXFLAGS})
  add_link_options(${FRETLUME_DEB_LDFLAGS})
endif()

