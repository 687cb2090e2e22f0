# One place that declares every library, test and benchmark of the project, so that
# warnings, defines and dependencies are set the same way everywhere.
include_guard(GLOBAL)

# Project-wide definitions: every log call keeps its level (filtering is done by the
# sinks), and cereal archives are used from several threads at once.
add_compile_definitions(
  SPDLOG_ACTIVE_LEVEL=SPDLOG_LEVEL_TRACE
  CEREAL_THREAD_SAFE=1
  QT_NO_KEYWORDS
  QT_USE_QSTRINGBUILDER
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_DEPRECATED_WARNINGS)

set(ZORV_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
# GCC 12 reports overlapping copies inside std::string's operator+ on a temporary where
# there are none (its own inlining of basic_string::insert); the warning says nothing
# about this code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ZORV_WARNINGS -Wno-restrict)
endif()

if(ZORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# Fuzzing: every object is instrumented for libFuzzer's coverage and built with ASan and
# UBSan; only the fuzz targets link libFuzzer's driver (zorv_add_fuzzer). Needs clang.
if(ZORV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZORV_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fsanitize-ignorelist=${CMAKE_SOURCE_DIR}/cmake/fuzzignorelist.txt
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZORV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Paths in log lines and assertions are written relative to the checkout, so that
# builds in different folders give the same objects (and ccache hits across clones).
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

function(_zorv_fail_unparsed prefix)
  if(${prefix}_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "Unknown arguments: ${${prefix}_UNPARSED_ARGUMENTS}")
  endif()
endfunction()

# zorv_add_library(<name> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [INCLUDE_DIR dir]
#                   [INTERNAL_DIR dir])
# A static library whose public include root is its src folder. Headers that only the
# library's own sources (and its tests) may see live in its internal folder, which is on
# the library's private include path only (see zorv_use_internal_headers).
function(zorv_add_library name)
  cmake_parse_arguments(A "" "INCLUDE_DIR;INTERNAL_DIR" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  _zorv_fail_unparsed(A)
  add_library(${name} STATIC ${A_SOURCES})
  if(NOT A_INCLUDE_DIR)
    set(A_INCLUDE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/src)
  endif()
  if(NOT A_INTERNAL_DIR AND IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/internal)
    set(A_INTERNAL_DIR ${CMAKE_CURRENT_SOURCE_DIR}/internal)
  endif()
  target_include_directories(${name} PUBLIC ${A_INCLUDE_DIR})
  if(A_INTERNAL_DIR)
    target_include_directories(${name} PRIVATE ${A_INTERNAL_DIR})
    set_target_properties(${name} PROPERTIES ZORV_INTERNAL_DIR ${A_INTERNAL_DIR})
  endif()
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  target_compile_options(${name} PRIVATE ${ZORV_WARNINGS})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
endfunction()

# zorv_use_internal_headers(<target> <library>)
# Lets a library's own tests and benchmarks include its internal headers.
function(zorv_use_internal_headers target library)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(dir ${library} ZORV_INTERNAL_DIR)
  if(NOT dir)
    message(FATAL_ERROR "${library} has no internal headers")
  endif()
  target_include_directories(${target} PRIVATE ${dir})
endfunction()

# zorv_add_executable(<name> SOURCES ... [DEPS ...])
function(zorv_add_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  _zorv_fail_unparsed(A)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_compile_options(${name} PRIVATE ${ZORV_WARNINGS})
endfunction()

# zorv_add_test(<name> SOURCES ... [DEPS ...] [ENVIRONMENT ...] [TIMEOUT s])
# One GoogleTest executable per library or area; its cases are discovered when the
# tests run, so ctest can run them in parallel. Tests never touch the user's settings.
function(zorv_add_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  _zorv_fail_unparsed(A)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} zorv_testsupport GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE ${ZORV_WARNINGS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    TEST_PREFIX "${name}."
    PROPERTIES TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${A_ENVIRONMENT}")
endfunction()

# zorv_add_benchmark(<name> SOURCES ... [DEPS ...] [PEER_LIBRARIES lib ...])
# PEER_LIBRARIES are the libraries of the peers that the benchmark runs beside (installed by
# `make bench`, not by `make test`): when one is missing the benchmark is left out of the
# build with one configure message, so that the tests build without the peers.
function(zorv_add_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PEER_LIBRARIES" ${ARGN})
  _zorv_fail_unparsed(A)
  if(NOT ZORV_BUILD_BENCH)
    return()
  endif()
  set(peers)
  foreach(lib IN LISTS A_PEER_LIBRARIES)
    string(MAKE_C_IDENTIFIER "ZORV_PEER_${lib}" var)
    find_library(${var} ${lib})
    if(NOT ${var})
      message(STATUS "Benchmark ${name} left out: its peer library ${lib} is missing (make bench installs it)")
      return()
    endif()
    list(APPEND peers ${${var}})
  endforeach()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} ${peers} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE ZORV_PYTHON="${ZORV_PYTHON}")
  target_compile_options(${name} PRIVATE ${ZORV_WARNINGS})
endfunction()

# zorv_add_fuzzer(<name> SOURCES ... [DEPS ...])
# A libFuzzer target (only with ZORV_FUZZ); it is run by hand or by `make fuzz`, not by
# ctest.
function(zorv_add_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  _zorv_fail_unparsed(A)
  if(NOT ZORV_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_compile_options(${name} PRIVATE ${ZORV_WARNINGS})
endfunction()
