#!/usr/bin/env bash
# Checks that includes between the folders of src/ point down and form no circle.
# Prints the folder include graph; exits 1 on an upward include, a circle or a folder
# missing from the table below.
#   scripts/check_layers.sh [src-dir]
set -euo pipefail
src=${1:-$(dirname "$0")/../src}

# Layer of each folder: a folder may include its own layer and those below it.
declare -A layer=(
    [platform]=0 [config]=0
    [services]=1
    [port]=2 [screen]=2 [keys]=2 [scrollback]=2
    [emulation]=3 [files]=3
    [dialer]=4 [transfer]=4 [script]=4 [setup]=4
    [session]=5
    [xferwin]=5 [vrmodem]=5
)

edges=$(cd "$src" && grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[A-Za-z0-9_]+/' \
            --include='*.h' --include='*.cpp' --include='*.cc' . |
        sed -E 's#^\./([^/]+)/[^:]*:.*"([^/]+)/$#\1 \2#' | sort -u)

status=0
for dir in $(cd "$src" && find . -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort); do
    if [[ -z ${layer[$dir]+set} ]]; then
        echo "src/$dir has no layer: add it to $0" >&2
        status=1
    fi
done

echo "Folder includes (layer: folder -> folders it includes):"
while read -r from tos; do
    echo "  ${layer[$from]:-?}: $from -> ${tos:-(nothing)}"
done < <(echo "$edges" | awk '$1 != $2 { out[$1] = out[$1] " " $2 } { seen[$1] = 1 }
                                END { for (f in seen) print f, out[f] }' | sort)

while read -r from to; do
    [[ -z $from || $from == "$to" ]] && continue
    if [[ -z ${layer[$to]+set} ]]; then
        echo "src/$from includes $to/, which is not a folder with a layer" >&2
        status=1
    elif (( ${layer[$to]:-0} > ${layer[$from]:-0} )); then
        echo "upward include: src/$from (layer ${layer[$from]}) includes $to/ (layer ${layer[$to]}):" >&2
        (cd "$src" && grep -rnE "#[[:space:]]*include[[:space:]]+\"$to/" "$from" | sed 's/^/    /') >&2
        status=1
    fi
done <<< "$edges"

# Folders of one layer may include each other, but never in a circle.
if ! loops=$(echo "$edges" | awk '$1 != $2' | tsort 2>&1 > /dev/null); then
    echo "include circle between folders:" >&2
    echo "$loops" | sed 's/^/    /' >&2
    status=1
fi

if (( status == 0 )); then
    echo "No upward include, no circle."
fi
exit $status
