#!/usr/bin/env python3
"""HE-AAC decode benchmark: our decoder against FFmpeg and FAAD2 on the same files, one run.

usage: bench/decoder_he/he_decode_bench.py --bin BUILD/bin --streams CORPUS [--minutes 10] [--work FOLDER]
                                          [--repeat 1]

Builds long ADTS files once (cached in the work folder) by repeating HE-AAC v1 and v2 streams of
the corpus (ADTS frames join byte for byte). Each decoder runs single-threaded with HE-AAC on;
its CPU time (user + system) and peak memory come from the kernel's accounting of the child.
Prints CPU seconds, times real time, peak resident memory and our ratios to each peer (below 1:
we are faster or smaller).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

FILES = [
    # name, corpus stream, seconds of audio in one copy
    ("he_v1_stereo_44k", "adts/he_v1_stereo_44k_48k.aac", 6.13),
    ("he_v1_5.1_48k", "adts/he_v1_51_48k_160k.aac", 4.14),
    ("he_v2_stereo_44k", "adts/he_v2_stereo_44k_32k.aac", 6.17),
    ("he_v2_stereo_48k", "adts/he_v2_stereo_48k_24k.aac", 5.16),
]


def make_file(path, source, copies):
    if os.path.exists(path):
        return
    with open(source, "rb") as f:
        data = f.read()
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        for _ in range(copies):
            f.write(data)
    os.replace(tmp, path)


def run(command):
    """Runs command with output discarded; returns (CPU seconds, peak resident MiB) of the child."""
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(command, stdout=null, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        err = proc.stderr.read().decode(errors="replace")
        proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("%s failed: %s" % (command[0], err.strip()[-300:]))
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="folder with framescope-cli and libcv_meliora.so")
    parser.add_argument("--streams", required=True, help="the stream corpus folder")
    parser.add_argument("--minutes", type=float, default=10.0)
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "framescope-he-decode-bench"))
    parser.add_argument("--repeat", type=int, default=1, help="runs per decoder; the fastest counts")
    args = parser.parse_args()

    cli = os.path.join(args.bin, "framescope-cli")
    if not os.access(cli, os.X_OK):
        sys.exit("he_decode_bench: %s not found; build framescope-cli first" % cli)
    for tool in ("ffmpeg", "faad"):
        if not shutil.which(tool):
            sys.exit("he_decode_bench: %s is not installed (scripts/setup installs it)" % tool)
    os.makedirs(args.work, exist_ok=True)

    decoders = [
        ("ours", lambda f: [cli, "decode", f, "-o", "-", "--he", "on"]),
        ("ffmpeg", lambda f: ["ffmpeg", "-v", "error", "-threads", "1", "-i", f, "-f", "null", "-"]),
        ("faad", lambda f: ["faad", "-q", "-w", f]),
    ]
    rows = []
    for name, stream, copy_seconds in FILES:
        source = os.path.join(args.streams, stream)
        if not os.path.exists(source):
            sys.exit("he_decode_bench: %s not found" % source)
        copies = max(1, int(args.minutes * 60 / copy_seconds + 0.5))
        path = os.path.join(args.work, "%s_%dx.aac" % (name, copies))
        make_file(path, source, copies)
        results = {}
        for label, command in decoders:
            runs = [run(command(path)) for _ in range(args.repeat)]
            results[label] = (min(r[0] for r in runs), max(r[1] for r in runs))
        rows.append((name, copies * copy_seconds, results))

    print("HE-AAC decode benchmark, %.1f-minute files, CPU seconds (user + system), single thread, "
          "peak resident MiB" % args.minutes)
    print("%-17s %8s %7s %9s %7s %8s %7s %11s %9s %8s %8s %8s" % (
        "file", "ours s", "xRT", "ffmpeg s", "xRT", "faad s", "xRT", "ours/ffmpeg", "ours/faad",
        "ours MiB", "ff MiB", "faad MiB"))
    for name, seconds, r in rows:
        xrt = lambda s: seconds / s if s > 0 else float("inf")
        print("%-17s %8.2f %7.0f %9.2f %7.0f %8.2f %7.0f %11.2f %9.2f %8.1f %8.1f %8.1f" % (
            name, r["ours"][0], xrt(r["ours"][0]), r["ffmpeg"][0], xrt(r["ffmpeg"][0]), r["faad"][0],
            xrt(r["faad"][0]), r["ours"][0] / r["ffmpeg"][0], r["ours"][0] / r["faad"][0],
            r["ours"][1], r["ffmpeg"][1], r["faad"][1]))


if __name__ == "__main__":
    main()
