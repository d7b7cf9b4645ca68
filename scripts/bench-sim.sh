#!/bin/sh
# The drive simulator's figures: answer time of a one-register read at 115200 baud with
# line timing while five drives run their motor models (zmt-cli bench), against the line's
# own time for request, gap and reply; then the simulator's CPU use over 10 s while the
# drives run and nobody asks.
set -eu
. "$(dirname "$0")/sim-common.sh"
trap cleanup EXIT INT TERM

start_sim PTY --pty --baud 115200 --line-timing --drive 1-3:AV600 --drive 4:AV200 \
    --drive 5:KS300
line="--port $sim_path --baud 115200"
for s in 1 2 3 4 5; do
    # shellcheck disable=SC2086
    "$bin/zmt-cli" write $line --station "$s" --register 0x2100 --value 1 >/dev/null
done
# 8 request bytes, the 1.75 ms of silence that end a frame above 19200 baud, the drive's
# own answer delay (3 ms with --line-timing), 7 reply bytes; 10 bits a character.
awk 'BEGIN { printf "line'"'"'s own time for a one-register read at 115200 baud: %.3f ms\n", 15 * 10 * 1000 / 115200 + 1.75 + 3 }'
for r in "1 0x1002" "5 0x1000" "3 0x2000"; do
    set -- $r
    printf 'station %s register %s: ' "$1" "$2"
    # shellcheck disable=SC2086
    "$bin/zmt-cli" bench $line --station "$1" --register "$2" --repeat 500 | tail -n 1
done
ticks() { awk '{print $14 + $15}' "/proc/$sim_pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep 10
after=$(ticks)
awk -v t="$((after - before))" -v hz="$hz" \
    'BEGIN { printf "idle CPU with five drives running: %.2f %% of one core\n", t * 100 / hz / 10 }'
