#!/bin/sh
# Builds the tree in build/ for `make run` with one line of output: make's progress and
# directory lines go to build/build.log, and only a failed build shows its errors.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-$(nproc)}
log="$root/build/build.log"
printf 'Building ZMT Drive Studio (%s jobs, log: build/build.log)...\n' "$jobs"
if MAKELEVEL= cmake --build "$root/build" -j "$jobs" >"$log" 2>&1; then
    exit 0
fi
echo "The build failed. Its errors:" >&2
grep -E 'error|Error [0-9]' "$log" | head -n 40 >&2
echo "(the whole output is in build/build.log)" >&2
exit 1
