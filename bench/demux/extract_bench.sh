#!/usr/bin/env bash
# Extracts the AAC stream of a large transport stream with framescope-cli and with FFmpeg
# (-map 0:a:0 -c copy -f adts), alternately, five times each; prints the best wall-clock and
# processor (user + system) times, their ratios, the peak memory of each and whether the
# outputs are identical. On a busy machine the processor time is the steadier figure.
# Usage: extract_bench.sh FRAMESCOPE_CLI WORK_FOLDER [TS_FILE]
set -euo pipefail
cli=$1
work=$2
mkdir -p "$work"
ts=${3:-$work/demux_bench.ts}

if [[ ! -s "$ts" ]]; then
  echo "making $ts (about 400 MB)..." >&2
  src=$work/demux_bench_src.ts
  ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
    -t 20 -c:v mpeg2video -b:v 40M -minrate 40M -maxrate 40M -bufsize 4M -ac 2 -c:a aac -b:a 192k -f mpegts "$src"
  ffmpeg -v error -y -stream_loop 3 -i "$src" -map 0 -c copy -f mpegts "$ts"
  rm -f "$src"
fi

# measure NAME COMMAND...: runs the command once under /usr/bin/time, keeps the best figures.
declare -A wall cpu rss
measure() {
  local name=$1
  shift
  local report=$work/time.txt
  /usr/bin/time -f "%e %U %S %M" -o "$report" "$@" >/dev/null
  read -r e u s m <"$report"
  local c
  c=$(echo "$u + $s" | bc -l)
  if [[ -z "${wall[$name]:-}" ]] || (($(echo "$e < ${wall[$name]}" | bc -l))); then wall[$name]=$e; fi
  if [[ -z "${cpu[$name]:-}" ]] || (($(echo "$c < ${cpu[$name]}" | bc -l))); then cpu[$name]=$c; fi
  rss[$name]=$m
}

for round in 1 2 3 4 5; do
  measure ours "$cli" extract "$ts" -o "$work/ours.aac"
  measure ffmpeg ffmpeg -v error -y -i "$ts" -map 0:a:0 -c copy -f adts "$work/ffmpeg.aac"
done

size=$(stat -c %s "$ts")
if cmp -s "$work/ours.aac" "$work/ffmpeg.aac"; then same=identical; else same=DIFFERENT; fi
ratio() { echo "$1 / $2" | bc -l; }
printf 'input: %s (%d MB); outputs %s\n' "$ts" $((size / 1048576)) "$same"
printf '%-28s %8s %8s\n' "" "wall s" "cpu s"
printf '%-28s %8.2f %8.2f\n' "framescope-cli extract" "${wall[ours]}" "${cpu[ours]}"
printf '%-28s %8.2f %8.2f\n' "ffmpeg -c copy -f adts" "${wall[ffmpeg]}" "${cpu[ffmpeg]}"
printf '%-28s %8.2f %8.2f   (goal: at most 1.20)\n' "ratio ours / ffmpeg" \
  "$(ratio "${wall[ours]}" "${wall[ffmpeg]}")" "$(ratio "${cpu[ours]}" "${cpu[ffmpeg]}")"
printf 'peak memory: ours %d KiB, ffmpeg %d KiB, ratio %.2f\n' "${rss[ours]}" "${rss[ffmpeg]}" \
  "$(ratio "${rss[ours]}" "${rss[ffmpeg]}")"
