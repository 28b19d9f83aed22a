#!/usr/bin/env bash
# Starts the demo session: the network modem vrmodem with its demo board, then vr2os2 on the
# modem's pipe, both in a demo directory of their own. Quitting vr2os2 ends the modem.
#   bash scripts/demo.sh [DIR]     DIR defaults to run/demo in the source tree
#   vantorel-demo [DIR]            installed: DIR defaults to ~/.local/share/vantorel/demo
# VR_BUILD_DIR names the build directory (default: build in the source tree).
set -euo pipefail

script_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${VR_BUILD_DIR:-}" ] && [ -x "$script_dir/vr2os2" ]; then
    # Installed as vantorel-demo beside the programs; the directory maker is a helper of ours.
    build_dir="$script_dir"
    maker="$script_dir/../libexec/vantorel/make_demo_dir"
    default_demo="${XDG_DATA_HOME:-$HOME/.local/share}/vantorel/demo"
else
    source_dir="$(cd "$script_dir/.." && pwd)"
    build_dir="$(cd "${VR_BUILD_DIR:-$source_dir/build}" 2>/dev/null && pwd)" || {
        echo "demo: no build directory at ${VR_BUILD_DIR:-$source_dir/build}; build first:" >&2
        echo "      cmake -S . -B build && cmake --build build -j2" >&2
        exit 1
    }
    maker="$build_dir/make_demo_dir"
    default_demo="$source_dir/run/demo"
fi
for program in "$build_dir/vr2os2" "$build_dir/vrmodem" "$maker"; do
    if [ ! -x "$program" ]; then
        echo "demo: $program is missing; build first: cmake --build build -j2" >&2
        exit 1
    fi
done

demo_dir="${1:-$default_demo}"
mkdir -p "$demo_dir"
"$maker" "$demo_dir"
demo_dir="$(cd "$demo_dir" && pwd)"
cd "$demo_dir"

pipe='\PIPE\VRMODEM'
socket_status=0
socket="$("$maker" --pipe "$pipe")" || socket_status=$?
if [ "$socket_status" -eq 3 ]; then
    echo "demo: another vrmodem already serves $socket (is a demo running?);" >&2
    echo "      end it first, or start vr2os2 in $demo_dir to share it." >&2
    exit 1
elif [ "$socket_status" -ne 0 ]; then
    exit 1
fi
# A socket nobody answers on is what a killed modem left behind.
if [ -S "$socket" ]; then
    rm -f "$socket"
fi

log="$demo_dir/vrmodem.log"
modem_pid=""
stop_modem() {
    if [ -z "$modem_pid" ]; then
        return
    fi
    kill "$modem_pid" 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 "$modem_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$modem_pid" 2>/dev/null || true
    wait "$modem_pid" 2>/dev/null || true
    modem_pid=""
}
trap stop_modem EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

"$build_dir/vrmodem" --pipe "$pipe" --directory "$demo_dir/VRMODEM.DIR" \
    --board-dir "$demo_dir/board" --exit-with-parent </dev/null >"$log" 2>&1 &
modem_pid=$!

# The modem is ready once its socket exists.
for _ in $(seq 100); do
    if [ -S "$socket" ]; then
        break
    fi
    if ! kill -0 "$modem_pid" 2>/dev/null; then
        wait "$modem_pid" 2>/dev/null || true
        modem_pid=""
        echo "demo: vrmodem did not start:" >&2
        sed 's/^/      /' "$log" >&2
        exit 1
    fi
    sleep 0.1
done
if [ ! -S "$socket" ]; then
    echo "demo: vrmodem made no socket at $socket within 10 s (its log: $log)" >&2
    exit 1
fi

# From here Ctrl-C is vr2os2's (it halts a script, breaks a transfer): the script stays for
# vr2os2's own ending. The modem runs in a process group of its own (--exit-with-parent).
trap : INT
status=0
"$build_dir/vr2os2" --dir "$demo_dir" || status=$?
exit "$status"
