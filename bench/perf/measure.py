#!/usr/bin/python3
"""Frame rate, CPU use and memory of the running program under Xvfb, for an
empty scene and for 50 spheres of 10 balls each (written here as a scene
file). Usage: measure.py BINARY [--seconds N] [--runs N] [--yardstick REFDRAW] [--pairs N]
[--only-yardstick]

Frames are counted from outside by the preloaded swap counter of the
end-to-end suite; CPU time and memory come from /proc. Sound goes to a
private PulseAudio null sink when one can be started, so the mixing is paid
for as it would be on a desktop.

With --yardstick, the program and a minimal drawing program of the same
picture (run as `REFDRAW nx ny per dx dy scale mip datadir seconds`) are
measured in turn, run after run, on the same grids of spheres at the middle
zoom level: 500 and 5000 balls, twice each (--pairs). Their frame rates and
CPU per frame (whole process, and main thread) are given with the ratio of
the two, run by run, which a busy machine disturbs far less than either
figure; the tables give medians with their range."""

import argparse
import os
import shutil
import statistics
import subprocess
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
REPO_DATA = os.path.join(HERE, "..", "..", "data")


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


def main_thread_cpu_seconds(pid):
    """CPU time of the process's first thread alone (the drawing thread)."""
    with open("/proc/%d/task/%d/stat" % (pid, pid)) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


# Grids of spheres as the yardstick draws them: nx x ny spheres at world
# (i dx - 300, j dy - 200), `per` balls each on tracks two steps long (their
# reach circle at 380 units, as the yardstick's rings), the view at `scale`
# with the world origin at window (448, 252). Both are middle zoom.
GRIDS = [
    ("500 balls (10 x 5 spheres x 10)", (10, 5, 10, 300.0, 400.0, 0.3)),
    ("5000 balls (20 x 10 spheres x 25)", (20, 10, 25, 300.0, 340.0, 0.15)),
]


def grid_scene(nx, ny, per, dx, dy, s):
    spheres = []
    for j in range(ny):
        for i in range(nx):
            c = (i * dx - 300.0, j * dy - 200.0)
            elements = [scene.element_at(c, 360.0 * k / per, 80, (k + 1) / (per + 1.0))
                        for k in range(per)]
            spheres.append(scene.Sphere((j * nx + i) % 8, c, elements))
    return scene.write(scene.View(448, 252, 448 + s, 252), spheres)


def busy_scene():
    """50 spheres of 10 balls in a 10 x 5 grid, all on screen at scale 0.15."""
    spheres = []
    for i in range(50):
        c = ((i % 10 - 4.5) * 800.0, (i // 10 - 2) * 900.0)
        elements = [scene.element_at(c, k * 36 + 5, 80 + 40 * (k % 3), (k + 1) / 11.0)
                    for k in range(10)]
        spheres.append(scene.Sphere(i % 8, c, elements))
    return scene.write(scene.View(640, 360, 640.15, 360), spheres)


def sample(pid, frames, seconds):
    """Frames per second, CPU in % of one core, main-thread CPU ms per frame."""
    f0, c0, m0, t0 = frames(), cpu_seconds(pid), main_thread_cpu_seconds(pid), time.time()
    time.sleep(seconds)
    f1, c1, m1, t1 = frames(), cpu_seconds(pid), main_thread_cpu_seconds(pid), time.time()
    shown = max(f1 - f0, 1)
    return {"fps": (f1 - f0) / (t1 - t0), "cpu": 100.0 * (c1 - c0) / (t1 - t0),
            "cpu_ms": 1000.0 * (c1 - c0) / shown, "main_ms": 1000.0 * (m1 - m0) / shown}


def measure(app, seconds, frames=20):
    """Starts the program, closes the help and lets it fade, then samples. The
    help slides away over 106 frames, whatever their rate: a slow scene asks
    for that many before its frames are its own."""
    app.start()
    app.click(640, 700)
    end = time.time() + 7.0
    app.wait_frames(frames, timeout=600)
    time.sleep(max(0.0, end - time.time()))
    pid = app.proc.pid
    out = sample(pid, app.frames, seconds)
    mem = memory_kib(pid)
    app.terminate()
    out.update(rss=mem.get("VmRSS", 0) / 1024.0, peak=mem.get("VmHWM", 0) / 1024.0)
    return out


def measure_yardstick(binary, grid, xserver, swapcount, work, seconds):
    """The yardstick on the same grid, sampled over the same time after a warm-up."""
    frame_file = os.path.join(work, "yardstick-frames")
    if os.path.exists(frame_file):
        os.remove(frame_file)
    env = dict(os.environ, DISPLAY=xserver.display, LD_PRELOAD=swapcount,
               SWAPCOUNT_FILE=frame_file)
    nx, ny, per, dx, dy, s = grid
    args = [binary] + [str(v) for v in (nx, ny, per, dx, dy, s, 1)] + [
        os.path.join(REPO_DATA), str(seconds + 6)]
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)

    def frames():
        try:
            with open(frame_file) as f:
                return int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            return 0
    try:
        time.sleep(3.0)
        return sample(proc.pid, frames, seconds)
    finally:
        proc.kill()
        proc.wait()


def spread(rows, key, fmt):
    values = [r[key] for r in rows]
    med = statistics.median(values)
    return (fmt % med) + (" (%s to %s)" % (fmt % min(values), fmt % max(values))
                          if len(values) > 1 else "")


def ratio(ours, theirs, key):
    return {"r": ours[key] / theirs[key] if theirs[key] > 0 else 0}


def compare_with_yardstick(args, work, xserver, swapcount, sound):
    """Program and yardstick in turn on each grid; ratios per run, then medians.
    CPU per frame is given for the whole process (all threads, the GL's
    rasteriser threads among them) and for the main thread alone."""
    print("| grid | Orbiloom frames/s | yardstick frames/s | ratio | Orbiloom process "
          "CPU ms/frame | yardstick's | ratio | Orbiloom main-thread CPU ms/frame | "
          "yardstick's | ratio |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for name, grid in GRIDS:
        ours, theirs, fps_ratio, cpu_ratio, main_ratio = [], [], [], [], []
        for run in range(args.pairs):
            app = xenv.App(os.path.realpath(args.binary),
                           os.path.join(work, "grid%d-%d" % (grid[2], run)), xserver,
                           swapcount, sound)
            app.write_scene(grid_scene(*grid))
            try:
                o = measure(app, args.seconds, frames=110)
            finally:
                app.kill()
            t = measure_yardstick(args.yardstick, grid, xserver, swapcount, work,
                                  args.seconds)
            ours.append(o)
            theirs.append(t)
            fps_ratio.append(ratio(o, t, "fps"))
            cpu_ratio.append(ratio(o, t, "cpu_ms"))
            main_ratio.append(ratio(o, t, "main_ms"))
        print("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            name, spread(ours, "fps", "%.1f"), spread(theirs, "fps", "%.1f"),
            spread(fps_ratio, "r", "%.2f"), spread(ours, "cpu_ms", "%.1f"),
            spread(theirs, "cpu_ms", "%.1f"), spread(cpu_ratio, "r", "%.2f"),
            spread(ours, "main_ms", "%.1f"), spread(theirs, "main_ms", "%.1f"),
            spread(main_ratio, "r", "%.2f")), flush=True)


def print_row(name, rows):
    """One table row: the median of the runs, with their range when several."""
    cells = (name, spread(rows, "fps", "%.1f"), spread(rows, "cpu", "%.0f"),
             spread(rows, "rss", "%.0f"), spread(rows, "peak", "%.0f"))
    print("| %s | %s | %s | %s | %s |" % cells, flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--yardstick", help="the built reference drawing program")
    parser.add_argument("--pairs", type=int, default=2,
                        help="runs of the program and the yardstick, in turn, per grid")
    parser.add_argument("--only-yardstick", action="store_true",
                        help="skip the empty and busy scenes")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="orbiloom-perf-")
    try:
        with xenv.Servers(work) as servers:
            if servers.sound is None:
                print("perf: no sound server (%s); sound goes to SDL's dummy device"
                      % servers.sound_error)
            cases = [("empty scene", None), ("50 spheres x 10 balls", busy_scene())]
            if args.only_yardstick:
                cases = []
            print("load average at start: %s"
                  % " ".join(open("/proc/loadavg").read().split()[:3]))
            if cases:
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
            if args.yardstick:
                compare_with_yardstick(args, work, servers.xserver, servers.swapcount,
                                       servers.sound)
            print("load average at end: %s"
                  % " ".join(open("/proc/loadavg").read().split()[:3]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
