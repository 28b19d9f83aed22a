#!/usr/bin/env bash
# Checks that every include between the folders of src/ points strictly down, one rank or
# more, and that README's Layout table gives each folder the rank it has here.
# Prints the folder include graph; exits 1 on an include to the same or a higher rank, a
# folder missing from the table below, or a README that disagrees with it.
#   scripts/check_layers.sh [src-dir [readme]]
set -euo pipefail
src=${1:-$(dirname "$0")/../src}
readme=${2:-$src/../README.md}

# Rank of each folder: the length of its longest include chain down to the bottom. A folder
# includes only folders of a lower rank, so folders of one rank never include each other.
declare -A rank=(
    [platform]=0 [config]=0
    [services]=1 [port]=1 [vrmodem]=1 [xferwin]=1
    [screen]=2
    [keys]=3 [scrollback]=3 [files]=3 [transfer]=3
    [emulation]=4
    [dialer]=5 [setup]=5
    [script]=6
    [session]=7
)

edges=$(cd "$src" && grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[A-Za-z0-9_]+/' \
            --include='*.h' --include='*.cpp' --include='*.cc' . |
        sed -E 's#^\./([^/]+)/[^:]*:.*"([^/]+)/$#\1 \2#' | sort -u)

status=0
for dir in $(cd "$src" && find . -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort); do
    if [[ -z ${rank[$dir]+set} ]]; then
        echo "src/$dir has no rank: add it to $0" >&2
        status=1
    fi
done

echo "Folder includes (rank: folder -> folders it includes):"
while read -r from tos; do
    echo "  ${rank[$from]:-?}: $from -> ${tos:-(nothing)}"
done < <(echo "$edges" | awk '$1 != $2 { out[$1] = out[$1] " " $2 } { seen[$1] = 1 }
                                END { for (f in seen) print f, out[f] }') | sort -n

# A rank is the real one: one above the highest folder included, 0 for a folder that
# includes none, so that the table (and README's) shows the true depth of the house.
declare -A real=()
while read -r from to; do
    [[ -z $from || $from == "$to" || -z ${rank[$to]+set} ]] && continue
    (( ${rank[$to]} + 1 > ${real[$from]:-0} )) && real[$from]=$(( ${rank[$to]} + 1 ))
done <<< "$edges"
for dir in "${!rank[@]}"; do
    if (( ${real[$dir]:-0} != ${rank[$dir]} )); then
        echo "src/$dir has rank ${rank[$dir]} here but its includes give it ${real[$dir]:-0}: correct $0 and README" >&2
        status=1
    fi
done

while read -r from to; do
    [[ -z $from || $from == "$to" ]] && continue
    if [[ -z ${rank[$to]+set} ]]; then
        echo "src/$from includes $to/, which is not a folder with a rank" >&2
        status=1
    elif (( ${rank[$to]} >= ${rank[$from]:-0} )); then
        echo "include not pointing down: src/$from (rank ${rank[$from]}) includes $to/ (rank ${rank[$to]}):" >&2
        (cd "$src" && grep -rnE "#[[:space:]]*include[[:space:]]+\"$to/" "$from" | sed 's/^/    /') >&2
        status=1
    fi
done <<< "$edges"

# README's Layout table: rows "| rank | `folder`, `folder` | what they hold |".
if [[ -f $readme ]]; then
    documented=$(awk '/^## Layout/ { on = 1; next } /^## / { on = 0 }
                      on && /^\| *[0-9]+ *\|/ { split($0, col, "|"); r = col[2]; gsub(/ /, "", r)
                          n = split(col[3], parts, "`")
                          for (i = 2; i <= n; i += 2) print parts[i], r }' "$readme" | sort)
    expected=$(for dir in "${!rank[@]}"; do echo "$dir ${rank[$dir]}"; done | sort)
    if [[ $documented != "$expected" ]]; then
        echo "README's Layout table disagrees with the ranks here (< README, > $0):" >&2
        diff <(echo "$documented") <(echo "$expected") | grep '^[<>]' | sed 's/^/    /' >&2
        status=1
    fi
else
    echo "no README at $readme to check the Layout table against" >&2
    status=1
fi

if (( status == 0 )); then
    echo "Every include points down; README's Layout table agrees."
fi
exit $status
