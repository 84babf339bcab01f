#!/usr/bin/env bash
# Counts what one validation of an elementary stream reads from the file: every read system call
# of every thread on a descriptor of that file, summed, per byte of the file. The stream is made
# from the sample and removed afterwards.
# Usage: validate_reads.sh FRAMESCOPE_CLI SAMPLE WORK_FOLDER
set -euo pipefail
cli=${1:?framescope-cli path}
sample=${2:?sample stream}
work=${3:?work folder}
command -v strace >/dev/null || { echo "validate_reads: strace is not installed (scripts/setup installs it)" >&2; exit 1; }
mib=${FRAMESCOPE_BENCH_READS_MIB:-1024}
mkdir -p "$work"
stream="$work/validate_reads.aac"
trace="$work/validate_reads.trace"
config=$(mktemp -d)
trap 'rm -rf "$stream" "$trace" "$config"' EXIT
want=$((mib * 1048576))
: > "$stream"
while (($(stat -c %s "$stream") < want)); do cat "$sample" >> "$stream"; done
size=$(stat -c %s "$stream")
XDG_CONFIG_HOME="$config" strace -f -y -qq -e trace=read,pread64,readv,preadv,preadv2 -o "$trace" \
  "$cli" validate --quiet "$stream" >/dev/null
read_bytes=$(grep -F "<$stream>" "$trace" | sed -n 's/.*= \([0-9][0-9]*\)$/\1/p' | awk '{s += $1} END {printf "%d", s}')
awk -v r="$read_bytes" -v s="$size" 'BEGIN {
  printf "stream %.1f MiB, read %.1f MiB: %.4f bytes read per byte of file (goal 1, ratio %.4f)\n",
         s / 1048576, r / 1048576, r / s, r / s }'
