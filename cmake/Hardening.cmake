# FRETLUME_DEB_HARDENING adds the flags a Debian package build uses
# (dpkg-buildflags with every hardening feature: fortify, stack protector,
# format checks, full RELRO with bind-now; Debian's compiler builds PIE by
# default). They change neither rounding nor contraction, so the analysis
# stays bit-identical to every other build.

option(FRETLUME_DEB_HARDENING "Build with the Debian package build flags (dpkg-buildflags, hardening=+all)" OFF)
if(FRETLUME_DEB_HARDENING)
  find_program(FRETLUME_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  set(ENV{DEB_BUILD_MAINT_OPTIONS} "hardening=+all")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${FRETLUME_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # The build type sets the optimisation level; debug information would
    # only be stripped from the packaged programs again.
    list(FILTER flags EXCLUDE REGEX "^(-O[0-9s]?|-g)$")
    set(FRETLUME_DEB_${kind} ${flags})
  endforeach()
  add_compile_options(${FRETLUME_DEB_CPPFLAGS} ${FRETLUME_DEB_CXXFLAGS})
  add_link_options(${FRETLUME_DEB_LDFLAGS})
endif()

