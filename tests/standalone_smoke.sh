#!/usr/bin/env bash
# Starts the standalone application on a dummy JACK server and checks that it
# comes up and connects its audio ports, so the whole road from the device
# callback through the processor runs. Needs an X server (DISPLAY) and jackd.
#
#   standalone_smoke.sh APP SETTINGS_TOOL JACK_PROBE X_TOOL
set -euo pipefail
source "$(dirname "$0")/standalone_env.sh"

standalone_begin "$1" "$2" "$4"
standalone_write_settings
standalone_start_jack
standalone_start_app
standalone_wait_for_port "VAV-ZAVA:out_1"

# Still running a moment later: it did not fall over once audio started.
sleep 2
kill -0 "$standalone_app_pid" 2>/dev/null || standalone_fail "VAV-ZAVA stopped after it came up on JACK"

echo "VAV-ZAVA is running with its JACK ports:"
jack_lsp | grep "^VAV-ZAVA:"
