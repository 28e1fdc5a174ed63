#!/usr/bin/env bash
# Measures how much of one core the standalone application uses while a voice
# plays into it: the application runs on a dummy JACK server under a virtual
# X server, a speech file loops into its input, and the CPU time of its process
# is read from /proc before and after the measuring window.
#
#   scripts/measure-cpu.sh [--width W] [--theme dark|light] [--seconds S]
#                          [--warmup S] [--runs N] [--app PATH]
#                          [--perf FILE] [speech.wav]
#
# Without a WAV the script speaks one with espeak-ng and levels it with sox to
# about -20 dBFS RMS. --perf records a call-graph profile of the application
# over the measuring window into FILE (perf record with DWARF call graphs).
set -euo pipefail
cd "$(dirname "$0")/.."

width=1100
theme=dark
seconds=15
warmup=12        # the history holds 330 ticks (about 11 s): measure it full
runs=1
app="build/tests/VavZava_artefacts/Release/Standalone/VAV-ZAVA"
perfFile=""
wav=""

while [ $# -gt 0 ]; do
    case "$1" in
        --width)   width="$2"; shift 2 ;;
        --theme)   theme="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --warmup)  warmup="$2"; shift 2 ;;
        --runs)    runs="$2"; shift 2 ;;
        --app)     app="$2"; shift 2 ;;
        --perf)    perfFile="$2"; shift 2 ;;
        -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
        -*)        echo "unknown option $1" >&2; exit 2 ;;
        *)         wav="$1"; shift ;;
    esac
done

case "$theme" in dark|light) ;; *) echo "--theme is dark or light" >&2; exit 2 ;; esac

tools=(jackd:jackd2 jack_lsp:jackd2 jack-play:jack-tools Xvfb:xvfb sox:sox)
[ -n "$wav" ] || tools+=(espeak-ng:espeak-ng)
[ -n "$perfFile" ] && tools+=(perf:linux-perf)
missing=()

for entry in "${tools[@]}"; do
    command -v "${entry%%:*}" > /dev/null || missing+=("${entry#*:}")
done

if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" > /dev/null
    else
        echo "Missing tools. Install them with:" >&2
        echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
fi

if [ ! -x "$app" ]; then
    echo "No application at $app; build it first (scripts/run-tests.sh or cmake --build build/tests --target VavZava_Standalone)" >&2
    exit 1
fi

work=$(mktemp -d)
# One fixed name: JACK frees a dead server's entry in its short table of
# servers only when a server of the same name starts again.
server="vavcpu"
pids=()

stop()
{
    # A JACK server that is killed outright keeps its entry in JACK's table
    # of servers, which holds only a few, so it is given time to go cleanly.
    local pid="$1"
    kill "$pid" 2>/dev/null || return 0

    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done

    kill -9 "$pid" 2>/dev/null || true
}

cleanup()
{
    # Newest first: the player and the application before the servers they use.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        stop "${pids[$i]}"
    done

    pids=()
    rm -rf "$work"
}
trap cleanup EXIT

#-------------------------------------------------------------------------------
# The speech: 48 kHz stereo, about -20 dBFS RMS, long enough that the player
# seldom has to start again.
speech="$work/speech.wav"

if [ -z "$wav" ]; then
    espeak-ng -v en -s 150 -w "$work/spoken.wav" \
        "The quick brown fox jumps over the lazy dog. A leveler keeps a voice at an even loudness, \
         whether the speaker leans in close or turns away from the microphone. Listen to the level \
         move, syllable by syllable, and watch the history scroll past."
    wav="$work/spoken.wav"
fi

sox "$wav" -r 48000 -c 2 -b 16 "$work/raw.wav" remix - - 2>/dev/null || sox "$wav" -r 48000 -c 2 -b 16 "$work/raw.wav"
rmsDb=$(sox "$work/raw.wav" -n stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')
sox "$work/raw.wav" "$speech" gain "$(awk -v r="$rmsDb" 'BEGIN { printf "%.2f", -20 - r }')" repeat 9 2> /dev/null

#-------------------------------------------------------------------------------
# A virtual screen large enough for the widest window, in true colour.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-

for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done

export DISPLAY=":$(head -n 1 "$work/display")"
export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1

jackd -n "$server" -S -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
pids+=($!)

for _ in $(seq 50); do
    jack_lsp > /dev/null 2>&1 && break
    sleep 0.2
done

cpuTicks()
{
    # Fields after the parenthesised name: utime and stime are the 12th and 13th.
    local stat
    stat=$(cat "/proc/$1/stat")
    stat=${stat##*) }
    awk '{ print $12 + $13 }' <<< "$stat"
}

measureOnce()
{
    local home="$work/home"
    rm -rf "$home"
    mkdir -p "$home/.config" "$home/Documents/RAROVUZ/VAV"
    printf '%s' "$width" > "$home/Documents/RAROVUZ/VAV/window_VAV-ZAVA.txt"
    printf '%s' "$theme" > "$home/Documents/RAROVUZ/VAV/theme.txt"

    cat > "$home/.config/VAV-ZAVA.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML

    HOME="$home" "$app" > "$work/app.log" 2>&1 &
    local appPid=$!
    pids+=($appPid)

    local up=0

    for _ in $(seq 100); do
        if jack_lsp 2>/dev/null | grep -q "^VAV-ZAVA:in_2$"; then
            up=1
            break
        fi

        kill -0 "$appPid" 2>/dev/null || break
        sleep 0.2
    done

    if [ $up -eq 0 ]; then
        echo "VAV-ZAVA did not come up on JACK" >&2
        cat "$work/app.log" "$work/jackd.log" >&2
        exit 1
    fi

    # The player starts again whenever the file ends.
    ( while true; do JACK_PLAY_CONNECT_TO="VAV-ZAVA:in_%d" jack-play "$speech" > /dev/null 2>&1 || sleep 0.5; done ) &
    local playerPid=$!
    pids+=($playerPid)

    sleep "$warmup"

    local perfPid=""

    if [ -n "$perfFile" ]; then
        perf record --call-graph dwarf,16384 -F 199 -o "$perfFile" -p "$appPid" > "$work/perf.log" 2>&1 &
        perfPid=$!
    fi

    local hz before after load
    hz=$(getconf CLK_TCK)
    load=$(cut -d ' ' -f 1-3 /proc/loadavg)
    before=$(cpuTicks "$appPid")
    sleep "$seconds"
    after=$(cpuTicks "$appPid")

    if [ -n "$perfPid" ]; then
        kill -INT "$perfPid" 2>/dev/null || true
        wait "$perfPid" 2>/dev/null || true
    fi

    kill -0 "$appPid" 2>/dev/null || { echo "VAV-ZAVA stopped while it was measured" >&2; cat "$work/app.log" >&2; exit 1; }

    awk -v b="$before" -v a="$after" -v hz="$hz" -v s="$seconds" -v w="$width" -v t="$theme" -v l="$load" \
        'BEGIN { printf "width %d  theme %-5s  cpu %5.1f %% of one core over %g s  (load average %s)\n", w, t, 100 * (a - b) / hz / s, s, l }'

    # Children of the player loop first, then the loop, then the application.
    pkill -P "$playerPid" 2>/dev/null || true
    stop "$playerPid"
    stop "$appPid"
    pids=("${pids[@]:0:2}")
}

for ((run = 1; run <= runs; run++)); do
    measureOnce
done
