#!/usr/bin/env bash
# Frame mapper throughput against `cat` (warm page cache) and `ffprobe -show_packets`, in one run.
# Usage: mapper_bench.sh FRAMESCOPE_CLI WORK_FOLDER [SIZE_MB]
# Generates WORK_FOLDER/mapper_bench.aac (at least SIZE_MB, default 1100 MB) by repeating the
# bundled sample, keeps it for later runs, and prints throughputs, ratios, frames/s and peak memory.
set -euo pipefail
cli=${1:?framescope-cli path}
work=${2:?work folder}
size_mb=${3:-1100}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
sample="$here/../../samples/sample.aac"
stream="$work/mapper_bench.aac"
mkdir -p "$work"

want=$((size_mb * 1000 * 1000))
if [[ ! -f "$stream" || $(stat -c %s "$stream") -lt $want ]]; then
  echo "generating $stream (${size_mb} MB)..." >&2
  chunk="$work/mapper_bench.chunk"
  cp "$sample" "$chunk"
  while [[ $(stat -c %s "$chunk") -lt $((32 * 1024 * 1024)) ]]; do
    cat "$chunk" "$chunk" > "$chunk.next" && mv "$chunk.next" "$chunk"
  done
  : > "$stream"
  while [[ $(stat -c %s "$stream") -lt $want ]]; do cat "$chunk" >> "$stream"; done
  rm -f "$chunk"
fi
bytes=$(stat -c %s "$stream")

have_time=0
[[ -x /usr/bin/time ]] && have_time=1
# run OUTFILE COMMAND...: wall seconds into $secs; peak resident KiB into $rss_kib and CPU seconds
# (user + system) into $cpu, both 0 when /usr/bin/time is missing.
run() {
  local out=$1; shift
  local start end
  start=$(date +%s.%N)
  if [[ $have_time == 1 ]]; then
    /usr/bin/time -f '%M %U %S' -o "$work/.rss" "$@" > "$out"
    read -r rss_kib user sys < <(tail -n1 "$work/.rss")
    cpu=$(echo "$user + $sys" | bc -l)
  else
    "$@" > "$out"
    rss_kib=0
    cpu=0
  fi
  end=$(date +%s.%N)
  secs=$(echo "$end - $start" | bc -l)
}
mbps() { echo "scale=1; $bytes / 1000000 / $1" | bc -l; }

cat "$stream" > /dev/null # warm the page cache
run /dev/null cat "$stream"
cat_secs=$secs
cat_cpu=$cpu
run "$work/.frames" "$cli" frames --stats "$stream"
map_secs=$secs
map_cpu=$cpu
map_rss=$rss_kib
frames=$(awk -F': ' '/^TotalFrameCount/ {print $2}' "$work/.frames")
probe_secs=0
probe_rss=0
if command -v ffprobe > /dev/null; then
  run /dev/null ffprobe -v error -show_packets -of csv "$stream"
  probe_secs=$secs
  probe_rss=$rss_kib
fi

printf 'stream              %s (%d bytes, %s frames)\n' "$stream" "$bytes" "$frames"
printf 'cat (warm cache)    %8.3f s  %8s MB/s\n' "$cat_secs" "$(mbps "$cat_secs")"
printf 'frames --stats      %8.3f s  %8s MB/s  %s frames/s  peak RSS %s KiB\n' "$map_secs" "$(mbps "$map_secs")" \
  "$(echo "$frames / $map_secs" | bc)" "$map_rss"
if [[ $probe_secs != 0 ]]; then
  printf 'ffprobe -show_packets %6.3f s  %8s MB/s  %s frames/s  peak RSS %s KiB\n' "$probe_secs" \
    "$(mbps "$probe_secs")" "$(echo "$frames / $probe_secs" | bc)" "$probe_rss"
fi
printf 'mapper / cat throughput      %s (goal >= 0.5)\n' "$(echo "scale=3; $cat_secs / $map_secs" | bc -l)"
if [[ $have_time == 1 ]]; then
  # CPU time is steadier than wall time on a busy machine.
  printf 'mapper / cat by CPU time     %s (cat %s s, mapper %s s user+system)\n' \
    "$(echo "scale=3; $cat_cpu / $map_cpu" | bc -l)" "$cat_cpu" "$map_cpu"
fi
if [[ $probe_secs != 0 ]]; then
  printf 'mapper / ffprobe throughput  %s\n' "$(echo "scale=2; $probe_secs / $map_secs" | bc -l)"
  [[ $probe_rss != 0 ]] && printf 'mapper / ffprobe peak RSS    %s\n' "$(echo "scale=2; $map_rss / $probe_rss" | bc -l)"
fi
if [[ $map_rss != 0 && -n $frames && $frames != 0 ]]; then
  # Resident memory includes the two 20 MiB scan buffers and the frames list the statistics need.
  printf 'peak RSS per frame           %s bytes\n' "$(echo "scale=1; $map_rss * 1024 / $frames" | bc -l)"
fi
rm -f "$work/.frames" "$work/.rss"
