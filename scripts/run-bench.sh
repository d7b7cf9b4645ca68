#!/bin/sh
# Runs every benchmark program in build/bin (bench-*) and prints its figures.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
for b in "$root"/build/bin/bench-*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b"
done
echo "== zmt-drive-sim"
"$root/scripts/bench-sim.sh"
echo "== CAN link (simulated adapter)"
"$root/scripts/bench-link.sh" can
echo "== USB link (simulated device)"
"$root/scripts/bench-link.sh" usb
