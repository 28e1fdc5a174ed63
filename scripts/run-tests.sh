#!/usr/bin/env bash
# Builds everything (product, tests, benchmarks) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --tests

cmake -S . -B build/tests -DCMAKE_BUILD_TYPE=Release -DVAV_BUILD_TESTS=ON -DVAV_BUILD_BENCHMARKS=ON
cmake --build build/tests -j "$(nproc)"

cd build/tests
status=0
ctest --output-on-failure -L unit -j "$(nproc)" || status=1
# Tests that open real windows get their own virtual X server.
xvfb-run -a ctest --output-on-failure -L window --no-tests=ignore || status=1
exit $status
