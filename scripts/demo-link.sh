#!/bin/sh
# The RS-485 link in one go: starts the drive simulator on a pseudo-terminal, pins COM1 to
# it for this run, reads and writes registers of station 1 with zmt-cli, and stops the
# simulator again.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bin="${ZMT_BIN_DIR:-$root/build/bin}"
work=$(mktemp -d)
sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

"$bin/zmt-drive-sim" --pty --station 1,2 >"$work/sim.out" &
sim_pid=$!
# The simulator's first line names its pseudo-terminal.
i=0
while ! grep -q '^PTY ' "$work/sim.out" 2>/dev/null; do
    i=$((i + 1))
    if [ "$i" -gt 100 ] || ! kill -0 "$sim_pid" 2>/dev/null; then
        echo "demo-link: the simulator did not start" >&2
        exit 1
    fi
    sleep 0.05
done
pty=$(sed -n 's/^PTY //p' "$work/sim.out" | head -n 1)
export ZMT_SERIAL_PORTS="1=$pty"
echo "simulator on $pty, pinned as COM1"

run() {
    echo "\$ zmt-cli $*"
    "$bin/zmt-cli" "$@"
}
run ports
run read --port COM1 --station 1 --register 0x0100 --registers 3
run write --port COM1 --station 1 --register 0x0100 --value 1234
run read --port COM1 --station 1 --register 0x0100
run bench --port COM1 --station 2 --register 0 --repeat 20
