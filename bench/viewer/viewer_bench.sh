#!/usr/bin/env bash
# Runs the viewer benchmarks on one generated stream (the bundled sample repeated up to 10 GiB, or
# FRAMESCOPE_BENCH_VIEWER_GIB) and removes the stream afterwards, whatever happened.
# Usage: viewer_bench.sh VIEWER_BENCH FRAME_GRAPH_BENCH WORK_FOLDER
set -euo pipefail
viewer_bench=${1:?viewer_bench path}
frame_graph_bench=${2:?frame_graph_bench path}
work=${3:?work folder}
mkdir -p "$work"
stream="$work/viewer_bench.aac"
config=$(mktemp -d)
trap 'rm -rf "$stream" "$config"' EXIT
export QT_QPA_PLATFORM=offscreen FRAMESCOPE_NO_SPLASH=1 XDG_CONFIG_HOME="$config"
"$viewer_bench" "$stream"
echo
"$frame_graph_bench" "$stream"
