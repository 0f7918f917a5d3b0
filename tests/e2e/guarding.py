"""Scenarios of what the program guards for the musician: a scene opened in
a second window, a rendering aimed at a sample or at the scene, and a
rendering stopped by a signal."""

import glob
import os
import signal
import subprocess
import time

import imaging
import keeping
import xenv


def two_windows(ctx):
    first = ctx.app("two-windows")
    first.write_scene(keeping.one_ball_scene())
    first.start()
    first.wait_frames(5)
    second = ctx.app("two-windows")  # the same folder: same program, same scene
    second.runs = 10  # its own frame counter and log beside the first's
    before = os.stat(first.scene).st_mtime_ns, first.read_scene_text()
    second.start()
    second.wait_frames(10)
    with open(second.log_path) as f:
        log = f.read()
    ctx.check("the second window's log says the scene is open in another window",
              "is open in another Orbiloom window" in log, log[-300:])
    title = second.xdo_out("getwindowname", second.window)
    ctx.check("the second window's title says so", "open in another window, not saved" in title,
              title)
    ctx.check("the first window's title is the plain one",
              first.xdo_out("getwindowname", first.window) == "Orbiloom")
    # Both show the same help picture; only the second has the message over
    # its bottom left corner.
    a, b = first.screenshot(), second.screenshot()
    corner = (0, a.height - 80, 700, 80)
    diff = imaging.mean_abs_diff(a.crop(*corner), b.crop(*corner))
    ctx.check("the second window shows the message on screen", diff > 2,
              "mean difference %.1f in the corner" % diff)

    second.xdo("windowfocus", "--sync", second.window)
    second.key("space")
    second.wait_frames(10)
    code = second.terminate()
    after = os.stat(first.scene).st_mtime_ns, first.read_scene_text()
    with open(second.log_path) as f:
        refusals = f.read().count("scene file: not saved, ")
    ctx.check("neither a key nor the end of the second window writes the scene",
              code == 0 and after == before and refusals == 2,
              "status %s, %d saves refused" % (code, refusals))

    first.xdo("windowfocus", "--sync", first.window)
    saved = first.save_with_key()
    ctx.check("the first window still saves", "<sphere>" in saved)
    first.terminate()
    third = ctx.app("two-windows")
    third.runs = 20
    third.start()
    third.wait_frames(5)
    with open(third.log_path) as f:
        log = f.read()
    ctx.check("once the first has ended, the next window has the scene to itself",
              "open in another" not in log and
              third.xdo_out("getwindowname", third.window) == "Orbiloom")
    third.terminate()


def _run(app, *args):
    return subprocess.run([app.exe] + list(args), cwd=app.dir, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120)


def _bytes(path):
    with open(path, "rb") as f:
        return f.read()


def _temporaries(out):
    return glob.glob(glob.escape(out) + ".tmp.*")


def render_targets(ctx):
    app = ctx.app("render-targets")
    app.write_scene(keeping.one_ball_scene(sample=0))
    sample = os.path.join(app.data, "sfx", "0.wav")
    alias = os.path.join(app.dir, "alias.wav")
    os.link(sample, alias)
    scene_link = os.path.join(app.dir, "scene-link.wav")
    os.symlink(app.scene, scene_link)
    kept = {p: _bytes(p) for p in (sample, app.scene)}
    for out, what in ((sample, "sample"), (alias, "sample"),
                      (os.path.join(app.data, "sfx", "..", "sfx", "1.wav"), "sample"),
                      (scene_link, "scene"), (app.scene, "scene")):
        r = _run(app, "--render", app.scene, "--seconds", "1", out)
        err = r.stderr.decode()
        ctx.check("--render refuses %s (the %s): exit 1, said why"
                  % (os.path.relpath(out, app.dir), what),
                  r.returncode == 1 and ("would overwrite the " + what) in err,
                  "status %d: %s" % (r.returncode, err.strip()[-200:]))
    ctx.check("the samples and the scene are as they were",
              all(_bytes(p) == b for p, b in kept.items()) and
              _bytes(os.path.join(app.data, "sfx", "1.wav"))[:4] == b"RIFF")

    out = os.path.join(app.dir, "old.wav")
    with open(out, "wb") as f:
        f.write(b"an older file")
    r = _run(app, "--render", app.scene, "--seconds", "1", out)
    ctx.check("an existing OUT is replaced whole, with nothing left beside it",
              r.returncode == 0 and _bytes(out)[:4] == b"RIFF" and not _temporaries(out),
              "status %d, %s" % (r.returncode, _temporaries(out)))


def render_signals(ctx):
    app = ctx.app("render-signals")
    app.write_scene(keeping.one_ball_scene(sample=0))
    out = os.path.join(app.dir, "take.wav")
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        name = signal.Signals(sig).name
        with open(out, "wb") as f:
            f.write(b"what was there before")
        proc = subprocess.Popen([app.exe, "--render", app.scene, "--seconds", "86400", out],
                                cwd=app.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # Signalled once the rendering is well under way.
        deadline = time.time() + 60
        while time.time() < deadline and proc.poll() is None:
            tmp = _temporaries(out)
            if tmp and os.path.getsize(tmp[0]) > (1 << 20):
                break
            time.sleep(0.05)
        proc.send_signal(sig)
        try:
            _, err = proc.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            raise xenv.E2EError("the render did not end within 20 s of %s" % name)
        err = err.decode()
        ctx.check("%s during a render: OUT as it was, no file left beside it" % name,
                  _bytes(out) == b"what was there before" and not _temporaries(out),
                  str(_temporaries(out)))
        ctx.check("%s during a render: the exit says why" % name,
                  proc.returncode == -sig and ("stopped by " + name) in err and
                  "left as it was" in err,
                  "status %d: %s" % (proc.returncode, err.strip()[-200:]))


ALL = [("two_windows", two_windows), ("render_targets", render_targets),
       ("render_signals", render_signals)]
