#!/usr/bin/env python3
"""Decode benchmark: our decoder against FFmpeg and FAAD2 on the same files, one run.

usage: bench/decoder/decode_bench.py --bin BUILD/bin [--minutes 10] [--work FOLDER] [--repeat 1]

Makes the test files once with FFmpeg's encoder (cached in the work folder): LC stereo 44.1 kHz,
LC 5.1 48 kHz, LC mono 22.05 kHz and a Main stereo 44.1 kHz file. Each decoder runs single-threaded
and its CPU time (user + system of the child process) is taken from the kernel's accounting.
Prints CPU seconds, times real time, and our ratio to each peer (below 1: we are faster).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

FILES = [
    # name, channels, rate, profile, bitrate
    ("lc_stereo_44k", 2, 44100, "aac_low", "128k"),
    ("lc_5.1_48k", 6, 48000, "aac_low", "384k"),
    ("lc_mono_22k", 1, 22050, "aac_low", "48k"),
    ("main_stereo_44k", 2, 44100, "aac_main", "128k"),
]


def source_expression(channels):
    # Tones that glide, a little noise, and a beat per channel, so every coding tool gets work.
    exprs = []
    for c in range(channels):
        f = 220 * (c + 1)
        exprs.append("0.25*sin(2*PI*%d*t*(1+0.02*sin(0.5*t)))+0.15*sin(2*PI*%d*t)*gt(mod(t,0.5),0.25)"
                     "+0.04*(random(%d)-0.5)" % (f, f * 3 + 50, c))
    return "|".join(exprs)


def make_file(path, channels, rate, profile, bitrate, seconds):
    if os.path.exists(path):
        return
    print("making %s (%d s)" % (os.path.basename(path), seconds), file=sys.stderr)
    layout = {1: "mono", 2: "stereo", 6: "5.1"}[channels]
    tmp = path + ".part.aac"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "aevalsrc=exprs='%s':s=%d:d=%d:c=%s" % (source_expression(channels), rate, seconds, layout),
                    "-c:a", "aac", "-profile:a", profile, "-b:a", bitrate, "-f", "adts", tmp], check=True)
    os.replace(tmp, path)


def cpu_seconds(command):
    """Runs command with output discarded; returns user + system CPU seconds of the child."""
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(command, stdout=null, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        err = proc.stderr.read().decode(errors="replace")
        proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("%s failed: %s" % (command[0], err.strip()[-300:]))
    return usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="folder with framescope-cli and libcv_meliora.so")
    parser.add_argument("--minutes", type=float, default=10.0)
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "framescope-decode-bench"))
    parser.add_argument("--repeat", type=int, default=1, help="runs per decoder; the fastest counts")
    args = parser.parse_args()

    cli = os.path.join(args.bin, "framescope-cli")
    if not os.access(cli, os.X_OK):
        sys.exit("decode_bench: %s not found; build framescope-cli first" % cli)
    for tool in ("ffmpeg", "faad"):
        if not shutil.which(tool):
            sys.exit("decode_bench: %s is not installed (scripts/setup installs it)" % tool)
    os.makedirs(args.work, exist_ok=True)
    seconds = int(args.minutes * 60)

    decoders = [
        ("ours", lambda f: [cli, "decode", f, "-o", "-"]),
        ("ffmpeg", lambda f: ["ffmpeg", "-v", "error", "-threads", "1", "-i", f, "-f", "null", "-"]),
        ("faad", lambda f: ["faad", "-q", "-w", f]),
    ]
    rows = []
    for name, channels, rate, profile, bitrate in FILES:
        path = os.path.join(args.work, "%s_%ds.aac" % (name, seconds))
        make_file(path, channels, rate, profile, bitrate, seconds)
        times = {}
        for label, command in decoders:
            times[label] = min(cpu_seconds(command(path)) for _ in range(args.repeat))
        rows.append((name, times))

    header = "%-16s %9s %8s %9s %8s %9s %8s %10s %10s" % (
        "file", "ours s", "ours xRT", "ffmpeg s", "ff xRT", "faad s", "faad xRT", "ours/ffmpeg", "ours/faad")
    print("decode benchmark, %.1f-minute files, CPU seconds (user + system), single thread" % args.minutes)
    print(header)
    for name, t in rows:
        xrt = lambda s: seconds / s if s > 0 else float("inf")
        print("%-16s %9.2f %8.0f %9.2f %8.0f %9.2f %8.0f %10.2f %10.2f" % (
            name, t["ours"], xrt(t["ours"]), t["ffmpeg"], xrt(t["ffmpeg"]), t["faad"], xrt(t["faad"]),
            t["ours"] / t["ffmpeg"], t["ours"] / t["faad"]))


if __name__ == "__main__":
    main()
