#!/bin/sh
# Installs the Debian packages listed in debian-packages.txt that are not installed yet.
# Runs apt-get directly as root, through sudo otherwise; says what to run when neither works.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
list="$here/debian-packages.txt"
missing=""
for pkg in $(grep -v '^#' "$list" | grep -v '^[[:space:]]*$'); do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $pkg" ;;
    esac
done
if [ -z "$missing" ]; then
    exit 0
fi
echo "Installing missing Debian packages:$missing"
cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" = "0" ]; then
    sh -c "$cmd"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo sh -c "$cmd"
else
    echo "error: cannot install packages (not root and no password-less sudo)." >&2
    echo "Run this as root, then try again:" >&2
    echo "  $cmd" >&2
    exit 1
fi
