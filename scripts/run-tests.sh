#!/usr/bin/env bash
# Builds everything (product, tests, benchmarks) and runs every test.
#
#   scripts/run-tests.sh                 against the installed JUCE, in build/tests
#   scripts/run-tests.sh --juce DIR      against the JUCE source tree in DIR, in a
#                                        build folder of its own (build/juce-<name of DIR>),
#                                        without the benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."

juceDir=""

while [ $# -gt 0 ]; do
    case "$1" in
        --juce) juceDir="$2"; shift 2 ;;
        *)      echo "unknown option $1" >&2; exit 2 ;;
    esac
done

scripts/install-deps.sh --tests

if [ -n "$juceDir" ]; then
    juceDir=$(cd "$juceDir" && pwd)
    build="build/juce-$(basename "$juceDir")"
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVAV_JUCE_DIR="$juceDir" \
          -DVAV_BUILD_TESTS=ON -DVAV_BUILD_BENCHMARKS=OFF
else
    build="build/tests"
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVAV_BUILD_TESTS=ON -DVAV_BUILD_BENCHMARKS=ON
fi

cmake --build "$build" -j "$(nproc)"

cd "$build"
status=0
ctest --output-on-failure -L unit -j "$(nproc)" || status=1
# Tests that open real windows get their own virtual X server.
xvfb-run -a ctest --output-on-failure -L window --no-tests=ignore || status=1
exit $status
