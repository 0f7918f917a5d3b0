"""Scenarios of what a musician sees and the keys they press: the help
brought back with F1, the wheel's notches to each zoom level and H home, a
held R that makes one take, Ctrl+Q, the notices of a silent start and of a
scene that cannot be saved, and a sphere's sample changed by a right click."""

import glob
import math
import os
import subprocess
import time

import audio
import imaging
import keeping
import scene
import xenv

SLIDE_FRAMES = 130


def dismiss_help(app):
    app.click(640, 700)
    app.wait_frames(SLIDE_FRAMES)


def mean_grey(shot, x, y, w, h):
    return imaging.region_mean(shot, x, y, w, h)


def level_of(scale):
    """The zoom level a view scale shows (limits 0.1 and 2, thresholds 0.42 and 0.01)."""
    t = (scale - 0.1) / 1.9
    return 0 if t > 0.42 else 2 if t < 0.01 else 1


def help_and_wheel(ctx):
    app = ctx.app("help_and_wheel")
    app.start()
    dismiss_help(app)
    canvas = mean_grey(app.screenshot(), 200, 200, 880, 400)
    app.key("F1")
    app.wait_frames(SLIDE_FRAMES)
    shown = mean_grey(app.screenshot(), 200, 200, 880, 400)
    ctx.check("F1 brings the help picture back", canvas > 240 and shown < 120,
              "mean grey %.0f before, %.0f after" % (canvas, shown))
    app.click(640, 400)
    app.wait_frames(SLIDE_FRAMES)
    gone = mean_grey(app.screenshot(), 200, 200, 880, 400)
    ctx.check("a click sends the help picture away again", gone > 240, "mean grey %.0f" % gone)

    levels = []
    for clicks, key in ((12, None), (0, "h"), (-10, None)):
        if key:
            app.key(key)
        else:
            app.wheel(640, 360, clicks)
        app.wait_frames(20)
        view, _ = scene.parse(app.save_with_key())
        levels.append((round(view.scale, 3), level_of(view.scale)))
    ctx.check("twelve notches in from the start view reach the zoomed-in level",
              levels[0][1] == 0, "scale, level: %s" % (levels[0],))
    ctx.check("H with no sphere goes back to the start view", abs(levels[1][0] - 0.3) < 0.002,
              "scale, level: %s" % (levels[1],))
    ctx.check("ten notches out from the start view reach the zoomed-out level",
              levels[2][1] == 2, "scale, level: %s" % (levels[2],))
    shot = app.screenshot()
    # The level indicator in the bottom right corner: dark backdrop, light dot.
    corner = shot.crop(shot.width - 200, shot.height - 90, 200, 90)
    light = sum(1 for y in range(corner.height) for x in range(corner.width)
                if corner.grey(x, y) > 200)
    dark = sum(1 for y in range(corner.height) for x in range(corner.width)
               if corner.grey(x, y) < 120)
    ctx.check("the level indicator shows in the bottom right corner", dark > 300,
              "%d dark, %d light pixels" % (dark, light))
    app.terminate()


def held_keys(ctx):
    app = ctx.app("held_keys")
    app.write_scene(keeping.one_ball_scene())
    app.start()
    dismiss_help(app)
    # The press saves, and the keyboard's repeats save too, at most once a
    # second: the scene file's writes during the hold show that the repeats
    # reached the program.
    def stamp():
        return os.stat(app.scene).st_mtime_ns

    writes, last = 0, stamp()
    app.xdo("keydown", "r")
    end = time.time() + 2.0
    while time.time() < end:
        now = stamp()
        writes += now != last
        last = now
        time.sleep(0.02)
    app.xdo("keyup", "r")
    time.sleep(0.5)
    ctx.check("the held key repeats, and its repeats save about once a second", 2 <= writes <= 3,
              "%d writes of the scene file in 2 s" % writes)
    takes = glob.glob(os.path.join(app.data, "recordings", "*.wav"))
    ctx.check("holding R for 2 s makes exactly one take", len(takes) == 1,
              "%d takes" % len(takes))
    app.key("r")
    # Pan with the right button, then Ctrl+Q: the program ends and keeps the view.
    app.drag([(640, 360), (660, 370), (700, 400)], button=3)
    app.wait_frames(3)
    app.key("ctrl+q")
    try:
        code = app._wait_end(15)
        ended = True
    except xenv.E2EError:
        code, ended = None, False
    view, _ = scene.parse(app.read_scene_text())
    ctx.check("Ctrl+Q ends the program", ended and code == 0, "exit status %s" % code)
    cx, cy = view.center
    ctx.check("Ctrl+Q saves the scene", abs(cx - 700) < 1 and abs(cy - 400) < 1,
              "saved view centre (%.1f, %.1f), expected (700, 400)" % (cx, cy))


def notice_pixels(shot):
    """Light-orange text on dark backdrop in the lower left quarter, and red
    text in the bottom right corner (the not-saved mark)."""
    lower_left = sum(1 for y in range(shot.height - 200, shot.height)
                     for x in range(0, shot.width // 2)
                     if shot.pixel(x, y)[0] > 200 and shot.pixel(x, y)[2] < 170)
    red = sum(1 for y in range(shot.height - 140, shot.height)
              for x in range(shot.width - 300, shot.width)
              if shot.pixel(x, y)[0] > 180 and shot.pixel(x, y)[1] < 110)
    return lower_left, red


def told(ctx):
    # No sound server at all: the window says so.
    app = ctx.app("silent")
    app.extra_env = {"SDL_AUDIODRIVER": "pulseaudio", "PULSE_SERVER": "unix:/nonexistent"}
    app.start()
    # The notice shows for 6 s from the start: look once the help has mostly
    # slid away, without waiting for the rest of its slide.
    app.click(640, 700)
    app.wait_frames(40)
    shot = app.screenshot()
    text, _ = notice_pixels(shot)
    ctx.check("with no sound server the silent notice shows", text > 80,
              "%d notice pixels" % text)
    app.terminate()

    # A read-only data folder: the save fails and the window says so.
    app = ctx.app("read_only")
    app.write_scene(keeping.one_ball_scene())
    app.prefix = ["unshare", "-m", "sh", "-c",
                  'mount --bind "$0" "$0" && mount -o remount,ro,bind "$0" && exec "$1"',
                  app.data]
    try:
        app.start()
    except xenv.E2EError as e:
        ctx.skip("read-only folder", "cannot run in a private mount namespace: %s" % e)
        return
    dismiss_help(app)
    app.key("space")
    app.wait_frames(10)
    with open(app.log_path) as f:
        log = f.read()
    _, red = notice_pixels(app.screenshot())
    ctx.check("a read-only data folder shows the Scene not saved notice and the red mark",
              "could not write" in log and red > 30, "%d red pixels" % red)
    app.terminate()


ALL = [("help_and_wheel", help_and_wheel), ("held_keys", held_keys), ("told", told)]


def sample_change(ctx):
    """A right click on a sounding sphere, then a click on a sector: the file
    gives it the new sample, its impacts keep their grid and take the new
    sample's pitch, and Ctrl+Z brings the old sample back."""
    if ctx.sound is None or subprocess.run(["sh", "-c", "command -v sox"],
                                           stdout=subprocess.DEVNULL).returncode:
        ctx.skip("sample change", "no sound server or no sox")
        return
    app = ctx.app("sample_change", sound=True)
    sfx = os.path.join(app.data, "sfx")
    for name, freq in (("8.wav", 880), ("9.wav", 660)):
        subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", os.path.join(sfx, name), "synth",
                        "0.12", "sine", str(freq)], check=True)
    app.write_scene(keeping.one_ball_scene(sample=8, slider=1.0, distance=80))
    rec_path = os.path.join(app.dir, "sample-change.raw")
    recorder = ctx.sound.record(rec_path)
    try:
        app.start()
        app.click(640, 700)
        app.wait_frames(SLIDE_FRAMES)
        time.sleep(3.0)
        app.press(640, 360, button=3)
        app.release(3)
        app.wait_frames(2)
        ctx.keep_shot(app.screenshot(), "selector")
        sector = 9 + 0.5
        angle = sector * 360.0 / 10
        x = 640 + 90 * math.cos(math.radians(angle))
        y = 360 + 90 * math.sin(math.radians(angle))
        app.click(x, y)
        app.wait_frames(2)
        _, spheres = scene.parse(app.save_with_key())
        time.sleep(4.0)
    finally:
        recorder.terminate()
        recorder.wait(5)
    ctx.check("after a right click and a sector the scene file gives the sphere the new sample",
              [s.sample_id for s in spheres] == [9], "samples %s" % [s.sample_id for s in spheres])
    app.key("ctrl+z")
    app.wait_frames(3)
    _, back = scene.parse(app.save_with_key())
    ctx.check("Ctrl+Z brings the old sample back", [s.sample_id for s in back] == [8],
              "samples %s" % [s.sample_id for s in back])
    app.terminate()

    played = audio.read_raw_s16(rec_path)
    # An impact the recording's end cuts short has no pitch to measure.
    found = [t for t in audio.onsets(played, keeping.RATE)
             if int((t + 0.01) * keeping.RATE) + 4096 <= len(played)]
    if not ctx.check("impacts heard around the change", len(found) >= 8, "%d onsets" % len(found)):
        return
    pitch_at = {t: audio.peak_frequency(played, keeping.RATE, int((t + 0.01) * keeping.RATE))
                for t in found}
    change = next((t for t in found if abs(pitch_at[t] - 660) < 40), None)
    if not ctx.check("the new sample is heard", change is not None,
                     "first onset at 660 Hz %.2f s into the recording" % change
                     if change is not None else "no onset at 660 Hz"):
        return
    # The period as heard (the tempo sets the balls' speed): the median of the
    # gaps near the median, leaving out double detections and the impacts a
    # busy machine dropped (a save's stall, say).
    before = [t for t in found if t < change - 0.05]
    after = [t for t in found if t > change + 0.3]  # past the new sample's preview
    gaps = sorted(b - a for run in (before, after) for a, b in zip(run, run[1:]))
    rough = gaps[len(gaps) // 2] if gaps else 1.0
    clean = [g for g in gaps if 0.85 * rough < g < 1.15 * rough] or [rough]
    period = clean[len(clean) // 2]
    # Onsets are found on a 2.5 ms grid, so one gap is that coarse; the span of
    # each run over its whole number of periods gives the period to a fraction
    # of that, which the later impacts are measured with.
    runs = [(run[-1] - run[0], round((run[-1] - run[0]) / period))
            for run in (before, after) if len(run) >= 2]
    if sum(k for _, k in runs) > 0:
        period = sum(span for span, _ in runs) / sum(k for _, k in runs)
    # Where the later impacts fall against the last ones before the change, as
    # fractions of a period: a mean on the circle, so one late impact does not decide.
    pairs = [(a - b) / period for a in after[:6] for b in before[-3:]]
    s = sum(math.sin(2 * math.pi * f) for f in pairs)
    c = sum(math.cos(2 * math.pi * f) for f in pairs)
    shift = math.atan2(s, c) / (2 * math.pi) if pairs else 1.0
    ctx.check("the impacts keep their rhythm and phase across the change",
              len(after) >= 3 and abs(shift) <= 0.2,
              "%d impacts after, shifted by %.3f of %.2f ms (%.1f ms)"
              % (len(after), shift, period * 1000, shift * period * 1000))
    on = before + after
    pitches = [pitch_at[t] for t in on]
    first, last = pitches[:3], pitches[-3:]
    ok = all(abs(p - 880) < 40 for p in first) and all(abs(p - 660) < 40 for p in last)
    ctx.check("the impacts take the new sample's pitch", ok,
              "first %s, last %s Hz" % ([round(p) for p in first], [round(p) for p in last]))


ALL.append(("sample_change", sample_change))


def unicode_drop(ctx):
    """Files named outside ASCII dropped onto the window: the one that is no
    sound is named in the notice (drawn through the TrueType font), the sound
    joins the bank, and the program runs on; a sanitizer build reports
    nothing."""
    if subprocess.run(["sh", "-c", "command -v sox"], stdout=subprocess.DEVNULL).returncode:
        ctx.skip("unicode drop", "sox is not installed")
        return
    import xdnd
    app = ctx.app("unicode_drop")
    desktop = os.path.join(app.dir, "desktop")
    os.makedirs(desktop, exist_ok=True)
    broken = os.path.join(desktop, "\u00fcn\u00efc\u00f8d\u00e9-\u266b.wav")
    sound = os.path.join(desktop, "\u00fcn\u00efc\u00f8d\u00e9-\u266b-bell.wav")
    with open(broken, "w") as f:
        f.write("not a sound at all\n")
    subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", sound, "synth", "0.25", "sine", "880"],
                   check=True)
    sfx = os.path.join(app.data, "sfx")
    before = len(os.listdir(sfx))
    app.start()
    app.click(640, 700)
    app.wait_frames(20)
    outcome = xdnd.drop_files(app.xserver.display, app.window, [broken, sound], 640, 360)
    if not ctx.check("the window takes files with a unicode name", outcome == "finished",
                     outcome):
        return
    deadline = time.time() + 15
    while len(os.listdir(sfx)) < before + 1 and time.time() < deadline:
        time.sleep(0.1)
    app.wait_frames(10)
    text, _ = notice_pixels(app.screenshot())
    ctx.check("the sound with a unicode name joins the bank", len(os.listdir(sfx)) == before + 1,
              "%d files, %d before" % (len(os.listdir(sfx)), before))
    ctx.check("the notice naming the unicode file shows", text > 80, "%d notice pixels" % text)
    running = app.proc.poll() is None
    code = app.terminate() if running else app.proc.returncode
    with open(app.log_path, errors="replace") as f:
        log = f.read()
    reports = [line for line in log.splitlines()
               if "AddressSanitizer" in line or "runtime error:" in line]
    ctx.check("the program runs on and ends cleanly, with no sanitizer report",
              running and code == 0 and not reports,
              "running %s, exit %s, %s" % (running, code, reports[:3]))


ALL.append(("unicode_drop", unicode_drop))
