# Shared by the scripts that start the drive simulator: the program folder, a scratch folder
# and a cleanup that stops the simulator (when started) and removes the scratch folder.
# The sourcing script sets its own traps.
root=$(cd "$(dirname "$0")/.." && pwd)
bin="${ZMT_BIN_DIR:-$root/build/bin}"
work=$(mktemp -d)
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
