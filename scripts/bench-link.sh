#!/bin/sh
# The CAN or USB link's figures over its simulated transport: one-register reads
# (zmt-cli bench) while five drives run their motor models: the time per exchange through
# the runtime, the transport's own round trip, and what the runtime adds to it.
#   bench-link.sh can   the CAN link over the simulated adapter (zmt-drive-sim --can)
#   bench-link.sh usb   the USB link over the simulated device (zmt-drive-sim --usb)
set -eu
case "${1:-}" in
    can) tag=CAN ;;
    usb) tag=USB ;;
    *)
        echo "usage: $0 can|usb" >&2
        exit 2
        ;;
esac
medium="--$1"
. "$(dirname "$0")/sim-common.sh"
trap cleanup EXIT INT TERM

start_sim "$tag" "$medium" "$work/$1.sock" --drive 1-3:AV600 --drive 4:AV200 --drive 5:KS300
for s in 1 2 3 4 5; do
    "$bin/zmt-cli" write "$medium" "$sim_path" --station "$s" --register 0x2100 --value 1 \
        >/dev/null
done
for r in "1 0x1002" "3 0x2000" "5 0x1000"; do
    set -- $r
    echo "station $1 register $2:"
    "$bin/zmt-cli" bench "$medium" "$sim_path" --station "$1" --register "$2" --repeat 2000 |
        tail -n 2
done
