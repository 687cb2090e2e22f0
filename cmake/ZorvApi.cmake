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

# zorv_add_library(<name> [MODULE | OBJECT] [INVARIANT_CHECKS] SOURCES ... [PUBLIC_DEPS ...]
#                   [PRIVATE_DEPS ...] [INCLUDE_DIR dir] [INTERNAL_DIR dir])
# A library of the program, by default a static library whose public include root is its
# include folder. That folder holds one folder named by the library and nothing else, so that
# every include of a public header names its library (`#include "vngeo/d2/polygon.hpp"`),
# in the library's own sources as everywhere else. Headers that only the library's own
# sources (and its tests) may see live in its internal folder, which is on the library's
# private include path only (see zorv_use_internal_headers); they are included by their path
# below it. A library whose headers are all internal has no include folder.
# MODULE: a shared module that the program loads at run time. Nobody includes its headers, so
# its include folder is a private include root as well, and every symbol it uses must be
# found when it is linked, not first when it is loaded (except in fuzzing builds: clang's
# sanitizer runtime lives in the program only).
# OBJECT: object files linked into executables as they are (so that what registers itself
# when the program is loaded is never dropped by the linker).
# INVARIANT_CHECKS: the library's sources are compiled with ZORV_CHECKS defined when the
# option ZORV_CHECKS is on, so that their ZORV_CHECK calls run (vnchecks.hpp).
function(zorv_add_library name)
  cmake_parse_arguments(A "MODULE;OBJECT;INVARIANT_CHECKS" "INCLUDE_DIR;INTERNAL_DIR" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  _zorv_fail_unparsed(A)
  if(A_MODULE AND A_OBJECT)
    message(FATAL_ERROR "zorv_add_library(${name}): MODULE and OBJECT exclude each other")
  endif()
  set(kind STATIC)
  set(face PUBLIC)
  if(A_MODULE)
    set(kind MODULE)
    set(face PRIVATE)
  elseif(A_OBJECT)
    set(kind OBJECT)
  endif()
  add_library(${name} ${kind} ${A_SOURCES})
  if(NOT A_INCLUDE_DIR AND IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include)
    set(A_INCLUDE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  if(A_INCLUDE_DIR)
    # The folder below the include root that every public header lies in.
    file(GLOB faceFolder RELATIVE ${A_INCLUDE_DIR} ${A_INCLUDE_DIR}/*)
    list(LENGTH faceFolder count)
    if(NOT count EQUAL 1 OR NOT IS_DIRECTORY ${A_INCLUDE_DIR}/${faceFolder}
       OR (NOT A_MODULE AND NOT faceFolder STREQUAL name))
      message(FATAL_ERROR "zorv_add_library(${name}): ${A_INCLUDE_DIR} must hold the folder ${name} only")
    endif()
  endif()
  if(NOT A_INTERNAL_DIR AND IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/internal)
    set(A_INTERNAL_DIR ${CMAKE_CURRENT_SOURCE_DIR}/internal)
  endif()
  if(A_INCLUDE_DIR)
    target_include_directories(${name} ${face} ${A_INCLUDE_DIR})
    set_target_properties(${name} PROPERTIES ZORV_FACE_DIR ${A_INCLUDE_DIR}
      ZORV_FACE_FOLDER ${A_INCLUDE_DIR}/${faceFolder})
  endif()
  if(A_INTERNAL_DIR)
    target_include_directories(${name} PRIVATE ${A_INTERNAL_DIR})
    set_target_properties(${name} PROPERTIES ZORV_INTERNAL_DIR ${A_INTERNAL_DIR})
  endif()
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  target_compile_options(${name} PRIVATE ${ZORV_WARNINGS})
  if(A_MODULE AND NOT ZORV_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  if(A_INVARIANT_CHECKS AND ZORV_CHECKS)
    target_compile_definitions(${name} PRIVATE ZORV_CHECKS)
  endif()
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  set_property(GLOBAL APPEND PROPERTY ZORV_LIBRARIES ${name})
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

# The exit status by which a test says that it did not run because something outside the
# repository that it needs is missing (a Python module of its outside references): ctest
# shows such a test as skipped, not as passed. The GoogleTest main returns it when every
# case it ran was skipped (tests/support/testmain.cpp); the script tests' runner when a
# module is missing (tests/support/scripttest.py). Under CI (CI=true) both fail instead.
set(ZORV_TEST_SKIP_STATUS 77)

# The factor by which the tests' times grow in a build with the sanitizers, which runs the
# program several times slower (every allocation is unwound in full): the limit of each
# GoogleTest case (zorv_add_test below), of each test with a time of its own
# (tests/CMakeLists.txt), and each wait of a test script for a run or an answer of the
# program (the scripts read it from ZORV_TEST_TIME_SCALE in their environment,
# tests/e2e/timelimits.py).
if(ZORV_SANITIZE)
  set(ZORV_TEST_TIME_SCALE 4)
else()
  set(ZORV_TEST_TIME_SCALE 1)
endif()

# The limit of a GoogleTest case without a TIMEOUT of its own, in seconds, in a plain build.
set(ZORV_TEST_DEFAULT_TIMEOUT 300)

# zorv_add_test(<name> SOURCES ... [DEPS ...] [ENVIRONMENT ...] [TIMEOUT s])
# zorv_add_test(<name> SCRIPT <file> [ARGS ...] [PYTHON_MODULES ...])
# The first form: one GoogleTest executable per library or area; its cases are discovered
# when the tests run, so ctest can run them in parallel. Tests never touch the user's
# settings.
# The second form: a Python script run with the interpreter of the outside references and
# ARGS; it passes by exiting with 0. PYTHON_MODULES are the outside modules that it (or a
# checker it runs) imports: where one is missing the test is skipped, or fails under CI.
function(zorv_add_test name)
  cmake_parse_arguments(A "" "TIMEOUT;SCRIPT" "SOURCES;DEPS;ENVIRONMENT;ARGS;PYTHON_MODULES" ${ARGN})
  _zorv_fail_unparsed(A)
  if(A_SCRIPT)
    if(A_SOURCES OR A_DEPS OR A_ENVIRONMENT OR A_TIMEOUT)
      message(FATAL_ERROR "zorv_add_test(${name}): SCRIPT takes ARGS and PYTHON_MODULES only")
    endif()
    set(modules)
    foreach(module IN LISTS A_PYTHON_MODULES)
      list(APPEND modules --module ${module})
    endforeach()
    add_test(NAME ${name}
      COMMAND ${ZORV_PYTHON} ${CMAKE_SOURCE_DIR}/tests/support/scripttest.py --skip-status ${ZORV_TEST_SKIP_STATUS}
        ${modules} -- ${A_SCRIPT} ${A_ARGS})
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${ZORV_TEST_SKIP_STATUS}
      ENVIRONMENT ZORV_TEST_TIME_SCALE=${ZORV_TEST_TIME_SCALE})
    return()
  endif()
  if(A_ARGS OR A_PYTHON_MODULES)
    message(FATAL_ERROR "zorv_add_test(${name}): ARGS and PYTHON_MODULES go with SCRIPT")
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT ${ZORV_TEST_DEFAULT_TIMEOUT})
  endif()
  math(EXPR A_TIMEOUT "${A_TIMEOUT} * ${ZORV_TEST_TIME_SCALE}")
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} zorv_testsupport GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE ${ZORV_WARNINGS})
  # The tests of the geometry libraries also run in a build of their own with the invariant
  # checks on (`make test`): they carry the label "geometry", and the target geometry_tests
  # builds just them.
  set(labels)
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/subprojects/(brepkit|nesting|vngeo[a-z0-9]*)(/|$)")
    set(labels LABELS geometry)
    set_property(GLOBAL APPEND PROPERTY ZORV_GEOMETRY_TESTS ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    TEST_PREFIX "${name}."
    PROPERTIES TIMEOUT ${A_TIMEOUT} SKIP_RETURN_CODE ${ZORV_TEST_SKIP_STATUS} ${labels}
      ENVIRONMENT "${A_ENVIRONMENT}")
endfunction()

# zorv_add_geometry_tests_target()
# The target geometry_tests (after every test has been declared): the test executables of
# the geometry libraries, which `make test` builds and runs once more with the checks on.
function(zorv_add_geometry_tests_target)
  get_property(tests GLOBAL PROPERTY ZORV_GEOMETRY_TESTS)
  add_custom_target(geometry_tests DEPENDS ${tests})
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
  # Every benchmark process takes the program's malloc settings (bench/processmemory.cpp).
  # Those of the program's libraries, whose calls leave work on Qt's pool, take the main
  # that waits for it (bench/poolmain.cpp).
  set(main)
  if(zorvbase IN_LIST A_DEPS OR zorvbackend IN_LIST A_DEPS)
    set(main ${CMAKE_SOURCE_DIR}/bench/poolmain.cpp)
  endif()
  add_executable(${name} ${A_SOURCES} ${main} ${CMAKE_SOURCE_DIR}/bench/processmemory.cpp)
  target_link_libraries(${name} PRIVATE ${A_DEPS} vnstd ${peers} benchmark::benchmark)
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

# _zorv_linked_libraries(<library> <out>)
# The libraries of the program whose include roots are on <library>'s compile line: those
# it links, and what they hand on through their public links, transitively. Private links
# of static libraries are handed on as $<LINK_ONLY:...>, which carries no include root.
function(_zorv_linked_libraries library out)
  get_property(known GLOBAL PROPERTY ZORV_LIBRARIES)
  get_target_property(queue ${library} LINK_LIBRARIES)
  if(NOT queue)
    set(queue)
  endif()
  set(seen)
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<" OR NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
  endwhile()
  set(linked)
  foreach(item IN LISTS seen)
    if(item IN_LIST known)
      list(APPEND linked ${item})
    endif()
  endforeach()
  set(${out} ${linked} PARENT_SCOPE)
endfunction()

# _zorv_fence_source(<folder> <otherDirs> <library> <kind> <out>)
# The probe of a folder of <library>: a source that includes one header of the folder whose
# name no other include root holds, so that only the folder itself could let it be found.
# The probe is found on the library's own path, or on <ownIncludes> where given (the test
# zorv_<kind>.<library>.own): what the fence tests would see if the folder leaked.
function(_zorv_fence_source folder otherDirs library kind out)
  set(ownIncludes ${ARGN})
  file(GLOB_RECURSE headers RELATIVE ${folder} ${folder}/*.hpp)
  list(SORT headers)
  set(probe)
  foreach(header IN LISTS headers)
    set(elsewhere FALSE)
    foreach(dir IN LISTS otherDirs)
      if(NOT dir STREQUAL folder AND EXISTS ${dir}/${header})
        set(elsewhere TRUE)
      endif()
    endforeach()
    if(NOT elsewhere)
      set(probe ${header})
      break()
    endif()
  endforeach()
  if(NOT probe)
    message(FATAL_ERROR "${folder} holds no header of a name of its own")
  endif()
  set(source ${CMAKE_BINARY_DIR}/${kind}/${library}.cpp)
  file(WRITE ${source} "#include \"${probe}\"\n")
  _zorv_add_fence_test(zorv_${kind}.${library}.own ${library} ${source}
    "${library}'s include path reaches ${probe}" "${ownIncludes}")
  set(${out} ${source} PARENT_SCOPE)
endfunction()

# _zorv_add_fence_test(<test> <library> <probes> [<pass regex> [<include dirs>]])
# The probes are preprocessed with the library's include path, or with the include dirs
# where given.
function(_zorv_add_fence_test test library probes)
  string(REPLACE ";" "|" probes "${probes}")
  set(includes "$<JOIN:$<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>,|>")
  if(ARGC GREATER 4 AND ARGV4)
    string(REPLACE ";" "|" includes "${ARGV4}")
  endif()
  add_test(NAME ${test}
    COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DLIBRARY=${library}
      "-DINCLUDES=${includes}"
      "-DPROBES=${probes}" -P ${CMAKE_SOURCE_DIR}/cmake/internalfence.cmake)
  if(ARGC GREATER 3)
    set_tests_properties(${test} PROPERTIES PASS_REGULAR_EXPRESSION "${ARGV3}")
  endif()
endfunction()

# zorv_add_internal_fence_tests()
# One test per library (after every library has been declared): no header of another
# library's internal folder can be included with the library's include path, its own
# and everything that its dependencies hand on to it. And one more per library: no
# header of the public folder of a library that it does not link can be included either
# (zorv_face_fence.*), so that each library sees the faces of its own layer and those
# below it only. And a third: no public header of any library, its own among them, can be
# included by its path below the folder named by its library (zorv_bare_fence.*: `d2/...`
# where `vngeo/d2/...` is meant), so that every include line names the header's library.
function(zorv_add_internal_fence_tests)
  get_property(libraries GLOBAL PROPERTY ZORV_LIBRARIES)
  set(owners)
  set(probes)
  set(publicDirs)
  foreach(library IN LISTS libraries)
    get_target_property(dir ${library} INCLUDE_DIRECTORIES)
    if(dir)
      list(APPEND publicDirs ${dir})
    endif()
  endforeach()
  foreach(library IN LISTS libraries)
    get_target_property(internal ${library} ZORV_INTERNAL_DIR)
    if(NOT internal OR internal IN_LIST owners)
      continue()
    endif()
    _zorv_fence_source(${internal} "${publicDirs}" ${library} internal_fence source)
    list(APPEND owners ${internal})
    list(APPEND probes ${source})
  endforeach()

  # The public folders: one probe each.
  set(faceDirs)
  set(faceLibraries)
  set(faceProbes)
  set(bareProbes)
  foreach(library IN LISTS libraries)
    get_target_property(face ${library} ZORV_FACE_DIR)
    if(NOT face OR face IN_LIST faceDirs)
      continue()
    endif()
    list(APPEND faceDirs ${face})
    _zorv_fence_source(${face} "${publicDirs}" ${library} face_fence source)
    list(APPEND faceLibraries ${library})
    list(APPEND faceProbes ${source})
    # The same face by the bare path of a header, found where the library's folder itself
    # is the include root.
    get_target_property(faceFolder ${library} ZORV_FACE_FOLDER)
    _zorv_fence_source(${faceFolder} "${publicDirs}" ${library} bare_fence source ${faceFolder})
    list(APPEND bareProbes ${source})
  endforeach()

  foreach(library IN LISTS libraries)
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "OBJECT_LIBRARY")
      continue()
    endif()
    get_target_property(ownInternal ${library} ZORV_INTERNAL_DIR)
    set(foreign)
    foreach(internal source IN ZIP_LISTS owners probes)
      if(NOT internal STREQUAL ownInternal)
        list(APPEND foreign ${source})
      endif()
    endforeach()
    _zorv_add_fence_test(zorv_internal_fence.${library} ${library} "${foreign}")
    _zorv_add_fence_test(zorv_bare_fence.${library} ${library} "${bareProbes}")

    # The faces of the libraries that it does not link, nor a folder that one of those it
    # links shares with them.
    _zorv_linked_libraries(${library} linked)
    set(reachable)
    foreach(other IN LISTS library linked)
      get_target_property(face ${other} ZORV_FACE_DIR)
      if(face)
        list(APPEND reachable ${face})
      endif()
    endforeach()
    set(unlinked)
    foreach(other source IN ZIP_LISTS faceLibraries faceProbes)
      get_target_property(face ${other} ZORV_FACE_DIR)
      if(NOT other IN_LIST linked AND NOT face IN_LIST reachable)
        list(APPEND unlinked ${source})
      endif()
    endforeach()
    if(unlinked)
      _zorv_add_fence_test(zorv_face_fence.${library} ${library} "${unlinked}")
    endif()
  endforeach()
endfunction()
