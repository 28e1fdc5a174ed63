#!/usr/bin/env bash
# Starts the standalone application on a dummy JACK server and checks that it
# comes up and connects its audio ports, so the whole road from the device
# callback through the processor runs. Needs an X server (DISPLAY) and jackd.
set -euo pipefail

app="$1"
work=$(mktemp -d)
server="vavsmoke$$"
appPid=""
jackPid=""

stop()
{
    local pid="$1"
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 25); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.2
    done
    kill -9 "$pid" 2>/dev/null || true
}

cleanup()
{
    stop "$appPid"
    stop "$jackPid"
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home/.config" "$work/home/Documents"
cat > "$work/home/.config/VAV-ZAVA.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
</PROPERTIES>
XML

export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1

jackd -n "$server" -S -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jackPid=$!

for _ in $(seq 50); do
    jack_lsp > /dev/null 2>&1 && break
    sleep 0.2
done

HOME="$work/home" "$app" > "$work/app.log" 2>&1 &
appPid=$!

for _ in $(seq 100); do
    if jack_lsp 2>/dev/null | grep -q "^VAV-ZAVA:out_1$"; then
        sleep 2
        if kill -0 "$appPid" 2>/dev/null; then
            echo "VAV-ZAVA is running with its JACK ports:"
            jack_lsp | grep "^VAV-ZAVA:"
            exit 0
        fi
        break
    fi
    kill -0 "$appPid" 2>/dev/null || break
    sleep 0.2
done

echo "VAV-ZAVA did not come up on JACK" >&2
cat "$work/app.log" "$work/jackd.log" >&2
exit 1
