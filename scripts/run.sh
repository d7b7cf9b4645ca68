#!/bin/sh
# `make run`: builds when needed, then starts zmt-studio with serial port 1 (COM1) pinned to
# the drive simulator's pseudo-terminal; the simulator stops when the program ends
# (scripts/run-studio.sh). Arguments are passed on to the program.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/bin"
if [ ! -x "$bin/zmt-studio" ] || [ ! -x "$bin/zmt-drive-sim" ]; then
    cmake -S "$root" -B "$root/build" >/dev/null
    cmake --build "$root/build" -j "$(nproc)" --target zmt-studio zmt-drive-sim zmt_databases \
        zmt_skin zmt_skin_art
fi
exec "$root/scripts/run-studio.sh" "$@"
