#!/usr/bin/python3
"""Frame rate, CPU use and memory of the running program under Xvfb, for an
empty scene and for 50 spheres of 10 balls each (written here as a scene
file), and the program against two yardsticks. Usage: measure.py BINARY
[--seconds N] [--runs N] [--rounds N] [--yardsticks DIR] [--before BINARY]
[--warmup S] [--only-yardstick] [--no-yardstick]

Frames are counted from outside by the preloaded swap counter of the
end-to-end suite; CPU time and memory come from /proc, per thread. Sound goes
to a private PulseAudio null sink when one can be started, so the mixing is
paid for as it would be on a desktop (without one a warning says so).

The yardsticks are small programs that draw the same grids of spheres at the
middle zoom level (run as `STICK nx ny per dx dy scale mip datadir seconds`):
fairdraw.c in its mode 0 draws the program's whole frame (discs, strings,
tracks, rings, balls, labels) grouped by kind in 4 draws; refdraw.c, the
older one, draws less. Both are compiled from their folder at run time. The
program and each yardstick run in turn, round after round (--rounds, 3 by
default), on 500 and 5000 balls; per shown frame the tables compare CPU of
the whole process, drawing CPU (the main thread and llvmpipe's raster
threads) and frames per second, as ratios taken within a round, which a
busy machine disturbs far less than either figure; then median and range.
The program's sound device thread is given on its own (the yardsticks make
no sound). With --before, an earlier build runs in each round too, so that a
change is judged by ratios taken in the same minutes."""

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


def thread_cpu_seconds(pid):
    """CPU seconds of each thread of the process, by thread id, with its name."""
    out = {}
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return out
    for tid in tids:
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                text = f.read()
        except OSError:
            continue  # the thread ended meanwhile
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text.rsplit(")", 1)[1].split()
        out[int(tid)] = (name, (int(fields[11]) + int(fields[12])) / TICKS)
    return out


def thread_kind(pid, tid, name):
    """Which share of the work a thread does: the main thread and Mesa's
    raster threads draw; SDL's device thread mixes the sound."""
    if tid == pid:
        return "main"
    if name.startswith("llvmpipe"):
        return "raster"
    if name.startswith("SDLAudio"):
        return "audio"
    return "other"


def cpu_by_kind(before, after, pid):
    """CPU seconds spent between two thread samples, summed by kind. A
    thread that started meanwhile counts from zero; one that ended is lost
    to both samples' sums alike (none of the measured ones do)."""
    out = {"main": 0.0, "raster": 0.0, "audio": 0.0, "other": 0.0, "audio_threads": 0}
    for tid, (name, secs) in after.items():
        kind = thread_kind(pid, tid, name)
        out[kind] += secs - before.get(tid, (name, 0.0))[1]
        out["audio_threads"] += kind == "audio"
    return out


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
    """Frames per second, CPU in % of one core, and CPU ms per shown frame:
    the whole process, drawing (main and raster threads), the sound device's
    thread (also as ms per second)."""
    f0, c0, k0, t0 = frames(), cpu_seconds(pid), thread_cpu_seconds(pid), time.time()
    time.sleep(seconds)
    f1, c1, k1, t1 = frames(), cpu_seconds(pid), thread_cpu_seconds(pid), time.time()
    shown = max(f1 - f0, 1)
    kinds = cpu_by_kind(k0, k1, pid)
    per_frame = lambda secs: 1000.0 * secs / shown
    return {"fps": (f1 - f0) / (t1 - t0), "cpu": 100.0 * (c1 - c0) / (t1 - t0),
            "cpu_ms": per_frame(c1 - c0), "main_ms": per_frame(kinds["main"]),
            "draw_ms": per_frame(kinds["main"] + kinds["raster"]),
            "audio_ms": per_frame(kinds["audio"]),
            "audio_ms_s": 1000.0 * kinds["audio"] / (t1 - t0),
            "audio_threads": kinds["audio_threads"]}


def measure(app, seconds, frames=20, warmup=600):
    """Starts the program, closes the help and lets it fade, then samples. The
    help slides away over 106 frames, whatever their rate: a slow scene asks
    for that many before its frames are its own. On a machine too busy to
    show them within `warmup` seconds the sample starts anyway, and says how
    many frames went before it (the help's strip, a few per cent of the
    window after 40 frames, is then still drawn)."""
    app.start()
    app.click(640, 700)
    end = time.time() + 7.0
    goal, deadline = app.frames() + frames, time.time() + warmup
    while app.frames() < goal and time.time() < deadline:
        if app.proc.poll() is not None:
            raise xenv.E2EError("the program ended while warming up; log: " + app.log_path)
        time.sleep(0.2)
    time.sleep(max(0.0, end - time.time()))
    pid = app.proc.pid
    before = app.frames()
    out = sample(pid, app.frames, seconds)
    out["warmup_frames"] = before
    mem = memory_kib(pid)
    app.terminate()
    out.update(rss=mem.get("VmRSS", 0) / 1024.0, peak=mem.get("VmHWM", 0) / 1024.0)
    return out


def yardstick_dir(given):
    """The yardsticks' sources: as given, else ../shared/bench beside the
    repository's main checkout (a worktree's own parent holds none)."""
    if given:
        return given
    tops = [os.path.join(HERE, "..", "..")]
    try:
        common = subprocess.run(["git", "-C", HERE, "rev-parse", "--git-common-dir"],
                                capture_output=True, text=True, check=True).stdout.strip()
        tops.append(os.path.dirname(os.path.abspath(os.path.join(HERE, common))))
    except (OSError, subprocess.CalledProcessError):
        pass
    for top in tops:
        d = os.path.realpath(os.path.join(top, "..", "shared", "bench"))
        if os.path.isdir(d):
            return d
    return None


def build_yardstick(source_dir, name, work):
    """Compiles NAME.c from the yardsticks' folder into the work folder, as its
    first lines say; the source is never copied into the project."""
    src = os.path.join(source_dir, name + ".c")
    exe = os.path.join(work, name)
    flags = subprocess.run(["sdl2-config", "--cflags", "--libs"], capture_output=True,
                           text=True, check=True).stdout.split()
    subprocess.run(["cc", "-O2", src, "-o", exe] + flags + ["-lGL", "-lm"], check=True)
    return exe


def measure_yardstick(binary, grid, xserver, swapcount, work, seconds, extra_env=None):
    """A yardstick on the same grid, sampled over the same time after a warm-up."""
    frame_file = os.path.join(work, "yardstick-frames")
    if os.path.exists(frame_file):
        os.remove(frame_file)
    env = dict(os.environ, DISPLAY=xserver.display, LD_PRELOAD=swapcount,
               SWAPCOUNT_FILE=frame_file, **(extra_env or {}))
    nx, ny, per, dx, dy, s = grid
    args = [binary] + [str(v) for v in (nx, ny, per, dx, dy, s, 1)] + [
        os.path.join(REPO_DATA), str(seconds + 60)]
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


# What each table compares, per shown frame: (key, heading). fps is frames per second.
COMPARED = [("cpu_ms", "whole process CPU"), ("draw_ms", "drawing CPU (main + raster)"),
            ("fps", "frames/s")]


def compare_with_yardsticks(args, work, xserver, swapcount, sound):
    """The program, the fair yardstick (mode 0) and the old one in turn, round
    after round, on each grid; ratios taken within a round (the same minute of
    a busy machine), then their median and range."""
    source = yardstick_dir(args.yardsticks)
    if source is None:
        print("perf: no yardstick sources (../shared/bench); give --yardsticks DIR")
        return
    sticks = [("fair", build_yardstick(source, "fairdraw", work), {"FD_MODE": "0"}),
              ("ref", build_yardstick(source, "refdraw", work), {})]
    if sound is None:
        print("perf: WARNING: no sound server, so the program's sound device thread "
              "is idle and its figures leave the sound out")
    programs = [("ours", args.binary)] + ([("before", args.before)] if args.before else [])
    results = {}
    for rnd in range(args.rounds):
        for name, grid in GRIDS:
            row = {}
            for who, binary in programs:
                app = xenv.App(os.path.realpath(binary),
                               os.path.join(work, "%s-grid%d-%d" % (who, grid[2], rnd)),
                               xserver, swapcount, sound)
                app.write_scene(grid_scene(*grid))
                try:
                    row[who] = measure(app, args.seconds, frames=110, warmup=args.warmup)
                finally:
                    app.kill()
            o = row["ours"]
            for stick, exe, env in sticks:
                row[stick] = measure_yardstick(exe, grid, xserver, swapcount, work,
                                               args.seconds, env)
            results.setdefault(name, []).append(row)
            if "before" in row:
                b = row["before"]
                print("round %d, %s: before %.2f fps %.1f ms/frame (drawing %.1f, audio %.1f)"
                      % (rnd + 1, name, b["fps"], b["cpu_ms"], b["draw_ms"], b["audio_ms"]))
            print("round %d, %s: ours %.2f fps %.1f ms/frame (drawing %.1f, audio %.1f, "
                  "%d audio thread, sampled after %d frames); fair %.2f fps %.1f ms (drawing %.1f); ref %.2f fps "
                  "%.1f ms; load %s" % (
                      rnd + 1, name, o["fps"], o["cpu_ms"], o["draw_ms"], o["audio_ms"],
                      o["audio_threads"], o["warmup_frames"], row["fair"]["fps"], row["fair"]["cpu_ms"],
                      row["fair"]["draw_ms"], row["ref"]["fps"], row["ref"]["cpu_ms"],
                      open("/proc/loadavg").read().split()[0]), flush=True)
    for who, _ in programs:
        label = "the program" if who == "ours" else "the program as before (--before)"
        for stick, title in (("fair", "fair yardstick (fairdraw mode 0)"),
                             ("ref", "old yardstick (refdraw)")):
            print()
            print("Against the %s: %s over the yardstick, per shown frame (frames/s: per "
                  "second), median (range) of %d rounds" % (title, label, args.rounds))
            print("| grid | " + " | ".join(h for _, h in COMPARED) + " |")
            print("|---|" + "---|" * len(COMPARED))
            for name, _ in GRIDS:
                rows = results.get(name, [])
                cells = [spread([ratio(r[who], r[stick], k) for r in rows], "r", "%.2f")
                         for k, _ in COMPARED]
                print("| %s | %s |" % (name, " | ".join(cells)))
    print()
    print("Own figures, median (range):")
    print("| grid | program | frames/s | process CPU ms/frame | drawing CPU ms/frame | main "
          "thread ms/frame | sound thread ms/frame | sound thread ms/s | fair frames/s | "
          "fair drawing ms/frame |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for name, _ in GRIDS:
        rows = results.get(name, [])
        fair = [r["fair"] for r in rows]
        for who, _ in programs:
            ours = [r[who] for r in rows]
            print("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                name, who, spread(ours, "fps", "%.2f"), spread(ours, "cpu_ms", "%.1f"),
                spread(ours, "draw_ms", "%.1f"), spread(ours, "main_ms", "%.1f"),
                spread(ours, "audio_ms", "%.1f"), spread(ours, "audio_ms_s", "%.0f"),
                spread(fair, "fps", "%.2f"), spread(fair, "draw_ms", "%.1f")), flush=True)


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
    parser.add_argument("--yardsticks", help="folder of fairdraw.c and refdraw.c "
                        "(default: ../shared/bench beside the main checkout)")
    parser.add_argument("--rounds", type=int, default=3,
                        help="rounds of the program and the yardsticks, in turn, per grid")
    parser.add_argument("--only-yardstick", action="store_true",
                        help="skip the empty and busy scenes")
    parser.add_argument("--before", help="an earlier build of the program, measured in "
                        "each round beside it")
    parser.add_argument("--warmup", type=float, default=600,
                        help="seconds at most to wait for the help to slide away")
    parser.add_argument("--no-yardstick", action="store_true",
                        help="skip the comparison with the yardsticks")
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
            if not args.no_yardstick:
                compare_with_yardsticks(args, work, servers.xserver, servers.swapcount,
                                        servers.sound)
            print("load average at end: %s"
                  % " ".join(open("/proc/loadavg").read().split()[:3]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
