#!/bin/sh
# `make run`: starts the program with its demo project on the simulated drive.
# The drive simulator runs on a pseudo-terminal pinned to serial port 1 and is stopped
# when the program ends. Until the main window exists, runs the bus benchmark and, when
# the link tools exist, reads a register of the simulator through zmt-cli.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/bin"
if [ -x "$bin/zmt-studio" ] && [ -x "$bin/zmt-drive-sim" ]; then
    exec "$root/scripts/run-studio.sh"
fi
if [ -x "$bin/zmt-drive-sim" ] && [ -x "$bin/zmt-cli" ]; then
    exec "$root/scripts/demo-link.sh"
fi
exec "$bin/bench-bus"
