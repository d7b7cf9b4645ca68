# Shared by the scripts that start the drive simulator: the program folder, a scratch folder,
# a start of the simulator that waits until it serves, and a cleanup that stops the
# simulator (when started) and removes the scratch folder. The sourcing script sets its own
# traps.
root=$(cd "$(dirname "$0")/.." && pwd)
bin="${ZMT_BIN_DIR:-$root/build/bin}"
work=$(mktemp -d)
sim_pid=""
sim_path=""
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
# start_sim TAG ARGS...: starts zmt-drive-sim with ARGS (its output in $work/sim.out and
# $work/sim.err) and waits up to 5 s for its first line, "TAG PATH" (TAG: PTY, CAN or USB);
# sets sim_pid and sim_path (what it serves on). Exits with the simulator's errors when it
# did not start.
start_sim() {
    tag=$1
    shift
    "$bin/zmt-drive-sim" "$@" >"$work/sim.out" 2>"$work/sim.err" &
    sim_pid=$!
    i=0
    while ! grep -q "^$tag " "$work/sim.out" 2>/dev/null; do
        i=$((i + 1))
        if [ "$i" -gt 100 ] || ! kill -0 "$sim_pid" 2>/dev/null; then
            echo "$(basename "$0"): the drive simulator did not start" >&2
            cat "$work/sim.err" >&2 || true
            exit 1
        fi
        sleep 0.05
    done
    sim_path=$(sed -n "s/^$tag //p" "$work/sim.out" | head -n 1)
}
