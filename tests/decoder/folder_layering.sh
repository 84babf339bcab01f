#!/bin/bash
# Prints the decoder's folder-level include graph and fails when it has a cycle: each stage folder
# may include only folders below it, so that a stage can be read, built and tested without the
# stages above it.
#
# Usage: folder_layering.sh DECODER_DIR
# An edge "a -> b" means a file in a/ includes "b/...". A bare "name.h" counts as the folder that
# holds it: the including file's own folder first (as the compiler looks there first), else include/.
# Exit status: 0 acyclic, 1 a cycle, 2 bad arguments or nothing to check.
set -u -o pipefail

root=${1:-}
if [ -z "$root" ] || [ ! -d "$root" ]; then
    echo "usage: folder_layering.sh DECODER_DIR (a folder; got '${root}')" >&2
    exit 2
fi
cd "$root" || exit 2

folders=$(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' -printf '%f\n' | sort)
if [ -z "$folders" ]; then
    echo "folder_layering: no folders under $root" >&2
    exit 2
fi
is_folder() { grep -qxF -- "$1" <<<"$folders"; }

# One line per cross-folder include: "from to file".
records=$(
    grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' \
        --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.inc' . |
    while IFS= read -r line; do
        file=${line%%:*}
        file=${file#./}
        target=${line#*\"}
        target=${target%\"}
        from=${file%%/*}
        [ "$from" = "$file" ] && continue # a file at the top, in no folder
        if [[ "$target" == */* ]]; then
            to=${target%%/*}
        elif [ -f "$(dirname "$file")/$target" ]; then
            to=$from
        elif [ -f "include/$target" ]; then
            to=include
        else
            continue # a header from outside the decoder
        fi
        if [ "$to" != "$from" ] && is_folder "$to"; then
            echo "$from $to $file"
        fi
    done | sort -u
)
if [ -z "$records" ]; then
    echo "folder_layering: no includes between the folders of $root; wrong folder?" >&2
    exit 2
fi
edges=$(cut -d' ' -f1,2 <<<"$records" | sort -u)

echo "Folder include graph of $root:"
for folder in $folders; do
    targets=$(awk -v f="$folder" '$1 == f { printf " %s", $2 }' <<<"$edges")
    echo "  $folder ->${targets:- (nothing)}"
done

# An include lies on a cycle when the included folder reaches back to the including one.
cyclic=$(awk '
    { r[$1, $2] = 1; node[$1] = 1; node[$2] = 1; edge[NR] = $1 " " $2 }
    END {
        for (k in node) for (i in node) if ((i, k) in r) for (j in node) if ((k, j) in r) r[i, j] = 1
        for (e = 1; e <= NR; ++e) { split(edge[e], p, " "); if ((p[2], p[1]) in r) print edge[e] }
    }' <<<"$edges")
if [ -n "$cyclic" ]; then
    echo "FAIL: these folders include each other in a cycle:" $(tr ' ' '\n' <<<"$cyclic" | sort -u)
    echo "Includes on a cycle (file: included folder):"
    while read -r from to file; do
        if grep -qxF -- "$from $to" <<<"$cyclic"; then echo "  $file: $to/"; fi
    done <<<"$records"
    exit 1
fi

# tsort lists includer before included; "f f" keeps folders without edges in the list.
order=$( { echo "$edges"; for folder in $folders; do echo "$folder $folder"; done; } | tsort) || exit 1
echo "Layers, lowest first:" $(tac <<<"$order")
echo "OK: no cycle"
