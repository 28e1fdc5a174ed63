#!/usr/bin/env bash
# The application's main job, end to end. Started with a saved state of target
# −20 dB and range 4 dB, it is fed a steady voice at −32 dB RMS on both inputs,
# which lies 12 dB below the target: over the last of five seconds both outputs
# must be 4 dB louder than the inputs, the full range and no more. Then its
# window is closed the way a user closes it, and the state it saves on quitting
# must again hold target −20 dB and range 4 dB. Needs an X server and jackd.
#
#   standalone_leveling.sh APP SETTINGS_TOOL JACK_PROBE X_TOOL
set -euo pipefail
source "$(dirname "$0")/standalone_env.sh"

probe="$3"
standalone_begin "$1" "$2" "$4"
standalone_write_settings target=-20 range=4
standalone_start_jack
standalone_start_app
standalone_wait_for_port "VAV-ZAVA:out_2"

"$probe" VAV-ZAVA 5 -32 4 0.3 || standalone_fail "the outputs are not leveled by +4 dB"

# The application read its settings when it started. Moving the file aside shows
# that the state found there afterwards is the one it saved on quitting.
mv "$standalone_settings" "$standalone_settings.at-start"

"$standalone_x_tool" close VAV-ZAVA 5 || standalone_fail "could not ask the window to close"
standalone_wait_for_exit 10 || standalone_fail "VAV-ZAVA did not quit when its window was closed"
[ "$standalone_app_status" -eq 0 ] || standalone_fail "VAV-ZAVA quit with status $standalone_app_status"

"$standalone_settings_tool" check "$standalone_settings" target=-20 range=4 \
    || standalone_fail "the settings saved on quitting do not hold target -20 dB and range 4 dB"
echo "VAV-ZAVA leveled the voice by +4 dB and saved its state on quitting."
