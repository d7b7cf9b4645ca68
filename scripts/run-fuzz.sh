#!/bin/sh
# Runs every fuzz target in BIN_DIR for SECONDS, each starting from its seed corpus
# fuzz/corpus/<target> when it exists. A crash fails the run.
set -eu
bin=$1
seconds=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
work="$root/build-fuzz/corpus"
found=0
for target in "$bin"/fuzz-*; do
    [ -x "$target" ] || continue
    found=1
    name=$(basename "$target")
    mkdir -p "$work/$name"
    seeds="$root/fuzz/corpus/$name"
    echo "fuzz: $name for ${seconds}s"
    if [ -d "$seeds" ]; then
        "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
            "$work/$name" "$seeds" >"$work/$name.log" 2>&1 || { tail -50 "$work/$name.log"; exit 1; }
    else
        "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
            "$work/$name" >"$work/$name.log" 2>&1 || { tail -50 "$work/$name.log"; exit 1; }
    fi
    # Sanitizer reports abort the target (-fno-sanitize-recover); one that printed a
    # report and still went on fails the run all the same.
    if grep -q -e 'runtime error:' -e 'ERROR: AddressSanitizer' -e 'ERROR: LeakSanitizer' \
        "$work/$name.log"; then
        tail -50 "$work/$name.log"
        exit 1
    fi
    tail -1 "$work/$name.log"
done
[ "$found" = 1 ] || echo "fuzz: no fuzz targets built"
