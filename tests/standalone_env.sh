# Sourced by scripts that run the standalone application on a dummy JACK server
# under an X server without a window manager (DISPLAY must be set). It keeps
# everything in a scratch folder that goes away on exit, with a home of its own
# for the application's settings, and stops whatever it started.
#
#   standalone_begin APP SETTINGS_TOOL X_TOOL
#       the scratch folder, the clean-up, and the X atoms a window manager
#       would have made (the two tools are built beside the tests:
#       standalone_settings and x_window_tool)
#   standalone_write_settings [ID=VALUE ...]
#       the application's settings file: JACK, input unmuted, a plug-in state
#       with these plain parameter values and defaults for the rest
#   standalone_start_jack, standalone_start_app
#   standalone_wait_for_port PORT [SECONDS]
#   standalone_wait_for_exit [SECONDS]       sets standalone_app_status
#   standalone_fail MESSAGE                  prints the logs and exits with 1
#
# After standalone_begin: $standalone_work (scratch folder), $standalone_settings
# (the settings file), $standalone_app_pid, and the paths $standalone_app,
# $standalone_settings_tool and $standalone_x_tool.

standalone_app=""
standalone_settings_tool=""
standalone_x_tool=""
standalone_work=""
standalone_settings=""
standalone_app_pid=""
standalone_app_status=""
standalone_jack_pid=""
standalone_atoms_pid=""

# Asks a process to stop, and kills it after the given seconds (5 by default).
standalone_stop()
{
    local pid="$1"
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq $((${2:-5} * 10))); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
}

standalone_cleanup()
{
    standalone_stop "$standalone_app_pid"
    # A JACK server that is killed outright leaves its entry in JACK's short
    # table of servers, so it is given time to go cleanly.
    standalone_stop "$standalone_jack_pid" 10
    standalone_stop "$standalone_atoms_pid"
    [ -z "$standalone_work" ] || rm -rf "$standalone_work"
}

standalone_fail()
{
    echo "$1" >&2
    for log in app jackd; do
        if [ -s "$standalone_work/$log.log" ]; then
            echo "----- $log.log" >&2
            cat "$standalone_work/$log.log" >&2
        fi
    done
    exit 1
}

# Polls a condition (a command) every 0.1 s for at most the given seconds.
standalone_wait_until()
{
    local seconds="$1"
    shift
    local tries=$((seconds * 10))
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

standalone_begin()
{
    standalone_app="$1"
    standalone_settings_tool="$2"
    standalone_x_tool="$3"

    standalone_work=$(mktemp -d)
    standalone_settings="$standalone_work/home/.config/VAV-ZAVA.settings"
    mkdir -p "$standalone_work/home/.config" "$standalone_work/home/Documents"
    trap standalone_cleanup EXIT
    trap "exit 1" INT TERM

    "$standalone_x_tool" hold-atoms > "$standalone_work/atoms.log" 2>&1 &
    standalone_atoms_pid=$!
    standalone_wait_until 5 grep -q '^ready$' "$standalone_work/atoms.log" \
        || standalone_fail "could not create the window manager atoms: $(cat "$standalone_work/atoms.log")"
}

standalone_write_settings()
{
    "$standalone_settings_tool" write "$standalone_settings" "$@" \
        || standalone_fail "could not write the settings file"
}

standalone_start_jack()
{
    # One fixed name per test script: JACK frees the entry of a server that
    # died only when a server of the same name starts again, so a name used
    # once per run would fill its table of servers over repeated runs.
    local script="${0##*/}"
    export JACK_DEFAULT_SERVER="vav-${script%.sh}" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
    jackd -n "$JACK_DEFAULT_SERVER" -S -d dummy -r 48000 -p 256 > "$standalone_work/jackd.log" 2>&1 &
    standalone_jack_pid=$!
    standalone_wait_until 10 jack_lsp > /dev/null 2>&1 || standalone_fail "the JACK server did not start"
}

standalone_start_app()
{
    HOME="$standalone_work/home" "$standalone_app" > "$standalone_work/app.log" 2>&1 &
    standalone_app_pid=$!
}

standalone_has_port()
{
    kill -0 "$standalone_app_pid" 2>/dev/null || standalone_fail "VAV-ZAVA stopped"
    jack_lsp 2>/dev/null | grep -qx "$1"
}

standalone_wait_for_port()
{
    standalone_wait_until "${2:-15}" standalone_has_port "$1" || standalone_fail "no JACK port $1"
}

standalone_has_exited()
{
    ! kill -0 "$standalone_app_pid" 2>/dev/null
}

standalone_wait_for_exit()
{
    standalone_wait_until "${1:-10}" standalone_has_exited || return 1
    standalone_app_status=0
    wait "$standalone_app_pid" || standalone_app_status=$?
    standalone_app_pid=""
}
