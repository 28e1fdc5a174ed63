#!/usr/bin/env bash
# Builds the standalone application (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVAV_BUILD_TESTS=OFF -DVAV_BUILD_BENCHMARKS=OFF
cmake --build build/release --target VavZava_Standalone -j "$(nproc)"

app="build/release/VavZava_artefacts/Release/Standalone/VAV-ZAVA"

if [ -n "${DISPLAY:-}" ]; then
    exec "$app" "$@"
else
    echo "No display: starting VAV-ZAVA on a virtual X server." >&2
    exec xvfb-run -a "$app" "$@"
fi
