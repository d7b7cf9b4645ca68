#!/usr/bin/env bash
# Checks the include directions between the folders (docs/ARCHITECTURE.md, "Folders and
# what may include what"): every "#include "folder/..."" of the program's sources must name
# the file's own folder, a folder below it that the table allows, or one of the helpers
# every folder may use. Prints each include that breaks the rule as FILE:LINE: and fails.
# Usage: scripts/check-includes.sh [SOURCE_ROOT]   (make test runs it as a test)
set -u

root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}

# What each folder may include besides itself. Keep in step with docs/ARCHITECTURE.md.
declare -A allowed=(
    [core]=""
    [drivers]=""
    [ui]=""
    [data]="core"
    [comm]="core drivers data"
    [param]="core data ui comm"
    [monitor]="core data ui"
    [scope]="core data ui"
    [netview]="core drivers data ui comm monitor"
    [app]="core drivers data ui comm param monitor scope netview"
    [cli]="core drivers data comm param"
    [sim/drive]="core data"
    [sim]="core data sim/drive"
    [resources]="core data"
)
# The helpers of core/ that need nothing of ours (library zmt_files): every folder may use them.
helpers=" core/FileAccess.h core/ConfigFolder.h core/CommandLine.h core/JsonText.h "
# Folders that are not part of the program: tests, benchmarks and fuzz targets may include
# anything; the rest holds no sources.
not_checked=" tests bench fuzz docs cmake scripts build "

# The folder a path belongs to, into $folder: sim/drive has rules of its own, else the
# first component ("" for a path without one: a file of the same folder).
folder_of() {
    case "$1" in
        sim/drive/*) folder="sim/drive" ;;
        */*) folder="${1%%/*}" ;;
        *) folder="" ;;
    esac
}

violations=0
report() {
    echo "$1"
    violations=$((violations + 1))
}

# 1. Every folder with sources has a rule, so a new folder cannot slip past the check.
for dir in "$root"/*/; do
    name=$(basename "$dir")
    [[ $not_checked == *" $name "* || $name == build* ]] && continue
    [[ -v "allowed[$name]" ]] && continue
    if [[ -n $(find "$dir" -name '*.h' -o -name '*.cpp' | head -n 1) ]]; then
        report "$name/: a folder without a rule in scripts/check-includes.sh"
    fi
done

# 2. Every include of a checked folder.
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
folders=()
for f in "${!allowed[@]}"; do [[ $f != */* && -d $root/$f ]] && folders+=("$f"); done
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    [[ $text =~ $pattern ]] || continue
    target=${BASH_REMATCH[1]}
    folder_of "$file"
    from=$folder
    folder_of "$target"
    to=$folder
    [[ -z $to || $to == "$from" ]] && continue
    [[ $helpers == *" $target "* ]] && continue
    [[ " ${allowed[$from]} " == *" $to "* ]] && continue
    report "$file:$line: $from/ may not include $target ($from/ may include: ${allowed[$from]:-only itself and the core/ helpers})"
done < <(cd "$root" && grep -rnE "$pattern" --include='*.h' --include='*.cpp' "${folders[@]}")

if ((violations > 0)); then
    echo "include directions: $violations include(s) break the rule (docs/ARCHITECTURE.md)"
    exit 1
fi
echo "include directions: every include goes the allowed way"
