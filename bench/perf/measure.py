#!/usr/bin/python3
"""Frame rate, CPU use and memory of the running program under Xvfb, for an
empty scene and for 50 spheres of 10 balls each (written here as a scene
file). Usage: measure.py BINARY [--seconds N] [--runs N]

Frames are counted from outside by the preloaded swap counter of the
end-to-end suite; CPU time and memory come from /proc. Sound goes to a
private PulseAudio null sink when one can be started, so the mixing is paid
for as it would be on a desktop."""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# No bytecode caches left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import scene  # noqa: E402
import xenv  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return (int(fields[11]) + int(fields[12])) / TICKS


def memory_kib(pid):
    out = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key = line.split(":")[0]
            if key in ("VmRSS", "VmHWM"):
                out[key] = int(line.split()[1])
    return out


def busy_scene():
    """50 spheres of 10 balls in a 10 x 5 grid, all on screen at scale 0.15."""
    spheres = []
    for i in range(50):
        c = ((i % 10 - 4.5) * 800.0, (i // 10 - 2) * 900.0)
        elements = [scene.element_at(c, k * 36 + 5, 80 + 40 * (k % 3), (k + 1) / 11.0)
                    for k in range(10)]
        spheres.append(scene.Sphere(i % 8, c, elements))
    return scene.write(scene.View(640, 360, 640.15, 360), spheres)


def measure(app, seconds):
    """Starts the program, closes the help and lets it fade, then samples."""
    app.start()
    app.click(640, 700)
    app.settle(7.0, 20)
    pid = app.proc.pid
    f0, c0, t0 = app.frames(), cpu_seconds(pid), time.time()
    time.sleep(seconds)
    f1, c1, t1 = app.frames(), cpu_seconds(pid), time.time()
    mem = memory_kib(pid)
    app.terminate()
    return {"fps": (f1 - f0) / (t1 - t0), "cpu": 100.0 * (c1 - c0) / (t1 - t0),
            "rss": mem.get("VmRSS", 0) / 1024.0, "peak": mem.get("VmHWM", 0) / 1024.0}


def print_row(name, rows):
    """One table row: the median of the runs, with their range when several."""
    def spread(key, fmt):
        values = [r[key] for r in rows]
        med = statistics.median(values)
        return (fmt % med) + (" (%s to %s)" % (fmt % min(values), fmt % max(values))
                              if len(values) > 1 else "")
    cells = (name, spread("fps", "%.1f"), spread("cpu", "%.0f"), spread("rss", "%.0f"),
             spread("peak", "%.0f"))
    print("| %s | %s | %s | %s | %s |" % cells, flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="orbiloom-perf-")
    try:
        with xenv.Servers(work) as servers:
            if servers.sound is None:
                print("perf: no sound server (%s); sound goes to SDL's dummy device"
                      % servers.sound_error)
            cases = [("empty scene", None), ("50 spheres x 10 balls", busy_scene())]
            print("load average at start: %s"
                  % " ".join(open("/proc/loadavg").read().split()[:3]))
            print("| scene | frames/s | CPU (% of one core) | RSS (MiB) | peak RSS (MiB) |")
            print("|---|---|---|---|---|")
            for name, text in cases:
                rows = []
                for run in range(args.runs):
                    app = xenv.App(os.path.realpath(args.binary),
                                   os.path.join(work, "%s-%d" % (name.split()[0], run)),
                                   servers.xserver, servers.swapcount, servers.sound)
                    if text:
                        app.write_scene(text)
                    try:
                        rows.append(measure(app, args.seconds))
                    finally:
                        app.kill()
                print_row(name, rows)
            print("load average at end: %s"
                  % " ".join(open("/proc/loadavg").read().split()[:3]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
