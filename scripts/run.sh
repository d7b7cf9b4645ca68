#!/bin/sh
# `make run`: builds when needed, then starts zmt-studio with serial port 1 (COM1) pinned to
# the drive simulator's pseudo-terminal; the simulator stops when the program ends
# (scripts/run-studio.sh). Arguments are passed on to the program. Without a project file
# among them, the example plant (docs/examples) of the program's language is opened: the
# five simulated drives on the bus, ready to connect.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/bin"
if [ ! -x "$bin/zmt-studio" ] || [ ! -x "$bin/zmt-drive-sim" ] || [ ! -x "$bin/zmt-cli" ]; then
    cmake -S "$root" -B "$root/build" >/dev/null
    cmake --build "$root/build" -j "$(nproc)" --target zmt-studio zmt-drive-sim zmt-cli zmt_databases \
        zmt_skin zmt_skin_art
fi
for arg in "$@"; do
    case "$arg" in *.ZMTProj) exec "$root/scripts/run-studio.sh" "$@" ;; esac
done
example="$root/docs/examples/plant.ZMTProj"
# A project opens only in the language it was saved in.
if "$bin/zmt-cli" texts 2>/dev/null | head -n 1 | grep -q '读取'; then
    example="$root/docs/examples/plant-cn.ZMTProj"
fi
exec "$root/scripts/run-studio.sh" "$@" "$example"
