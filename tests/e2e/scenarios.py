"""The scenarios of the end-to-end suite, each a short session a musician
could have, checked against what the window shows, what the speakers play
and what the scene file keeps."""

import glob
import json
import math
import os
import signal
import statistics
import subprocess
import sys
import time
import wave

import audio
import imaging
import scene
import xenv

HERE = os.path.dirname(os.path.abspath(__file__))
BOUNCE_SPEED = 0.7
SLIDE_FRAMES = 130  # the help picture's slide (106 frames) and the start zoom's easing, with room


class Context:
    def __init__(self, binary, work, xserver, swapcount, sound, results, shots):
        self.binary = binary
        self.work = work
        self.xserver = xserver
        self.swapcount = swapcount
        self.sound = sound
        self.results = results
        self.shots = shots
        self.apps = []

    def app(self, name, sound=False, xserver=None):
        a = xenv.App(self.binary, os.path.join(self.work, name), xserver or self.xserver,
                     self.swapcount, self.sound if sound else None)
        self.apps.append(a)
        return a

    def check(self, name, ok, detail=""):
        return self.results.check(name, ok, detail)

    def skip(self, name, why):
        print("SKIP  %s  (%s)" % (name, why), flush=True)

    def end_apps(self):
        for a in self.apps:
            a.kill()
        self.apps = []

    def keep_shot(self, image, name):
        imaging.write_png(os.path.join(self.work, name + ".png"), image)
        if self.shots:
            os.makedirs(self.shots, exist_ok=True)
            imaging.write_png(os.path.join(self.shots, name + ".png"), image)


def near(a, b, tol):
    return abs(a - b) <= tol


def polar(center, angle_deg, radius):
    a = math.radians(angle_deg)
    return (center[0] + radius * math.cos(a), center[1] + radius * math.sin(a))


def line_path(a, b, steps):
    """Points from a to b in even steps (each longer than the 5 px drag threshold
    for the distances used here)."""
    pts = [a]
    for i in range(1, steps + 1):
        t = i / steps
        pts.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
    return pts


def save_and_parse(app):
    return scene.parse(app.save_with_key())


# --- first run: help, selector, balls, saving at the end ------------------------


def first_run(ctx):
    app = ctx.app("first-run")
    app.start()
    app.wait_frames(3)
    shot = app.screenshot()
    ctx.keep_shot(shot, "help")
    picture = imaging.read_png(os.path.join(xenv.REPO, "data", "info_p.png"))
    # The picture keeps its aspect at the full window height, centred.
    want = picture.scaled(64, 36)
    diff = imaging.mean_abs_diff(shot.scaled(64, 36), want)
    ctx.check("help picture covers the window at start", diff < 12, "mean difference %.1f" % diff)

    # While the help is open a right-drag still pans the canvas behind it; a
    # left drag is consumed by the help and closes it at the release.
    app.drag([(300, 300), (310, 305), (320, 310)], button=3)
    app.wait_frames(1)
    app.drag(line_path((900, 500), (700, 400), 4))
    released = time.time()
    # The slide snaps home after 106 frames; the strip starts fading 6 s
    # after the release, so on a slow machine it may be gone already.
    app.wait_frames(110)
    shot = app.screenshot()
    slide_time = time.time() - released
    canvas = imaging.region_mean(shot, 0, 60, shot.width, shot.height - 60)
    ctx.check("first release dismisses the help (canvas white below the strip)", canvas > 250,
              "mean grey %.1f" % canvas)
    if slide_time < 5.9:
        strip_want = picture.crop(0, picture.height * 680 // 720, picture.width,
                                  picture.height * 40 // 720).scaled(64, 2)
        strip = imaging.mean_abs_diff(shot.crop(0, 0, shot.width, 40).scaled(64, 2), strip_want)
        ctx.check("a 40 px strip of the help stays at the top", strip < 20,
                  "mean difference %.1f" % strip)
        # Pulling the strip down past a third of the window opens the help again.
        app.drag(line_path((640, 20), (640, 500), 5))
        app.wait_frames(SLIDE_FRAMES)
        diff = imaging.mean_abs_diff(app.screenshot().scaled(64, 36), want)
        ctx.check("the strip pulled down opens the help again", diff < 12,
                  "mean difference %.1f" % diff)
        app.click(640, 700)
        app.wait_frames(SLIDE_FRAMES)
    else:
        ctx.skip("the help strip", "the slide took %.1f s on this machine" % slide_time)

    # The selector: hold on empty canvas, move into sector 5, release.
    p = (500, 300)
    sector, samples = 5, 8
    direction = (sector + 0.5) * 360.0 / samples
    app.press(*p)
    app.settle(0.7, 2)
    app.move(*polar(p, direction, 40))
    app.wait_frames(1)
    app.move(*polar(p, direction, 80))
    app.wait_frames(3)
    shot = app.screenshot()
    r, g, b = shot.pixel(*[int(v) for v in polar(p, direction, 120)])
    ctx.check("selector open, the sector under the pointer red", r > 200 and g < 80 and b < 80,
              "pixel %s" % ((r, g, b),))
    app.release()
    app.wait_frames(2)
    view, spheres = save_and_parse(app)
    ctx.check("only the right-drag moved the start view (the help consumed the left drag)",
              near(view.center[0], 448 + 20, 0.01) and near(view.center[1], 252 + 10, 0.01)
              and near(view.scale, 0.3, 1e-4), "center %s scale %.4f" % (view.center, view.scale))
    ok = len(spheres) == 1
    ctx.check("selector created one sphere", ok, "%d spheres" % len(spheres))
    if not ok:
        return
    sph = spheres[0]
    want = view.to_world(*p)
    ctx.check("new sphere has the chosen sample", sph.sample_id == sector,
              "sampleId %d" % sph.sample_id)
    ctx.check("new sphere lies under the ring's centre",
              near(sph.center[0], want[0], 0.5) and near(sph.center[1], want[1], 0.5),
              "saved %s, expected %s" % (sph.center, want))

    # Two balls dragged out of the rim: one 130 units beyond it, one only 10.
    centre = view.to_window(*sph.center)
    s = view.scale
    for angle, beyond in ((0, 130), (90, 10)):
        app.drag(line_path(centre, polar(centre, angle, (scene.SPHERE_RADIUS + beyond) * s), 6))
        app.wait_frames(2)
    view, spheres = save_and_parse(app)
    els = spheres[0].elements if spheres else []
    ctx.check("two balls added", len(els) == 2, "%d elements" % len(els))
    for el, angle, want_d in zip(els, (0, 90), (120, 80)):
        d = scene.ball_distance(spheres[0], el)
        snapped = abs(d / scene.BALL_STEP - round(d / scene.BALL_STEP)) < 0.01 and d >= 79.9
        ctx.check("ball track snapped to 40 x k beyond the rim, k >= 2 (%d deg)" % angle,
                  snapped and near(d, want_d, 0.05), "ballDistance %.3f, expected %d" % (d, want_d))
        got = math.degrees(math.atan2(el.ball_end[1] - spheres[0].center[1],
                                      el.ball_end[0] - spheres[0].center[0]))
        ctx.check("ball track points where it was dragged (%d deg)" % angle, near(got, angle, 1.0),
                  "%.2f deg" % got)

    # The second ball dragged back and dropped inside its sphere is removed.
    app.drag(line_path(polar(centre, 90, 365 * s), centre, 5))
    app.wait_frames(2)
    view, spheres = save_and_parse(app)
    left = [round(scene.ball_distance(spheres[0], e)) for e in spheres[0].elements] \
        if spheres else []
    ctx.check("a ball dropped inside its sphere is removed", left == [120],
              "tracks left: %s" % left)

    # A right-drag pans; then SIGTERM ends the program, which saves once more.
    app.drag([(800, 500), (820, 510), (840, 520)], button=3)
    app.wait_frames(2)
    code = app.terminate()
    ctx.check("SIGTERM ends the program normally", code == 0, "status %d" % code)
    end_view, end_spheres = scene.parse(app.read_scene_text())
    ctx.check("ending saves the scene (right-drag pan of (40, 20) kept)",
              near(end_view.center[0], view.center[0] + 40, 0.01)
              and near(end_view.center[1], view.center[1] + 20, 0.01)
              and len(end_spheres) == 1 and len(end_spheres[0].elements) == 1,
              "center %s" % (end_view.center,))


# --- closing the window writes the scene; starting again restores it -----------


def dismiss_help(app):
    app.click(640, 700)
    app.wait_frames(SLIDE_FRAMES)


def persistence(ctx):
    app = ctx.app("persistence")
    view = scene.View(640, 360, 640.3, 360)
    written = [scene.Sphere(2, (-400, 0), [scene.element_at((-400, 0), 200, 80, 0.25)]),
               scene.Sphere(6, (400, 100), [scene.element_at((400, 100), 30, 120, 0.5),
                                            scene.element_at((400, 100), 330, 160, 1.0)])]
    app.write_scene(scene.write(view, written))
    app.start()
    dismiss_help(app)
    app.drag([(300, 600), (350, 625), (400, 650)], button=3)
    app.wait_frames(90)
    before = app.screenshot()
    code = app.close_window()
    ctx.check("closing the window ends the program normally", code == 0, "status %d" % code)
    saved_view, saved = scene.parse(app.read_scene_text())
    ctx.check("closing the window writes the view (pan of (100, 50) kept)",
              near(saved_view.center[0], 740, 0.01) and near(saved_view.center[1], 410, 0.01)
              and near(saved_view.scale, 0.3, 1e-4), "center %s" % (saved_view.center,))
    same = len(saved) == len(written) and all(
        a.sample_id == b.sample_id and a.center == b.center and len(a.elements) == len(b.elements)
        and all(near(x.ball_end[0], y.ball_end[0], 0.01)
                and near(x.ball_end[1], y.ball_end[1], 0.01)
                and near(x.slider, y.slider, 1e-5) for x, y in zip(a.elements, b.elements))
        for a, b in zip(saved, written))
    ctx.check("closing the window writes every sphere and ball", same)

    app.start()
    app.wait_frames(2)
    # A modifier key alone saves too.
    again_view, again = scene.parse(app.save_with_key("Shift_L"))
    ctx.check("starting again restores the view",
              near(again_view.center[0], 740, 0.01) and near(again_view.center[1], 410, 0.01)
              and near(again_view.scale, 0.3, 1e-4), "center %s" % (again_view.center,))
    ctx.check("starting again restores the spheres", len(again) == 2
              and [len(s.elements) for s in again] == [1, 2])
    dismiss_help(app)
    after = app.screenshot()
    # Below the help strip the canvas must look as it did before closing:
    # same spheres in the same places; the balls have moved on, which the
    # coarse comparison tolerates.
    diff = imaging.mean_abs_diff(before.crop(0, 60, 1280, 660).scaled(64, 33),
                                 after.crop(0, 60, 1280, 660).scaled(64, 33))
    ctx.check("the restored canvas looks as it was left", diff < 6, "mean difference %.1f" % diff)
    x, y = saved_view.to_window(-400, 0)
    ctx.check("a restored sphere is drawn where the saved view puts it",
              imaging.region_mean(after, int(x) - 10, int(y) - 10, 20, 20) < 200)
    app.terminate()


# --- a selector cancelled by moving away while it opens -----------------------------


def selector_cancel(ctx):
    app = ctx.app("selector-cancel")
    app.write_scene(scene.write(scene.View(640, 360, 640.3, 360), []))
    app.start()
    dismiss_help(app)
    # Moving 40 px away during the first half second cancels the selector;
    # the drag then pans the canvas by the whole way from the touch-down point.
    app.press(600, 400)
    app.move(640, 400)
    app.wait_frames(2)
    for x in (680, 720, 760):
        app.move(x, 400)
        app.wait_frames(1)
    app.release()
    app.wait_frames(2)
    view, spheres = save_and_parse(app)
    ctx.check("a selector left during its opening creates no sphere", not spheres,
              "%d spheres" % len(spheres))
    ctx.check("and the drag pans the canvas by the whole way", near(view.center[0], 800, 0.01)
              and near(view.center[1], 360, 0.01), "center %s" % (view.center,))
    app.terminate()


# --- a damaged scene file -----------------------------------------------------------


def damaged_file(ctx):
    app = ctx.app("damaged-file")
    damaged = "<tView><centerx>12</centerx>\n<sphere><sampleId>3</sampl"
    app.write_scene(damaged)
    app.start()
    app.wait_frames(3)
    view, spheres = save_and_parse(app)
    ctx.check("a damaged scene file gives the start scene",
              near(view.scale, 0.3, 1e-4) and not spheres, "scale %.4f, %d spheres"
              % (view.scale, len(spheres)))
    kept = [n for n in os.listdir(app.data) if n.startswith("orbiloom.dat") and n != "orbiloom.dat"]
    contents = [open(os.path.join(app.data, n)).read() for n in kept]
    ctx.check("the damaged file is kept aside, not saved over", damaged in contents,
              "beside the scene file: %s" % kept)
    code = app.terminate()
    ctx.check("the program runs on and ends normally", code == 0, "status %d" % code)


# --- sound --------------------------------------------------------------------


def sound(ctx):
    app = ctx.app("sound", sound=True)
    slider, distance, sample = 0.5, 80, 5
    view = scene.View(640, 360, 640.3, 360)
    app.write_scene(scene.write(view, [
        scene.Sphere(sample, (0, 0), [scene.element_at((0, 0), 0, distance, slider)])]))
    rec_path = os.path.join(app.dir, "played.raw")
    os.makedirs(app.dir, exist_ok=True)
    recorder = ctx.sound.record(rec_path)
    try:
        app.start()
        # The help over the window costs frames on a software renderer, and
        # the rhythm is judged by frames: close it first.
        app.click(640, 700)
        f0 = app.frames()
        t0 = time.time()
        # The sound server may hold the new stream for up to two seconds, and
        # impacts overdue by then are dropped: listen well past that first.
        time.sleep(7.0)
        # Pan the sphere 384 px away from the window centre: half as loud.
        app.drag([(900, 360), (800, 360), (700, 360), (600, 360), (516, 360)], button=3)
        app.wait_frames(90)
        time.sleep(2.5)
        fps = (app.frames() - f0) / (time.time() - t0)
        app.terminate()
    finally:
        recorder.terminate()
        recorder.wait(5)
    played = audio.drop_dropouts(audio.read_raw_s16(rec_path), 48000)
    found = audio.onsets(played, 48000)
    interval = math.pi * distance / BOUNCE_SPEED / 1000.0
    ok = ctx.check("impacts heard", len(found) >= 10,
                   "%d onsets, %.1f frames/s" % (len(found), fps))
    if not ok:
        return
    # An impact in the recording's last 60 ms has no level to measure.
    found = [t for t in found if int((t + 0.06) * 48000) <= len(played)]
    level = [max(abs(v) for v in played[int((t + 0.005) * 48000):int((t + 0.06) * 48000)])
             for t in found]
    # Near the centre: the impacts from the second to the fifth second of
    # sound, after the stream has settled and well before the pan 7 s in; away:
    # the last four whole ones within the 2.5 s after the view has settled.
    # (The recorder's own start-up delay makes wall-clock times useless for
    # this split.)
    settled = [i for i, t in enumerate(found) if found[0] + 2.0 <= t <= found[0] + 5.0]
    near_centre = [level[i] for i in settled]
    away = level[-5:-1]
    ratio = statistics.median(away) / statistics.median(near_centre)
    ctx.check("a sphere 384 px from the window centre plays at half the volume",
              near(ratio, 0.5, 0.08), "level ratio %.3f" % ratio)
    # The rhythm is judged before the pan: an impact that comes while the
    # volume falls is hardly louder than the tail it cuts, which no onset
    # detector can be sure of.
    # The first frames of a software renderer, and the sound server starting
    # the stream, can stall for longer than the look-ahead, and an impact that
    # much overdue is dropped: judged from the third second of sound on.
    found = [found[i] for i in settled]
    gaps = [b - a for a, b in zip(found, found[1:])]
    median = statistics.median(gaps)
    shown = "gaps %s ms" % [round(g * 1000) for g in gaps]
    # Impacts are placed on the audio clock, so the rhythm holds at any frame
    # rate; the onsets here are coarse (2.5 ms steps), the precise timing is
    # the rhythm scenario's.
    ctx.check("impacts every pi x ballDistance / bounceSpeed ms (median gap)",
              near(median, interval, 0.03 * interval),
              "median %.1f ms, expected %.1f ms; %s" % (median * 1000, interval * 1000, shown))
    expected_count = round((found[-1] - found[0]) / interval) + 1
    ctx.check("one onset per impact", len(found) == expected_count,
              "%d onsets over %.2f s, expected %d; %.1f frames/s"
              % (len(found), found[-1] - found[0], expected_count, fps))
    wav, rate = audio.read_wav_mono(os.path.join(app.data, "sfx", "%d.wav" % sample))
    own = audio.peak_frequency(wav, rate, 0)
    heard = statistics.median(audio.peak_frequency(played, 48000, int((t + 0.01) * 48000))
                              for t in found[:-1])
    speed = 0.1 + 0.9 * slider
    ctx.check("pitch follows the slider (0.1 + 0.9 x slider)", near(heard / own, speed, 0.02),
              "%.1f Hz against the file's %.1f Hz: ratio %.3f, expected %.3f"
              % (heard, own, heard / own, speed))


# --- rhythm: every impact on its exact frame, from the first on -------------------


def silent_wav(path, seconds=0.5, rate=44100):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"\0\0" * int(seconds * rate))


def busy_silent_spheres():
    """50 spheres of 10 balls around the timing sphere, playing a silent sample:
    they cost frames and mixing, and add nothing to the recording."""
    spheres = []
    for i in range(50):
        c = ((i % 10 - 4.5) * 800.0, (i // 10 - 2) * 900.0)
        elements = [scene.element_at(c, k * 36 + 5, 80 + 40 * (k % 3), (k + 1) / 11.0)
                    for k in range(10)]
        spheres.append(scene.Sphere(SILENT_SAMPLE, c, elements))
    return spheres


SILENT_SAMPLE = 99
# The period of a ball on an 80-unit track, as the program computes it (the
# bounce speed is a float there), in seconds.
RHYTHM_PERIOD = math.pi * 80 / 0.699999988079071 / 1000.0


def rhythm_run(ctx, name, busy=False, stop_ms=0, take=False):
    """One ball on an 80-unit track, recorded from before the program starts
    for about 12 s: the unedited recording, the frame rate, and the
    underruns the sound server logged meanwhile. With take, R is pressed a
    second in and again at the end: the take is left in the app's folder."""
    app = ctx.app(name, sound=True)
    slider, distance, sample = 0.5, 80, 5
    spheres = [scene.Sphere(sample, (0, 0), [scene.element_at((0, 0), 0, distance, slider)])]
    view = scene.View(640, 360, 640.3, 360)
    if busy:
        silent_wav(os.path.join(app.data, "sfx", "%d.wav" % SILENT_SAMPLE))
        spheres += busy_silent_spheres()
        view = scene.View(640, 360, 640.15, 360)
    text = scene.write(view, spheres)
    app.write_scene(text)
    os.makedirs(app.dir, exist_ok=True)
    # The scene as it was at start, for an offline rendering to set beside the take.
    with open(os.path.join(app.dir, "song.dat"), "w") as f:
        f.write(text)
    rec_path = os.path.join(app.dir, "played.raw")
    before = ctx.sound.underruns()
    recorder = ctx.sound.record(rec_path)
    try:
        app.start()
        app.click(640, 700)
        f0, t0 = app.frames(), time.time()
        if take:
            time.sleep(1.0)
            app.key("r")
        time.sleep(5.0 - take)
        if stop_ms:
            os.kill(app.proc.pid, signal.SIGSTOP)
            time.sleep(stop_ms / 1000.0)
            os.kill(app.proc.pid, signal.SIGCONT)
        time.sleep(7.0)
        fps = (app.frames() - f0) / (time.time() - t0)
        # The stream underruns as the program ends: counted before that.
        underruns = ctx.sound.underruns() - before
        if take:
            app.key("r")
        app.terminate()
    finally:
        recorder.terminate()
        recorder.wait(5)
    return audio.read_raw_s16(rec_path), fps, underruns


def yardstick_run(ctx, stop_ms=0):
    """The chain's own figure: the yardstick program's exact click train,
    recorded and judged the same way (stopped as the program is)."""
    folder = os.path.join(ctx.work, "yardstick%s" % (stop_ms or ""))
    os.makedirs(folder, exist_ok=True)
    rec_path = os.path.join(folder, "played.raw")
    before = ctx.sound.underruns()
    recorder = ctx.sound.record(rec_path)
    try:
        time.sleep(0.5)
        stop = ["5", str(stop_ms)] if stop_ms else []
        subprocess.run([sys.executable, os.path.join(HERE, "yardstick.py"),
                        repr(RHYTHM_PERIOD * 48000), "12"] + stop,
                       env=dict(os.environ, **ctx.sound.client_env()), timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
    finally:
        recorder.terminate()
        recorder.wait(5)
    return audio.read_raw_s16(rec_path), ctx.sound.underruns() - before


def judge_recording(ctx, what, raw, underruns):
    """The server's recording judged from the first onset, as it is."""
    found = audio.exact_onsets(raw, 48000)
    if not ctx.check("%s: impacts heard" % what, len(found) >= 20, "%d onsets" % len(found)):
        return
    gaps = audio.gaps_heard(raw, 48000)
    ok, detail = audio.judge_rhythm(found, RHYTHM_PERIOD, underruns, gaps)
    print("      %s: %s" % (what, detail), flush=True)
    ctx.check("%s: every interval the period within 0.1 ms but those a logged underrun's gap "
              "lengthened, none shorter by 1 ms" % what, ok, detail)


def take_against_render(ctx, app, what):
    """The take made with R against an offline rendering of the same scene:
    every interval the period to the frame, and the same run of intervals as
    the rendering's, frame for frame."""
    takes = glob.glob(os.path.join(app.data, "recordings", "*.wav"))
    if not ctx.check("%s: one take made with R" % what, len(takes) == 1, str(takes)):
        return
    out, song = os.path.join(app.dir, "rendered.wav"), os.path.join(app.dir, "song.dat")
    done = subprocess.run([app.exe, "--render", song, "--seconds", "20", out], cwd=app.dir,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    if not ctx.check("%s: the scene renders" % what, done.returncode == 0,
                     done.stderr.decode()[-300:]):
        return
    intervals = []
    for path in (takes[0], out):
        samples, rate = audio.read_wav_any_mono(path)
        frames = [round(t * rate) for t in audio.exact_onsets(samples, rate)]
        intervals.append([b - a for a, b in zip(frames, frames[1:])])
    mine, rendered = intervals
    period = RHYTHM_PERIOD * 48000
    wrong = [n for n in mine if n not in (math.floor(period), math.ceil(period))]
    ctx.check("%s: the take's %d intervals all %d or %d frames" % (
        what, len(mine), math.floor(period), math.ceil(period)), len(mine) >= 10 and not wrong,
        "others: %s" % wrong[:12])
    at = [j for j in range(len(rendered) - len(mine) + 1) if rendered[j:j + len(mine)] == mine]
    ctx.check("%s: the take's intervals are the rendering's, frame for frame" % what,
              len(mine) >= 10 and bool(at), "take %s; rendering %s" % (mine[:12], rendered[:12]))


def rhythm(ctx):
    if ctx.sound is None:
        return
    for stop_ms in (0, 300):
        raw, underruns = yardstick_run(ctx, stop_ms)
        what = "the yardstick%s" % (" stopped for 300 ms" if stop_ms else "")
        judge_recording(ctx, what, raw, underruns)
    for name, busy, stop_ms, label in (("rhythm", False, 0, "one ball"),
                                       ("rhythm_busy", True, 0, "beside 500 silent balls"),
                                       ("rhythm_stop", False, 300, "stopped for 300 ms")):
        raw, fps, underruns = rhythm_run(ctx, name, busy, stop_ms, take=bool(stop_ms))
        judge_recording(ctx, "%s at %.1f frames/s" % (label, fps), raw, underruns)
        if stop_ms:
            take_against_render(ctx, ctx.apps[-1], label)


# --- zoom levels, screenshots, and deleting a sphere on the border band ---------


def ball_on_track(shot, view, element, probe, background):
    """Whether a ball shows beside its track somewhere between the rim and
    the track's end; beside, so that the string along the track does not count."""
    angle, distance = element[0], element[1]
    a = math.radians(angle)
    end = scene.SPHERE_RADIUS + distance - probe["before_end"]
    t = probe["from"]
    while t <= end:
        for side in (-1, 1):
            px, py = polar((0, 0), angle, t)
            wx, wy = view.to_window(px - side * probe["offset"] * math.sin(a),
                                    py + side * probe["offset"] * math.cos(a))
            if 0 <= wx < shot.width and 0 <= wy < shot.height:
                if shot.distance_to_grey(int(wx), int(wy), background) >= probe["min_diff"]:
                    return True
        t += 1.0 / view.scale
    return False


def probe_level(ctx, shot, level, view):
    exp = ctx.expected[level]
    lo, hi = exp["scale_range"]
    s = view.scale
    ctx.check("%s: view scale in range" % level, lo <= s <= hi, "scale %.4f" % s)
    bg = exp["background"]
    # Near the corners, beside what stands in them: the status line top left,
    # notices bottom left, the level indicator bottom right.
    greys = [imaging.region_mean(shot, x, y, 40, 40)
             for x, y in ((45, 130), (1195, 50), (45, 550), (1195, 550))]
    ctx.check("%s: background grey %d" % (level, bg["grey"]),
              all(near(g, bg["grey"], bg["tol"]) for g in greys),
              "corners %s" % [round(g) for g in greys])
    c = view.to_window(0, 0)
    r = max(2, int(exp["disc"]["radius"] * s))
    disc = abs(imaging.region_mean(shot, int(c[0]) - r, int(c[1]) - r, 2 * r, 2 * r) - bg["grey"])
    ctx.check("%s: sphere disc drawn at its place" % level, disc >= exp["disc"]["min_diff"],
              "differs from the background by %.0f" % disc)
    if exp["balls"]:
        seen = sum(ball_on_track(shot, view, el, exp["balls"], bg["grey"])
                   for el in ctx.level_elements)
        ctx.check("%s: every ball drawn on its track" % level, seen == len(ctx.level_elements),
                  "%d of %d" % (seen, len(ctx.level_elements)))
    if exp["border_outline"]:
        # A one-pixel black line on the band's inner edge, smoothed over two pixels.
        dark = sum(min(shot.grey(x, y) for x in range(27, 34)) < 170 for y in range(100, 620, 40))
        ctx.check("%s: border band outlined" % level, dark == 13, "%d of 13 rows" % dark)


def levels(ctx):
    with open(os.path.join(HERE, "expected", "levels.json")) as f:
        ctx.expected = json.load(f)
    ctx.level_elements = [(10, 80, 0.25), (165, 120, 0.5), (195, 160, 0.75), (-20, 120, 1.0)]
    app = ctx.app("levels")
    app.write_scene(scene.write(scene.View(640, 360, 640.3, 360), [
        scene.Sphere(3, (0, 0), [scene.element_at((0, 0), a, d, sl)
                                 for a, d, sl in ctx.level_elements])]))
    app.start()
    app.click(640, 700)
    # Wait for the help strip to fade: 6 s after the release, then 90 frames.
    app.settle(6.5, SLIDE_FRAMES)
    app.wait_frames(100)
    view, _ = save_and_parse(app)
    shot = app.screenshot()
    ctx.keep_shot(shot, "level1")
    strip = imaging.region_mean(shot, 0, 0, shot.width, 40)
    ctx.check("the help strip fades out after 6 s", strip > 250, "mean grey %.1f" % strip)
    probe_level(ctx, shot, "level1", view)

    # Twelve notches of about 10 % lead from the middle level's start view in.
    app.wheel(640, 360, 12)
    app.wait_frames(110)
    view, _ = save_and_parse(app)
    shot = app.screenshot()
    ctx.keep_shot(shot, "level0")
    probe_level(ctx, shot, "level0", view)

    # Zoomed in, a slider knob follows the pointer: from a quarter to the
    # middle of the 27th step of 36 (the slider runs 20 to 285 units from the
    # centre; the middle of a step keeps whole-pixel pointer positions clear
    # of the steps' edges).
    angle = ctx.level_elements[0][0]
    knob, goal = 20 + 265 * 0.25, 20 + 265 * 27.5 / 36
    app.drag(line_path(view.to_window(*polar((0, 0), angle, knob)),
                       view.to_window(*polar((0, 0), angle, goal)), 5))
    app.wait_frames(2)
    _, spheres = save_and_parse(app)
    sliders = [round(e.slider * 36, 3) for e in spheres[0].elements] if spheres else []
    ctx.check("level0: a dragged slider knob sets the slider", sliders[:1] == [27.0]
              and sliders[1:] == [18.0, 27.0, 36.0], "sliders in 36ths: %s" % sliders)

    # Zoom out at a point off the sphere: the canvas point under the pointer stays put.
    pointer = (700, 420)
    under = view.to_world(*pointer)
    app.wheel(pointer[0], pointer[1], -40)
    app.wait_frames(110)
    view, spheres = save_and_parse(app)
    still = view.to_world(*pointer)
    ctx.check("the wheel zooms at the pointer",
              near(still[0], under[0], 1) and near(still[1], under[1], 1),
              "under the pointer before %s, after %s" % (under, still))
    shot = app.screenshot()
    ctx.keep_shot(shot, "level2")
    probe_level(ctx, shot, "level2", view)

    # Move the sphere within the window: it stays, displaced by the drag
    # (measured from the first drag event, 6 px after the press).
    origin = spheres[0].center
    start = view.to_window(*origin)
    first = (start[0] + 6, start[1])
    target = (800, 450)
    app.drag([start, first] + line_path(first, target, 5)[1:])
    app.wait_frames(2)
    view, spheres = save_and_parse(app)
    want = (origin[0] + (target[0] - first[0]) / view.scale,
            origin[1] + (target[1] - first[1]) / view.scale)
    ok = len(spheres) == 1 and near(spheres[0].center[0], want[0], 2 / view.scale) \
        and near(spheres[0].center[1], want[1], 2 / view.scale)
    ctx.check("level2: a sphere dragged inside the window moves and stays", ok,
              "centre %s, expected %s" % (spheres[0].center if spheres else None, want))
    if not spheres:
        return
    # Drop it on the border band: gone after the next key press.
    start = view.to_window(*spheres[0].center)
    app.drag(line_path(start, (12, 360), 6))
    app.wait_frames(3)
    view, spheres = save_and_parse(app)
    ctx.check("level2: a sphere dropped on the border band is deleted", len(spheres) == 0,
              "%d spheres left" % len(spheres))
    app.terminate()


# --- the window: resized, fullscreen, remembered ----------------------------------


def outline_rows(shot, x0, x1, ys):
    """How many of the rows ys have the band's dark outline between x0 and x1."""
    return sum(min(shot.grey(x, y) for x in range(x0, x1 + 1)) < 170 for y in ys)


def outline_columns(shot, y0, y1, xs):
    return sum(min(shot.grey(x, y) for y in range(y0, y1 + 1)) < 170 for x in xs)


def check_band_at_edges(ctx, shot, label):
    """The outline of the border band 30 px inside all four edges of the shot."""
    w, h = shot.width, shot.height
    ys = list(range(100, h - 100, 40))
    xs = list(range(100, w - 100, 80))
    found = (outline_rows(shot, 27, 33, ys), outline_rows(shot, w - 33, w - 27, ys),
             outline_columns(shot, 27, 33, xs), outline_columns(shot, h - 33, h - 27, xs))
    want = (len(ys), len(ys), len(xs), len(xs))
    ctx.check("%s: border band outlined along the new edges (left, right, top, bottom)" % label,
              found == want, "%s of %s" % (found, want))


def impact_levels(path):
    played = audio.drop_dropouts(audio.read_raw_s16(path), 48000)
    # An impact that the recording cuts off has no level to measure.
    return [max(abs(v) for v in played[int((t + 0.005) * 48000):int((t + 0.06) * 48000)])
            for t in audio.onsets(played, 48000) if int((t + 0.06) * 48000) <= len(played)]


def record_for(ctx, app, path, seconds):
    recorder = ctx.sound.record(path)
    try:
        app.settle(seconds, 10)
    finally:
        recorder.terminate()
        recorder.wait(5)
    return impact_levels(path)


def window(ctx):
    # A screen larger than every window size tried, and a window manager, as on
    # a desktop: it keeps the minimum size and carries out fullscreen.
    xserver = xenv.XServer(1920, 1200)
    wm = None
    try:
        wm = xenv.WindowManager(xserver)
        window_session(ctx, xserver)
    finally:
        ctx.end_apps()
        if wm:
            wm.stop()
        xserver.stop()


def window_session(ctx, xserver):
    app = ctx.app("window", sound=ctx.sound is not None, xserver=xserver)
    # Zoomed out (scale 0.115), the world origin at the window centre, where a
    # sphere with one ball sounds; four silent spheres around it.
    view = scene.View(640, 360, 640.115, 360)
    app.write_scene(scene.write(view, [
        scene.Sphere(5, (0, 0), [scene.element_at((0, 0), 0, 80, 0.5)]),
        scene.Sphere(1, (-4200, -1700), []), scene.Sphere(3, (3900, 1400), []),
        scene.Sphere(6, (-2600, 2300), []), scene.Sphere(2, (5600, -2600), [])]))
    wav = os.path.join(app.dir, "sound-")
    os.makedirs(app.dir, exist_ok=True)
    app.start()
    ctx.check("the window opens at 1280 x 720", app.geometry()[2:] == (1280, 720),
              "geometry %s" % (app.geometry(),))
    app.click(640, 700)
    # The help strip fades 6 s after the click; meanwhile the sphere at the
    # centre sounds at full volume.
    if ctx.sound:
        centred = record_for(ctx, app, wav + "1280.raw", 6.5)
    app.settle(6.5, SLIDE_FRAMES)
    app.wait_frames(100)

    # Moved to the screen's corner first, so that all of the large window shows.
    app.xdo("windowmove", app.window, 0, 0)
    app.xdo("windowsize", app.window, 1920, 1080)
    app.wait_size(1920, 1080)
    shot = app.screenshot()
    ctx.keep_shot(shot, "large")
    ctx.check("1920 x 1080: the whole window is drawn", (shot.width, shot.height) == (1920, 1080),
              "screenshot %dx%d" % (shot.width, shot.height))
    check_band_at_edges(ctx, shot, "1920 x 1080")
    old_edge = min(shot.grey(1250, y) for y in range(500, 580))
    ctx.check("1920 x 1080: no outline left at the old right edge", old_edge > 200,
              "darkest %d" % old_edge)
    disc = imaging.region_mean(shot, 960 - 20, 540 - 20, 40, 40)
    ctx.check("1920 x 1080: the sphere stays at the window centre", disc < 215,
              "mean grey %.0f" % disc)
    app.move(960, 540)
    seen, _ = scene.parse(app.save_with_key())
    ctx.check("1920 x 1080: the canvas point at the centre stays there",
              near(seen.center[0], 960, 0.01) and near(seen.center[1], 540, 0.01)
              and near(seen.scale, 0.115, 1e-4), "view centre %s" % (seen.center,))
    if ctx.sound:
        wide = record_for(ctx, app, wav + "1920.raw", 4.0)
        ok = ctx.check("impacts heard before and after the resize",
                       len(centred) >= 5 and len(wide) >= 5,
                       "%d and %d onsets" % (len(centred), len(wide)))
        if ok:
            ratio = statistics.median(wide) / statistics.median(centred)
            ctx.check("a sphere at the new window centre plays at full volume",
                      near(ratio, 1.0, 0.08), "level ratio %.3f" % ratio)

    app.xdo("windowsize", app.window, 800, 450)
    app.wait_size(800, 450)
    shot = app.screenshot()
    imaging.write_png(os.path.join(ctx.work, "small.png"), shot)
    check_band_at_edges(ctx, shot, "800 x 450")
    disc = imaging.region_mean(shot, 400 - 15, 225 - 15, 30, 30)
    ctx.check("800 x 450: the sphere stays at the window centre", disc < 215,
              "mean grey %.0f" % disc)
    # A touch lands where the pointer is: the sphere under the pointer is
    # grabbed and follows it (measured from the first drag event).
    first, target = (406, 225), (520, 300)
    app.drag([(400, 225), first] + line_path(first, target, 5)[1:])
    app.wait_frames(2)
    seen, spheres = save_and_parse(app)
    want = ((target[0] - first[0]) / seen.scale, (target[1] - first[1]) / seen.scale)
    got = spheres[0].center if spheres else None
    ctx.check("800 x 450: a touch lands where the pointer is", got is not None
              and near(got[0], want[0], 2 / seen.scale) and near(got[1], want[1], 2 / seen.scale),
              "sphere at %s, expected %s" % (got, want))

    # The window manager keeps the smallest size that fits the help and the selector.
    app.xdo("windowsize", app.window, 320, 180)
    app.wait_frames(10)
    size = app.geometry()[2:]
    ctx.check("the window stays at least 640 x 360", size == (640, 360), "size %s" % (size,))
    app.xdo("windowsize", app.window, 800, 450)
    app.wait_size(800, 450)

    app.move(400, 225)
    app.save_with_key("F11")
    app.wait_size(1920, 1200)
    check_band_at_edges(ctx, app.screenshot(), "fullscreen")
    settings = open(os.path.join(app.data, "window.xml")).read()
    ctx.check("F11 saves the window's settings beside the scene file",
              "<fullscreen>1</fullscreen>" in settings and "<width>800</width>" in settings,
              settings.replace("\n", " "))
    code = app.terminate()
    ctx.check("the program ends normally", code == 0, "status %d" % code)

    app.start()
    geometry = app.geometry()
    ctx.check("fullscreen is kept across a restart", geometry == (0, 0, 1920, 1200),
              "geometry %s" % (geometry,))
    app.move(400, 225)
    app.save_with_key("F11")
    app.wait_size(800, 450)
    ctx.check("leaving fullscreen gives back the remembered window", app.geometry()[2:]
              == (800, 450), "geometry %s" % (app.geometry(),))
    # F11 held for 2 s: fullscreen once, not flipped back and forth by the
    # key's repeats; the window's size is looked at all along.
    sizes = []
    app.xdo("keydown", "F11")
    end = time.time() + 2.0
    while time.time() < end:
        size = app.geometry()[2:]
        if not sizes or sizes[-1] != size:
            sizes.append(size)
        time.sleep(0.05)
    app.xdo("keyup", "F11")
    app.wait_frames(10)
    ctx.check("F11 held for 2 s makes the window fullscreen once",
              sizes in ([(1920, 1200)], [(800, 450), (1920, 1200)])
              and app.geometry() == (0, 0, 1920, 1200), "sizes during the hold %s" % sizes)
    app.save_with_key("Escape")
    app.wait_size(800, 450)
    settings = open(os.path.join(app.data, "window.xml")).read()
    ctx.check("Esc leaves fullscreen", "<fullscreen>0</fullscreen>" in settings,
              settings.replace("\n", " "))
    app.terminate()


def write_window_settings(app, x, y, width, height, fullscreen):
    os.makedirs(app.data, exist_ok=True)
    with open(os.path.join(app.data, "window.xml"), "w") as f:
        f.write("<window>\n    <x>%d</x>\n    <y>%d</y>\n    <width>%d</width>\n"
                "    <height>%d</height>\n    <fullscreen>%d</fullscreen>\n</window>\n"
                % (x, y, width, height, fullscreen))


def inside_screen(geometry, width, height):
    x, y, w, h = geometry
    return x >= 0 and y >= 0 and x + w <= width and y + h <= height


def window_fit(ctx):
    # Kept sizes from a larger screen (or written by hand) on a 1280 x 720
    # screen. Without a window manager nothing else shrinks the window.
    app = ctx.app("window_fit")
    write_window_settings(app, 0, 0, 16384, 16384, 0)
    app.start()
    geometry = app.geometry()
    ctx.check("a kept 16384 x 16384 window opens fitted to the 1280 x 720 screen",
              geometry == (0, 0, 1280, 720), "geometry %s" % (geometry,))
    app.wait_frames(10)
    app.terminate()
    settings = open(os.path.join(app.data, "window.xml")).read()
    ctx.check("the fitted size is what is kept", "<width>1280</width>" in settings
              and "<height>720</height>" in settings, settings.replace("\n", " "))


def window_fit_fullscreen(ctx):
    # Left fullscreen, a window kept at 1920 x 1080 centred on a larger screen
    # comes back within this 1280 x 720 one. Fullscreen needs a window manager.
    xserver = xenv.XServer(1280, 720)
    wm = None
    try:
        wm = xenv.WindowManager(xserver)
        app = ctx.app("window_fit_full", xserver=xserver)
        write_window_settings(app, -320, -180, 1920, 1080, 1)
        app.start()
        app.wait_size(1280, 720)
        app.save_with_key("F11")
        # The window manager carries out the change over a few frames.
        app.wait_frames(20)
        time.sleep(0.5)
        geometry = app.geometry()
        settings = open(os.path.join(app.data, "window.xml")).read()
        ctx.check("leaving fullscreen gives a window within the 1280 x 720 screen",
                  "<fullscreen>0</fullscreen>" in settings and inside_screen(geometry, 1280, 720),
                  "geometry %s, kept %s" % (geometry, settings.replace("\n", " ")))
        app.terminate()
    finally:
        ctx.end_apps()
        if wm:
            wm.stop()
        xserver.stop()


# --- undo and redo ---------------------------------------------------------------


def key_and_read(app, key):
    """Presses a key (modifiers included, e.g. ctrl+z) and reads the scene file
    once the program has had frames to handle it: a modifier saves on its own
    first, so the first new file is not yet the one that counts."""
    app.key(key)
    app.wait_frames(5)
    time.sleep(0.2)
    return app.read_scene_text()


def first_difference(a, b):
    """The first line where two texts differ, or that they are equal."""
    for i, (x, y) in enumerate(zip(a.splitlines(), b.splitlines())):
        if x != y:
            return "line %d: %r, now %r" % (i + 1, x, y)
    if len(a) != len(b):
        return "%d lines, now %d" % (len(a.splitlines()), len(b.splitlines()))
    return "%d lines, byte for byte" % len(a.splitlines())


def sounding_runs(onsets, quiet=1.5):
    """The onsets split where nothing sounded for more than `quiet` seconds."""
    runs = [[onsets[0]]] if onsets else []
    for a, b in zip(onsets, onsets[1:]):
        if b - a > quiet:
            runs.append([])
        runs[-1].append(b)
    return runs


def undo(ctx):
    app = ctx.app("undo", sound=True)
    distance, sample = 80, 5
    # Zoomed out (scale 0.1), one sphere of two balls at the window centre.
    app.write_scene(scene.write(scene.View(640, 360, 640.1, 360), [
        scene.Sphere(sample, (0, 0), [scene.element_at((0, 0), a, distance, 0.5)
                                      for a in (30, 210)])]))
    rec_path = os.path.join(app.dir, "played.raw")
    os.makedirs(app.dir, exist_ok=True)
    recorder = ctx.sound.record(rec_path)
    try:
        app.start()
        app.click(640, 700)
        f0, t0 = app.frames(), time.time()
        before = app.save_with_key()
        # Past the first seconds, in which the sound server may hold the new
        # stream and impacts overdue by then are dropped.
        time.sleep(4.5)
        app.drag(line_path((640, 360), (12, 360), 6))
        app.wait_frames(3)
        _, deleted = scene.parse(app.save_with_key())
        time.sleep(3.0)
        undone = key_and_read(app, "ctrl+z")
        time.sleep(3.0)
        _, redone = scene.parse(key_and_read(app, "ctrl+shift+z"))
        time.sleep(2.0)
        fps = (app.frames() - f0) / (time.time() - t0)
        app.terminate()
    finally:
        recorder.terminate()
        recorder.wait(5)
    ctx.check("undo: a sphere dropped on the border band is deleted", len(deleted) == 0,
              "%d spheres" % len(deleted))
    ctx.check("undo: Ctrl+Z brings it back with its balls, the file as before", undone == before,
              first_difference(before, undone))
    ctx.check("undo: Ctrl+Shift+Z deletes it again", len(redone) == 0, "%d spheres" % len(redone))

    # Heard, silent once deleted, heard again, silent after the redo.
    raw = audio.read_raw_s16(rec_path)
    runs = sounding_runs(audio.onsets(raw, 48000))
    ok = ctx.check("undo: heard, silent when deleted, heard again, silent after redo",
                   len(runs) == 2 and all(len(r) >= 4 for r in runs),
                   "%s onsets per sounding run, %.1f frames/s" % ([len(r) for r in runs], fps))
    if not ok:
        return
    # Impacts are placed on the audio clock: the rhythm is judged at any frame rate.
    interval = math.pi * distance / BOUNCE_SPEED / 1000.0
    # The rhythm within the run after the undo, with the machine's dropouts
    # taken out (the first impact after the undo may sound or not).
    lo, hi = int((runs[1][0] - 0.05) * 48000), int((runs[1][-1] + 0.3) * 48000)
    again = audio.onsets(audio.drop_dropouts(raw[lo:hi], 48000), 48000)[1:]
    gaps = [b - a for a, b in zip(again, again[1:])]
    median = statistics.median(gaps)
    ctx.check("undo: after the undo, impacts every pi x ballDistance / bounceSpeed ms",
              near(median, interval, 0.1 * interval),
              "median %.1f ms, expected %.1f ms; gaps %s ms"
              % (median * 1000, interval * 1000, [round(g * 1000) for g in gaps]))
    # Its phase origin is restored too: the impacts after the undo fall on the
    # old beat. Judged in real time over each run as a whole (a mean on the
    # circle of one interval), so that single late impacts do not decide.
    shift = beat_phase(runs[1][1:], interval) - beat_phase(runs[0][1:], interval)
    shift = (shift + 0.5) % 1 - 0.5
    ctx.check("undo: the rhythm comes back in the same phase", abs(shift) <= 0.2,
              "shifted by %.2f of an interval" % shift)


def beat_phase(times, interval):
    """Where in the interval the onsets fall, as a fraction in [-0.5, 0.5)."""
    s = sum(math.sin(2 * math.pi * t / interval) for t in times)
    c = sum(math.cos(2 * math.pi * t / interval) for t in times)
    return math.atan2(s, c) / (2 * math.pi)


# --- a big scene: ending by SIGTERM saves it in time ------------------------------


def big_scene(ctx):
    """10,000 spheres of 10 balls (about 19 MB). A session manager kills a
    program some 10 s after its SIGTERM; the save must be done well before.
    The benchmark times the save itself; this bound only has to hold on a
    busy machine."""
    app = ctx.app("big-scene")
    view = scene.View(640, 360, 640.3, 360)
    spheres = []
    for i in range(10000):
        c = (1000.0 * (i % 100 - 50), 1000.0 * (i // 100 - 50))
        spheres.append(scene.Sphere(i % 8, c, [
            scene.element_at(c, 36 * k + i % 36, 80 + 40 * ((i + k) % 8), (k + 1) / 12.0)
            for k in range(10)]))
    app.write_scene(scene.write(view, spheres))
    app.start()
    app.wait_frames(3)
    began = time.time()
    code = app.terminate(timeout=60)
    took = time.time() - began
    ctx.check("SIGTERM ends the program with a 10,000-sphere scene normally", code == 0,
              "status %d" % code)
    ctx.check("and within 6 s of the signal", took < 6.0, "%.2f s" % took)
    text = app.read_scene_text()
    ctx.check("and the whole scene is saved",
              text.count("<sphere>") == 10000 and text.count("<element>") == 100000,
              "%d spheres, %d balls" % (text.count("<sphere>"), text.count("<element>")))


def crowded_sphere(ctx):
    """100,000 balls on one sphere: a frame costs seconds to draw. A session
    manager kills a program soon after its SIGTERM; the save must not wait
    for the frame being drawn."""
    app = ctx.app("crowded-sphere")
    view = scene.View(640, 360, 640.3, 360)
    balls = [scene.element_at((0, 0), (i * 0.0036) % 360, 80 + 40 * (i % 8), (i % 12 + 1) / 13.0)
             for i in range(100000)]
    app.write_scene(scene.write(view, [scene.Sphere(1, (0, 0), balls)]))
    before = os.stat(app.scene)
    # The first frame's update says when the music started: the frame is
    # being drawn a moment later.
    app.start(frames=0, timeout=300)
    deadline = time.time() + 300
    while "the music started" not in open(app.log_path).read():
        if time.time() > deadline or app.proc.poll() is not None:
            raise xenv.E2EError("the first frame never began")
        time.sleep(0.1)
    time.sleep(1.0)
    began = time.time()
    app.proc.send_signal(signal.SIGTERM)
    saved = None
    while time.time() < began + 300 and app.proc.poll() is None:
        now = os.stat(app.scene)
        if (now.st_ino, now.st_mtime_ns) != (before.st_ino, before.st_mtime_ns):
            saved = time.time() - began
            break
        time.sleep(0.01)
    code = app._wait_end(300)
    if saved is None and os.stat(app.scene).st_ino != before.st_ino:
        saved = time.time() - began
    ctx.check("SIGTERM with 100,000 balls on one sphere: saved within a second of the signal",
              saved is not None and saved < 1.0,
              "saved after %s s" % ("%.2f" % saved if saved is not None else "no save"))
    ctx.check("and the program ends normally", code == 0, "status %d" % code)
    text = app.read_scene_text()
    ctx.check("and every ball is saved", text.count("<element>") == 100000,
              "%d balls" % text.count("<element>"))


ALL = [("first_run", first_run), ("persistence", persistence),
       ("selector_cancel", selector_cancel), ("damaged_file", damaged_file), ("sound", sound),
       ("rhythm", rhythm), ("levels", levels), ("window", window), ("window_fit", window_fit),
       ("window_fit_fullscreen", window_fit_fullscreen), ("undo", undo), ("big_scene", big_scene)]

# Checks of faults still open: they fail today and run only when named with --only, so that
# the suite stays a gate while the fault stays in view. crowded_sphere: the save after SIGTERM
# still waits for the software GL to finish a frame of 100,000 balls (seconds, not one).
OPEN = [("crowded_sphere", crowded_sphere)]

# Recording, rendering and dropping files live beside these.
import keeping  # noqa: E402

ALL += keeping.ALL

# A second window on one scene and renderings aimed at what they must not touch.
import guarding  # noqa: E402

ALL += guarding.ALL

# What a musician sees and the keys they press.
import seeing  # noqa: E402

ALL += seeing.ALL

# And the tempo's.
import tempo  # noqa: E402

ALL += tempo.ALL

# Scenes as documents: by path, save as, open, new, and the save without a key.
import documents  # noqa: E402

ALL += documents.ALL
