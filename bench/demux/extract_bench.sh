#!/usr/bin/env bash
# Extracts the AAC stream of a large transport stream with framescope-cli and with FFmpeg
# (-map 0:a:0 -c copy -f adts), alternately, three times each; prints the best times, their
# ratio, whether the outputs are identical, and the peak memory of each.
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

now() { date +%s.%N; }
best_ours=999999
best_ffmpeg=999999
for round in 1 2 3; do
  rm -f "$work/ours.aac" "$work/ffmpeg.aac"
  t0=$(now)
  "$cli" extract "$ts" -o "$work/ours.aac" >/dev/null
  t1=$(now)
  ffmpeg -v error -y -i "$ts" -map 0:a:0 -c copy -f adts "$work/ffmpeg.aac"
  t2=$(now)
  best_ours=$(echo "$t1 - $t0" | bc -l | awk -v b="$best_ours" '{print ($1 < b) ? $1 : b}')
  best_ffmpeg=$(echo "$t2 - $t1" | bc -l | awk -v b="$best_ffmpeg" '{print ($1 < b) ? $1 : b}')
done

# Peak resident memory of one run each.
rss_ours=$(/usr/bin/time -f %M "$cli" extract "$ts" -o "$work/ours.aac" 2>&1 >/dev/null | tail -1)
rss_ffmpeg=$(/usr/bin/time -f %M ffmpeg -v error -y -i "$ts" -map 0:a:0 -c copy -f adts "$work/ffmpeg.aac" 2>&1 | tail -1)

size=$(stat -c %s "$ts")
if cmp -s "$work/ours.aac" "$work/ffmpeg.aac"; then same=identical; else same=DIFFERENT; fi
printf 'input: %s (%d MB)\n' "$ts" $((size / 1048576))
printf 'framescope-cli extract: %.3f s\n' "$best_ours"
printf 'ffmpeg -c copy -f adts:  %.3f s\n' "$best_ffmpeg"
printf 'ratio (ours / ffmpeg):  %.2f (goal: at most 1.20); outputs %s\n' \
  "$(echo "$best_ours / $best_ffmpeg" | bc -l)" "$same"
printf 'peak memory: ours %d KiB, ffmpeg %d KiB, ratio %.2f\n' "$rss_ours" "$rss_ffmpeg" \
  "$(echo "$rss_ours / $rss_ffmpeg" | bc -l)"
