#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (leak checks on) in their own build folder, and runs the whole suite there.
# Usage: scripts/sanitize.sh [build-dir] [jobs] [ctest arguments ...]
set -euo pipefail
build=${1:-build-asan}
jobs=${2:-$(nproc)}
shift $(( $# < 2 ? $# : 2 ))
here=$(cd "$(dirname "$0")/.." && pwd)

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_SANITIZE=ON -DZORV_CHECKS=ON -DZORV_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"
build=$(cd "$build" && pwd)

# The test executables carry these settings themselves (tests/support/testmain.cpp); the
# program that the end-to-end tests run takes them from here. The leaks of the libraries'
# one-time set-up in cmake/sanitizerleaks.txt are not reported; its entries name library
# functions, which only whole stacks show: Qt and Open CASCADE are built without frame
# pointers, where the fast unwinder stops at their first frame, so every allocation is
# unwound in full (fast_unwind_on_malloc=0).
# An allocation too large to be made returns null as the system allocator's does (Qt asks
# for SIZE_MAX bytes when a text outgrows what its strings hold, and reports it as a
# failed allocation), instead of ending the program.
export ASAN_OPTIONS="alloc_dealloc_mismatch=0:detect_leaks=1:allocator_may_return_null=1:fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/cmake/sanitizerleaks.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Undefined behaviour ends the run, so that the test that meets it fails.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# The tests of the memory ceiling and of address-space limits (label memorylimits) are left
# out: the instrumented program holds about 1 GB at its start (the sanitizer's shadow and
# its relocated metadata of every global), past the 512 MiB ceiling and within the 2 to 3 GB
# limits that they set, so they measure the sanitizer, not the program.
ctest --test-dir "$build" -j "$jobs" --timeout 2400 --output-on-failure -LE memorylimits "$@"
