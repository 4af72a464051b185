# Shared build rules: warnings, sanitizers and the two editions.
#
# Every library whose behaviour differs between the editions is built twice:
# NAME for the current edition and NAME_classic for the earlier one. The
# edition itself is chosen by one compile definition, read in edition/Edition.h.

if(FRETLUME_SANITIZE)
  add_compile_options(-fsanitize=${FRETLUME_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${FRETLUME_SANITIZE})
  if(FRETLUME_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

function(fretlume_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
  if(FRETLUME_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# fretlume_strict_float(TARGET ...)
#   Single-precision operations round one by one: no contraction into fused
#   multiply-adds and no fast-math. For the analysis, the display's needle
#   steps, and whatever makes or checks their numbers (the plain reference,
#   the test signals, the benchmarks); results are then bit-identical in
#   every build type.
function(fretlume_strict_float)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
  endforeach()
endfunction()

# fretlume_public_folder(TARGET FOLDER)
#   TARGET exports FOLDER of the source tree (as includes name it: "toolkit",
#   "capture/unit") and nothing else: its includers find "FOLDER/..."
#   through a folder of the build tree that holds only a link to it, so a
#   header of a library not linked is not found.
function(fretlume_public_folder target folder)
  string(REPLACE "/" "_" name ${folder})
  set(root ${PROJECT_BINARY_DIR}/exports/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  endif()
endfunction()

# fretlume_edition_library(NAME SOURCES ... [LIBS ...] [EDITION_LIBS ...] [OPTIONS ...] [STRICT_FLOAT])
#   EDITION_LIBS are our own edition libraries: NAME links lib, NAME_classic links lib_classic.
#   LIBS are linked to both as they are. STRICT_FLOAT: fretlume_strict_float on both.
function(fretlume_edition_library name)
  cmake_parse_arguments(ARG "STRICT_FLOAT" "" "SOURCES;LIBS;EDITION_LIBS;OPTIONS" ${ARGN})
  foreach(suffix "" "_classic")
    set(t ${name}${suffix})
    add_library(${t} STATIC ${ARG_SOURCES})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    fretlume_public_folder(${t} ${folder})
    target_link_libraries(${t} PUBLIC fretlume_edition${suffix} ${ARG_LIBS})
    foreach(lib ${ARG_EDITION_LIBS})
      target_link_libraries(${t} PUBLIC ${lib}${suffix})
    endforeach()
    if(ARG_OPTIONS)
      target_compile_options(${t} PRIVATE ${ARG_OPTIONS})
    endif()
    if(ARG_STRICT_FLOAT)
      fretlume_strict_float(${t})
    endif()
    fretlume_warnings(${t})
  endforeach()
endfunction()

# fretlume_edition_test(NAME SOURCES ... [LIBS ...] [EDITION_LIBS ...] [LABELS ...] [STRICT_FLOAT])
#   Builds the same test sources once per edition; test names get the prefix
#   "current." or "classic." so one table-driven test covers both.
function(fretlume_edition_test name)
  cmake_parse_arguments(ARG "STRICT_FLOAT" "" "SOURCES;LIBS;EDITION_LIBS;LABELS;ENV" ${ARGN})
  foreach(suffix "" "_classic")
    set(t ${name}${suffix})
    if(suffix STREQUAL "")
      set(prefix "current.")
    else()
      set(prefix "classic.")
    endif()
    add_executable(${t} ${ARG_SOURCES})
    target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${t} PRIVATE fretlume_edition${suffix} ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    foreach(lib ${ARG_EDITION_LIBS})
      target_link_libraries(${t} PRIVATE ${lib}${suffix})
    endforeach()
    if(ARG_STRICT_FLOAT)
      fretlume_strict_float(${t})
    endif()
    fretlume_warnings(${t})
    fretlume_discover_tests(${t} ${prefix} LABELS ${ARG_LABELS} ENV ${ARG_ENV})
  endforeach()
endfunction()

# fretlume_discover_tests(TARGET PREFIX [LABELS ...] [ENV ...])
#   Registers the gtest binary's tests with CTest, each labelled "unit" plus
#   LABELS. gtest_discover_tests flattens list values given in PROPERTIES
#   (LABELS "unit;qt" would set the label "unit" alone), so the list-valued
#   properties are set by a script CTest includes after the discovered tests.
#   Cross-built, the tests run under the emulator (gtest_discover_tests puts
#   it first), a few times slower and far slower on floating point, so each
#   gets longer; and death tests fork rather than start the program again,
#   which an emulated program cannot do (GTEST_DEATH_TEST_STYLE=fast).
function(fretlume_discover_tests target prefix)
  cmake_parse_arguments(ARG "" "" "LABELS;ENV" ${ARGN})
  set(timeout 300)
  set(discovery 60)
  set(env ${ARG_ENV})
  if(CMAKE_CROSSCOMPILING)
    set(timeout 1200)
    set(discovery 180)
    list(APPEND env GTEST_DEATH_TEST_STYLE=fast)
  endif()
  gtest_discover_tests(${target} TEST_PREFIX ${prefix} DISCOVERY_TIMEOUT ${discovery}
    TEST_LIST ${target}_TESTS PROPERTIES TIMEOUT ${timeout})
  set(labels unit ${ARG_LABELS})
  set(script "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS [==[${labels}]==]")
  if(env)
    string(APPEND script " ENVIRONMENT [==[${env}]==]")
  endif()
  string(APPEND script ")\nendif()\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  file(WRITE ${file} "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# fretlume_emulated(TARGET OUT_VAR)
#   For test scripts that start a program themselves: OUT_VAR names a file
#   that starts TARGET as it is. In a native build that is the program; when
#   cross-compiling, a script of the same name under emulated/ in the build
#   folder that runs it under CMAKE_CROSSCOMPILING_EMULATOR (the process is
#   the program's, so its status, threads and windows are the program's).
function(fretlume_emulated target out)
  if(NOT CMAKE_CROSSCOMPILING)
    set(${out} $<TARGET_FILE:${target}> PARENT_SCOPE)
    return()
  endif()
  set(script ${CMAKE_BINARY_DIR}/emulated/${target})
  file(GENERATE OUTPUT ${script}
    CONTENT "#!/bin/sh\nexec ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}> \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(${out} ${script} PARENT_SCOPE)
endfunction()
