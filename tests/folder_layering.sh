#!/bin/bash
# Prints the include graph between folders and fails when it has a cycle: a folder may include only
# folders below it, so that each can be read, built and tested without those above it.
#
# Usage: folder_layering.sh ROOT [FOLDER...]
# The FOLDERs (paths under ROOT; default: every folder directly under ROOT) are the graph's nodes; a
# file belongs to the longest FOLDER its path starts with, so a subfolder listed on its own (a
# contract both sides share) is a node of its own. An include "x/y.h" or "y.h" resolves as the
# compiler finds it: beside the including file first, else the one file under the FOLDERs whose
# path ends in it (the including folder's own when several do); others come from outside.
# Exit status: 0 acyclic, 1 a cycle, 2 bad arguments or nothing to check.
set -u -o pipefail

root=${1:-}
if [ -z "$root" ] || [ ! -d "$root" ]; then
    echo "usage: folder_layering.sh ROOT [FOLDER...] (a folder; got '${root}')" >&2
    exit 2
fi
cd "$root" || exit 2
shift
if [ $# -gt 0 ]; then
    folders=$(printf '%s\n' "$@" | sort)
else
    folders=$(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' -printf '%f\n' | sort)
fi
if [ -z "$folders" ]; then
    echo "folder_layering: no folders under $root" >&2
    exit 2
fi
for folder in $folders; do
    [ -d "$folder" ] || { echo "folder_layering: no folder $folder under $root" >&2; exit 2; }
done
# Longest first, so a listed subfolder wins over its parent.
by_length=$(awk '{ print length, $0 }' <<<"$folders" | sort -rn | cut -d' ' -f2-)
node_of() {
    local folder
    for folder in $by_length; do
        if [[ "$1" == "$folder"/* ]]; then echo "$folder"; return; fi
    done
}

sources=$(find $folders -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inc' \) | sort -u)

# One line per cross-folder include: "from to file".
records=$(
    grep -HoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' $sources |
    while IFS= read -r line; do
        file=${line%%:*}
        target=${line#*\"}
        target=${target%\"}
        from=$(node_of "$file")
        if [ -f "$(dirname "$file")/$target" ]; then
            to=$(node_of "$(dirname "$file")/$target")
        else
            holders=$(grep -E "(^|/)${target//./\\.}\$" <<<"$sources" | while read -r held; do node_of "$held"; done | sort -u)
            if [ -z "$holders" ]; then
                continue # a header from outside
            elif grep -qxF -- "$from" <<<"$holders"; then
                to=$from
            elif [ "$(wc -l <<<"$holders")" -eq 1 ]; then
                to=$holders
            else
                echo "folder_layering: $file includes \"$target\", which several folders hold:" $holders >&2
                continue
            fi
        fi
        if [ -n "$to" ] && [ "$to" != "$from" ]; then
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
