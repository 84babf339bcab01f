#!/usr/bin/env python3
"""Decode benchmark: our decoder against FFmpeg and FAAD2 on the same files, one run.

usage: bench/decoder/decode_bench.py --bin BUILD/bin [--set lc|he] [--streams CORPUS] [--minutes 10]
                                     [--work FOLDER] [--repeat 3] [--validate-gib 1]

--set lc (the default) makes its files once with FFmpeg's encoder (cached in the work folder): LC
stereo 44.1 kHz, LC 5.1 48 kHz, LC mono 22.05 kHz and a Main stereo 44.1 kHz file; and, unless
--validate-gib is 0, a stream of that many GiB (the LC stereo file repeated) that
`framescope-cli validate` checks while FFmpeg decodes it to `-f null`. --set he builds long files by
repeating HE-AAC v1 and v2 streams of the corpus (ADTS frames join byte for byte) and decodes with
HE-AAC on. Each decoder runs single-threaded; CPU time (user + system) and peak resident memory come
from the kernel's accounting of the child, best of --repeat runs. Prints both, and our ratio to each
peer (below 1: we are faster or smaller).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

LC_FILES = [
    # name, channels, rate, profile, bitrate
    ("lc_stereo_44k", 2, 44100, "aac_low", "128k"),
    ("lc_5.1_48k", 6, 48000, "aac_low", "384k"),
    ("lc_mono_22k", 1, 22050, "aac_low", "48k"),
    ("main_stereo_44k", 2, 44100, "aac_main", "128k"),
]

HE_FILES = [
    # name, corpus stream, seconds of audio in one copy
    ("he_v1_mono_32k", "adts/he_v1_mono_32k_24k.aac", 6.21),
    ("he_v1_stereo_44k", "adts/he_v1_stereo_44k_48k.aac", 6.13),
    ("he_v1_5.1_48k", "adts/he_v1_51_48k_160k.aac", 4.14),
    ("he_v2_stereo_44k", "adts/he_v2_stereo_44k_32k.aac", 6.17),
    ("he_v2_stereo_48k", "adts/he_v2_stereo_48k_24k.aac", 5.16),
]


def source_expression(channels):
    # Tones that glide, a little noise, and a beat per channel, so every coding tool gets work.
    exprs = []
    for c in range(channels):
        f = 220 * (c + 1)
        exprs.append("0.25*sin(2*PI*%d*t*(1+0.02*sin(0.5*t)))+0.15*sin(2*PI*%d*t)*gt(mod(t,0.5),0.25)"
                     "+0.04*(random(%d)-0.5)" % (f, f * 3 + 50, c))
    return "|".join(exprs)


def encode(path, channels, rate, profile, bitrate, seconds):
    if os.path.exists(path):
        return
    print("making %s (%d s)" % (os.path.basename(path), seconds), file=sys.stderr)
    layout = {1: "mono", 2: "stereo", 6: "5.1"}[channels]
    tmp = path + ".part.aac"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "aevalsrc=exprs='%s':s=%d:d=%d:c=%s" % (source_expression(channels), rate, seconds, layout),
                    "-c:a", "aac", "-profile:a", profile, "-b:a", bitrate, "-f", "adts", tmp], check=True)
    os.replace(tmp, path)


def repeat(path, source, min_bytes=0, copies=1):
    """Writes source over and over into path: copies times, or until path holds min_bytes."""
    if os.path.exists(path):
        return
    print("making %s" % os.path.basename(path), file=sys.stderr)
    with open(source, "rb") as f:
        data = f.read()
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        written = 0
        while written < min_bytes or copies > 0:
            f.write(data)
            written += len(data)
            copies -= 1
    os.replace(tmp, path)


def run(command, ok=(0,)):
    """Runs command with output discarded; returns (CPU seconds, peak resident MiB) of the child.

    The command runs under /usr/bin/time for its peak memory: a child forked straight from this
    interpreter would count the interpreter's own pages as its peak. The CPU time is the kernel's
    accounting of everything below the time process."""
    with tempfile.NamedTemporaryFile("r") as peak, open(os.devnull, "wb") as null:
        proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak.name] + command, stdout=null,
                                stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        err = proc.stderr.read().decode(errors="replace")
        proc.stderr.close()
        if os.waitstatus_to_exitcode(status) not in ok:
            raise RuntimeError("%s failed: %s" % (command[0], err.strip()[-300:]))
        kib = int(peak.read().split()[-1])
    return usage.ru_utime + usage.ru_stime, kib / 1024.0


def best(command, repeats, ok=(0,)):
    runs = [run(command, ok) for _ in range(repeats)]
    return min(r[0] for r in runs), min(r[1] for r in runs)


def ffmpeg(path):
    return ["ffmpeg", "-v", "error", "-threads", "1", "-i", path, "-f", "null", "-"]


def print_table(title, rows, peers):
    print(title)
    head = "%-18s %8s %6s" % ("file", "ours s", "xRT")
    for peer in peers:
        head += " %9s %6s" % (peer + " s", "xRT")
    for peer in peers:
        head += " %9s" % ("/" + peer)
    head += " %9s" % "ours MiB"
    for peer in peers:
        head += " %9s" % (peer + " MiB")
    for peer in peers:
        head += " %9s" % ("MiB/" + peer)
    print(head)
    for name, seconds, r in rows:
        xrt = lambda s: seconds / s if s > 0 else float("inf")
        line = "%-18s %8.2f %6.0f" % (name, r["ours"][0], xrt(r["ours"][0]))
        for peer in peers:
            line += " %9.2f %6.0f" % (r[peer][0], xrt(r[peer][0]))
        for peer in peers:
            line += " %9.2f" % (r["ours"][0] / r[peer][0])
        line += " %9.1f" % r["ours"][1]
        for peer in peers:
            line += " %9.1f" % r[peer][1]
        for peer in peers:
            line += " %9.2f" % (r["ours"][1] / r[peer][1])
        print(line)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="folder with framescope-cli and libcv_meliora.so")
    parser.add_argument("--set", choices=("lc", "he"), default="lc")
    parser.add_argument("--streams", help="the stream corpus folder (--set he)")
    parser.add_argument("--minutes", type=float, default=10.0)
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "framescope-decode-bench"))
    parser.add_argument("--repeat", type=int, default=3, help="runs per decoder; the fastest counts")
    parser.add_argument("--validate-gib", type=float, default=1.0, help="size of the validation stream (--set lc); 0: none")
    args = parser.parse_args()

    cli = os.path.join(args.bin, "framescope-cli")
    if not os.access(cli, os.X_OK):
        sys.exit("decode_bench: %s not found; build framescope-cli first" % cli)
    for tool in ("ffmpeg", "faad", "/usr/bin/time"):
        if not shutil.which(tool):
            sys.exit("decode_bench: %s is not installed (scripts/setup installs it)" % tool)
    if args.set == "he" and not args.streams:
        sys.exit("decode_bench: --set he needs --streams")
    os.makedirs(args.work, exist_ok=True)
    seconds = int(args.minutes * 60)

    he = args.set == "he"
    ours = [cli, "decode", None, "-o", "-"] + (["--he", "on"] if he else [])
    decoders = [
        ("ours", lambda f: [f if a is None else a for a in ours]),
        ("ffmpeg", ffmpeg),
        ("faad", lambda f: ["faad", "-q", "-w", f]),
    ]
    inputs = []
    if he:
        for name, stream, copy_seconds in HE_FILES:
            source = os.path.join(args.streams, stream)
            if not os.path.exists(source):
                sys.exit("decode_bench: %s not found" % source)
            copies = max(1, int(seconds / copy_seconds + 0.5))
            path = os.path.join(args.work, "%s_%dx.aac" % (name, copies))
            repeat(path, source, copies=copies)
            inputs.append((name, path, copies * copy_seconds))
    else:
        for name, channels, rate, profile, bitrate in LC_FILES:
            path = os.path.join(args.work, "%s_%ds.aac" % (name, seconds))
            encode(path, channels, rate, profile, bitrate, seconds)
            inputs.append((name, path, seconds))

    rows = []
    for name, path, duration in inputs:
        rows.append((name, duration, {label: best(command(path), args.repeat) for label, command in decoders}))
    print_table("%s decode benchmark, %.1f-minute files, CPU seconds (user + system) and peak resident MiB, "
                "single thread, best of %d" % ("HE-AAC" if he else "LC/Main", args.minutes, args.repeat),
                rows, ["ffmpeg", "faad"])

    if not he and args.validate_gib > 0:
        source = inputs[0][1]
        path = os.path.join(args.work, "validate_%gGiB.aac" % args.validate_gib)
        repeat(path, source, min_bytes=int(args.validate_gib * (1 << 30)))
        duration = seconds * os.path.getsize(path) / os.path.getsize(source)
        # validate exits 2 when it reported an Error line
        results = {"ours": best([cli, "validate", path, "--quiet"], args.repeat, ok=(0, 2)),
                   "ffmpeg": best(ffmpeg(path), args.repeat)}
        print()
        print_table("validation of a %.2f GiB stream (framescope-cli validate) against FFmpeg -f null" %
                    (os.path.getsize(path) / float(1 << 30)), [("validate", duration, results)], ["ffmpeg"])


if __name__ == "__main__":
    main()
