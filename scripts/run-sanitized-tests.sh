#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer, in a
# build folder of their own, and runs them. The first fault a sanitizer finds
# stops the test executable that found it, with a stack trace.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/sanitized

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
      -DVAV_SANITIZE=ON -DVAV_BUILD_TESTS=ON -DVAV_BUILD_BENCHMARKS=OFF

# Test discovery runs the executables during the build, so the options hold from here.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

cmake --build "$build" --target VavUnitTests -j "$(nproc)"

cd "$build"
ctest --output-on-failure -L unit -j "$(nproc)"
