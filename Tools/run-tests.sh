#!/bin/sh
# Builds the tests twice, optimised and under AddressSanitizer with
# UndefinedBehaviorSanitizer, and runs the whole suite in both.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run() {
  dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

run "$top/build" -DCMAKE_BUILD_TYPE=Release
run "$top/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON
