#!/bin/sh
# The USB link's figures: one-register reads of the AV600 over the simulated device
# (zmt-cli bench --usb) while five drives run their motor models: the time per exchange
# through the runtime, the device's own round trip, and what the runtime adds to it.
set -eu
. "$(dirname "$0")/sim-common.sh"
trap cleanup EXIT INT TERM

sock="$work/usb.sock"
"$bin/zmt-drive-sim" --usb "$sock" --drive 1-3:AV600 --drive 4:AV200 --drive 5:KS300 \
    >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
i=0
while ! grep -q '^USB ' "$work/sim.out" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -le 100 ] && kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.err" >&2; exit 1; }
    sleep 0.05
done
for s in 1 2 3 4 5; do
    "$bin/zmt-cli" write --usb "$sock" --station "$s" --register 0x2100 --value 1 >/dev/null
done
for r in "1 0x1002" "3 0x2000" "5 0x1000"; do
    set -- $r
    echo "station $1 register $2:"
    "$bin/zmt-cli" bench --usb "$sock" --station "$1" --register "$2" --repeat 2000 | tail -n 2
done
