#!/bin/sh
# Runs a test program on a fresh virtual X server (Xvfb) with a window manager (openbox), the
# way a user's desktop would show the windows. Exits 77 (skipped) when either is missing or
# the server cannot be started.
set -u
if ! command -v Xvfb >/dev/null 2>&1 || ! command -v openbox >/dev/null 2>&1; then
    echo "run-under-xvfb: Xvfb or openbox is not installed; skipped"
    exit 77
fi
work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# Xvfb picks a free display and writes its number to the descriptor it is given.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
i=0
while [ ! -s "$work/display" ]; do
    i=$((i + 1))
    if [ "$i" -gt 200 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "run-under-xvfb: the X server did not start; skipped"
        cat "$work/xvfb.log"
        exit 77
    fi
    sleep 0.05
done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
unset SDL_VIDEODRIVER
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The program waits for the window manager itself (it announces itself on the display).
"$@"
