#!/bin/sh
# Starts the drive simulator on a pseudo-terminal, pins serial port 1 (COM1) to it for this
# run, starts zmt-studio (arguments are passed on, e.g. --automation SOCKET) and stops the
# simulator when the program ends. The simulator plays a small plant at 19200 baud with the
# line's own timing: three AV600 inverters at stations 1-3, an AV200 at 4 and a KS300 servo
# drive at 5. ZMT_SIM_ARGS adds options (e.g. "--trip overcurrent:30:2 --state FILE"); its
# control socket (the path is printed) trips, silences and revives drives while it runs.
set -eu
. "$(dirname "$0")/sim-common.sh"
usb_pid=""
trap '[ -z "$usb_pid" ] || kill "$usb_pid" 2>/dev/null || true; cleanup' EXIT
trap 'exit 130' INT TERM
studio_pid=""

# shellcheck disable=SC2086 # ZMT_SIM_ARGS is a list of options
"$bin/zmt-drive-sim" --pty --baud 19200 --line-timing --drive 1-3:AV600 --drive 4:AV200 \
    --drive 5:KS300 --control "$work/control.sock" ${ZMT_SIM_ARGS:-} >"$work/sim.out" \
    2>"$work/sim.err" &
sim_pid=$!
# The simulator's first line names its pseudo-terminal.
i=0
while ! grep -q '^PTY ' "$work/sim.out" 2>/dev/null; do
    i=$((i + 1))
    if [ "$i" -gt 100 ] || ! kill -0 "$sim_pid" 2>/dev/null; then
        echo "run-studio: the drive simulator did not start" >&2
        cat "$work/sim.err" >&2 || true
        exit 1
    fi
    sleep 0.05
done
pty=$(sed -n 's/^PTY //p' "$work/sim.out" | head -n 1)
export ZMT_SERIAL_PORTS="1=$pty"
echo "drive simulator on $pty, pinned as COM1: AV600 at stations 1-3, AV200 at 4, KS300 at 5"
echo "trip a drive with: echo 'trip 2 overcurrent' | socat - UNIX-CONNECT:$work/control.sock"

# shellcheck disable=SC2086
"$bin/zmt-drive-sim" --usb "$work/usb.sock" --control "$work/usb-control.sock" \
    --drive 1-3:AV600 --drive 4:AV200 --drive 5:KS300 ${ZMT_SIM_ARGS:-} \
    >"$work/usb.out" 2>"$work/usb.err" &
usb_pid=$!
i=0
while ! grep -q '^USB ' "$work/usb.out" 2>/dev/null && [ "$i" -le 100 ]; do
    i=$((i + 1))
    sleep 0.05
done
if grep -q '^USB ' "$work/usb.out" 2>/dev/null; then
    export ZMT_USB_DEVICE="sim:$work/usb.sock"
    echo "simulated USB device on $work/usb.sock (the same plant; unplug it with:" \
        "echo unplug | socat - UNIX-CONNECT:$work/usb-control.sock)"
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
    echo "run-studio: no display (DISPLAY is not set); for a run without one use SDL_VIDEODRIVER=offscreen" >&2
fi
# The program runs in the background so that Ctrl+C or a TERM to this script reaches it at
# once (a shell runs its traps only after a foreground child has ended); it ends like Quit,
# then the simulator is stopped and the terminal given back.
"$bin/zmt-studio" "$@" &
studio_pid=$!
trap 'kill -TERM "$studio_pid" 2>/dev/null || true' INT TERM
status=0
while :; do
    status=0
    wait "$studio_pid" || status=$?
    # A signal ends the wait early; wait again until the program has really ended.
    kill -0 "$studio_pid" 2>/dev/null || break
done
exit "$status"
