"""The tempo as a musician sets it: + and - keys heard as the balls' new
rhythm, two balls made on the grid at different moments striking together
(live and in a render), and tap tempo."""

import ctypes
import math
import os
import statistics
import struct
import subprocess
import time
import wave

import audio
import scene

GRID_SCENE_TEMPO = "<tempo>\n    <bpm>120</bpm>\n    <grid>1</grid>\n</tempo>\n"


def _near(a, b, tol):
    return abs(a - b) <= tol


def _with_tempo(text, tempo_element):
    """A scene file's text with the tempo element after the view."""
    return text.replace("</tView>\n", "</tView>\n" + tempo_element, 1)


def _dismiss_help(app):
    app.click(640, 700)
    app.wait_frames(110)


def _record_onsets(ctx, app, seconds, name):
    """What the sound server played over the next `seconds`, and its onsets."""
    path = os.path.join(app.dir, name)
    recorder = ctx.sound.record(path)
    try:
        time.sleep(seconds)
    finally:
        recorder.terminate()
        recorder.wait(5)
    played = audio.read_raw_s16(path)
    return played, audio.onsets(played, 48000)


def _bpm_of(text):
    _, _, rest = text.partition("<bpm>")
    value, _, _ = rest.partition("</bpm>")
    return float(value) if value else None


# --- + and -: 120 BPM from the start, a 2-step ball every 250 ms --------------------


def tempo_keys(ctx):
    if ctx.sound is None:
        return
    app = ctx.app("tempo_keys", sound=True)
    app.write_scene(scene.write(scene.View(640, 360, 640.3, 360), [
        scene.Sphere(5, (0, 0), [scene.element_at((0, 0), 0, 80, 0.5)])]))
    app.start()
    _dismiss_help(app)
    # From the balls' own 83.56 BPM: 38 presses of + (the = key, + itself,
    # which the US keymap types as Shift and =, and the keypad's +) reach 121,
    # one - comes back to 120: each a whole BPM.
    app.xdo("key", "--delay", 40,
            *(["equal"] * 10 + ["plus"] * 10 + ["KP_Add"] * 18 + ["minus"]))
    app.wait_frames(10)
    bpm = _bpm_of(app.save_with_key())
    ctx.check("tempo: + and - set 120 BPM from the start", bpm == 120, "bpm %s" % bpm)
    before = ctx.sound.underruns()
    played, _ = _record_onsets(ctx, app, 6.0, "tempo.raw")
    underruns = ctx.sound.underruns() - before
    app.terminate()
    # Judged as the rhythm is: from the first onset on, on the recording as it is.
    found = [t for t in audio.exact_onsets(played, 48000) if t >= 0.05]
    if not ctx.check("tempo: impacts heard at 120 BPM", len(found) >= 16,
                     "%d onsets" % len(found)):
        return
    ok, detail = audio.judge_rhythm(found, 0.25, underruns, audio.gaps_heard(played, 48000))
    print("      tempo keys: %s" % detail, flush=True)
    ctx.check("tempo: a 2-step ball strikes every 250 ms, within 0.1 ms but one interval per "
              "logged underrun, none shorter by 1 ms", ok, detail)


# --- a tempo change while a ball plays: no jump, no impact lost or doubled ----------


def tempo_change(ctx):
    """A 2-step ball at 100 BPM (every 300 ms) taken to 120 BPM (250 ms) by
    twenty presses of + while it plays. Before the presses every interval is
    300 ms, after them 250 ms, each within 0.1 ms; those in between lie from
    250 to 300 ms: an impact lost would leave a longer one, an impact doubled
    a shorter one. An interval holding a gap the sound server put in may be
    longer by the silence heard."""
    if ctx.sound is None:
        return
    app = ctx.app("tempo_change", sound=True)
    text = scene.write(scene.View(640, 360, 640.3, 360), [
        scene.Sphere(5, (0, 0), [scene.element_at((0, 0), 0, 80, 0.5)])])
    app.write_scene(_with_tempo(text, "<tempo>\n    <bpm>100</bpm>\n    <grid>0</grid>\n"
                                      "</tempo>\n"))
    app.start()
    _dismiss_help(app)
    path = os.path.join(app.dir, "change.raw")
    before = ctx.sound.underruns()
    recorder = ctx.sound.record(path)
    r0 = time.time()
    try:
        time.sleep(3.0)
        pressed = time.time() - r0
        app.xdo("key", "--delay", 20, *(["equal"] * 20))
        released = time.time() - r0
        app.wait_frames(5)
        bpm = _bpm_of(app.save_with_key())
        time.sleep(3.0)
    finally:
        recorder.terminate()
        recorder.wait(5)
    underruns = ctx.sound.underruns() - before
    app.terminate()
    ctx.check("tempo change: twenty presses of + take 100 to 120 BPM", bpm == 120, "bpm %s" % bpm)
    played = audio.read_raw_s16(path)
    found = [t for t in audio.exact_onsets(played, 48000) if t >= 0.05]
    gaps = audio.gaps_heard(played, 48000)
    early, late, between, wrong = 0, 0, 0, []
    for a, b in zip(found, found[1:]):
        span = b - a
        silence = sum(n for g, n in gaps if a < g < b)
        if b < pressed - 0.2:
            want = (0.3 - 0.0001, 0.3 + 0.0001)
            early += 1
        elif a > released + 0.6:
            want = (0.25 - 0.0001, 0.25 + 0.0001)
            late += 1
        else:
            want = (0.25 - 0.0001, 0.3 + 0.0001)
            between += 1
        if not (want[0] <= span <= want[1] + silence):
            wrong.append("%.2f s: %.3f ms" % (a, span * 1000))
    detail = "%d intervals before, %d between, %d after the presses (%.2f to %.2f s); %d " \
             "underruns logged; off: %s" % (early, between, late, pressed, released, underruns,
                                           ", ".join(wrong[:8]) or "-")
    print("      tempo change: %s" % detail, flush=True)
    ctx.check("tempo change: 300 ms before, 250 ms after, none lost or doubled between",
              early >= 5 and late >= 5 and not wrong, detail)


# --- the grid: two balls made at different moments strike together ----------------


def _to_window(view, world):
    return view.to_window(*world)


def _ball_out(app, view, angle_deg, distance):
    """Drags a new ball out of the sphere at the origin onto a track of `distance`."""
    pts = [scene.polar_point(angle_deg, r) for r in (200, 280, 330, 300 + distance + 5)]
    app.drag([_to_window(view, p) for p in pts])


def _ball_in(app, view, angle_deg, distance):
    """Drags the ball on the track at angle_deg into its sphere, which removes it."""
    pts = [scene.polar_point(angle_deg, r) for r in (300 + distance - 20, 250, 150, 100)]
    app.drag([_to_window(view, p) for p in pts])


def _click(samples, t, rate=48000):
    """The peak of the sound within 15 ms of t, and the time (s) from its
    first frame at half that level to its last."""
    lo, hi = max(0, int((t - 0.015) * rate)), int((t + 0.015) * rate)
    window = [abs(v) for v in samples[lo:hi]]
    peak = max(window, default=0.0)
    loud = [i for i, v in enumerate(window) if peak > 0 and v >= peak / 2]
    return peak, (loud[-1] - loud[0]) / float(rate) if loud else 0.0


def _render_onset(ctx, app, text, name):
    """The first onset frame of a scene rendered offline, or None."""
    scene_path = os.path.join(app.dir, name + ".dat")
    out = os.path.join(app.dir, name + ".wav")
    with open(scene_path, "w") as f:
        f.write(text)
    r = subprocess.run([app.exe, "--render", scene_path, "--seconds", "3", out], cwd=app.dir,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    if r.returncode != 0:
        ctx.check("tempo grid: %s renders" % name, False, r.stderr.decode()[-300:])
        return None
    samples, _ = audio.read_wav_any_mono(out)
    found = [i for i, v in enumerate(samples) if abs(v) > 1e-4]
    return found[0] if found else None


def _one_ball(text, keep):
    """The scene text with only the element number `keep` of its one sphere,
    at full slider speed (the pitch has no say in when an impact falls)."""
    head, _, rest = text.partition("    <element>")
    blocks = ("    <element>" + rest).split("    </element>\n")
    elements, tail = blocks[:-1], blocks[-1]
    chosen = elements[keep]
    start = chosen.index("<sliderPercent>") + len("<sliderPercent>")
    end = chosen.index("</sliderPercent>")
    chosen = chosen[:start] + "1" + chosen[end:]
    return head + chosen + "    </element>\n" + tail


def _write_click(path):
    """A click: one loud frame, then 50 ms of silence. A new ball's pitch is
    a random one, and even ten times slower a click rises at once, so that
    every impact of either ball stands apart."""
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(48000)
        w.writeframes(struct.pack("<h", 29000) + b"\0\0" * 2400)


def tempo_grid(ctx):
    if ctx.sound is None:
        return
    app = ctx.app("tempo_grid", sound=True)
    _write_click(os.path.join(app.data, "sfx", "5.wav"))
    view = scene.View(640, 360, 640.3, 360)
    app.write_scene(_with_tempo(scene.write(view, [scene.Sphere(5, (0, 0), [])]),
                                GRID_SCENE_TEMPO))
    app.start()
    _dismiss_help(app)
    path = os.path.join(app.dir, "grid.raw")
    recorder = ctx.sound.record(path)
    r0 = time.time()
    try:
        _ball_out(app, view, 0, 80)
        made_a = time.time() - r0
        time.sleep(2.37)
        _ball_out(app, view, 180, 80)
        made_b = time.time() - r0
        app.wait_frames(5)
        both = app.save_with_key()
        time.sleep(2.0)
        _ball_in(app, view, 0, 80)
        removed_a = time.time() - r0
        app.wait_frames(5)
        left = app.save_with_key()
        time.sleep(2.5)
    finally:
        recorder.terminate()
        recorder.wait(5)
    app.terminate()
    _, spheres = scene.parse(both)
    count = len(spheres[0].elements) if spheres else 0
    if not ctx.check("tempo grid: two balls made", count == 2, "%d balls" % count):
        return
    _, spheres = scene.parse(left)
    kept = [round(math.degrees(math.atan2(e.ball_end[1], e.ball_end[0])))
            for e in spheres[0].elements] if spheres else []
    ctx.check("tempo grid: the first ball dragged into the sphere is gone, the second kept",
              kept == [180] or kept == [-180], "balls left at %s degrees" % kept)
    played = audio.read_raw_s16(path)
    coarse = audio.onsets(played, 48000)
    print("      onsets at %s s; made %.2f and %.2f, removed %.2f" % (
        [round(t, 2) for t in coarse], made_a, made_b, removed_a), flush=True)
    # Ball A alone until B is made, B alone after A is gone; the recorder
    # starts a little after r0, which the margins cover.
    alone_a = [t for t in coarse if made_a + 0.5 <= t <= made_b - 0.1]
    alone_b = [t for t in coarse if t >= removed_a + 0.6]
    ctx.check("tempo grid: each ball heard alone", len(alone_a) >= 5 and len(alone_b) >= 5,
              "%d and %d onsets" % (len(alone_a), len(alone_b)))
    # While both play, each impact is one click of both balls: twice as loud
    # as A's alone, its loud frames within 1 ms. (A gap the server puts in
    # moves both balls alike, so this holds across underruns too.)
    together = [t for t in coarse if made_b + 0.3 <= t <= removed_a - 0.8]
    peak_a = statistics.median(_click(played, t)[0] for t in alone_a) if alone_a else 0
    clicks = [_click(played, t) for t in together]
    if ctx.check("tempo grid: both balls heard together", len(clicks) >= 3 and peak_a > 0,
                 "%d onsets" % len(clicks)):
        louder = statistics.median(p for p, _ in clicks) / peak_a
        spread = max(w for _, w in clicks) * 1000
        ctx.check("tempo grid: two balls made 2.4 s apart strike together (within 1 ms)",
                  louder >= 1.6 and spread <= 1.0,
                  "%.2f times as loud as one ball, loud frames within %.3f ms" % (louder, spread))
    # The same two balls rendered one at a time: on the same frames.
    a = _render_onset(ctx, app, _one_ball(both, 0), "ball-a")
    b = _render_onset(ctx, app, _one_ball(both, 1), "ball-b")
    if a is not None and b is not None:
        period = int(0.25 * 48000)
        off = (b - a + period // 2) % period - period // 2
        ctx.check("tempo grid: rendered, their impacts fall on the same frame",
                  abs(off) <= 1, "first onsets at frames %d and %d" % (a, b))


# --- tap tempo ------------------------------------------------------------------


def _tap(display, key, times):
    """Presses and releases a key at the given seconds from now, through XTest
    from this process: a program started per key, or xdotool's own delay,
    would add its start-up (some 10 ms) to every interval."""
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]
    # A hand keeps its time whatever the machine is doing: the sender runs
    # ahead of other work where it may (as root, in CI).
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(10))
        realtime = True
    except (AttributeError, PermissionError, OSError):
        realtime = False
    d = x11.XOpenDisplay(display.encode())
    if not d:
        raise RuntimeError("cannot open display " + display)
    try:
        code = x11.XKeysymToKeycode(d, x11.XStringToKeysym(key.encode()))
        start = time.perf_counter()
        for t in times:
            while time.perf_counter() < start + t - 0.002:
                time.sleep(0.001)
            while time.perf_counter() < start + t:
                pass
            xtst.XTestFakeKeyEvent(d, code, 1, 0)
            x11.XFlush(d)
            time.sleep(0.03)
            xtst.XTestFakeKeyEvent(d, code, 0, 0)
            x11.XFlush(d)
    finally:
        x11.XCloseDisplay(d)
        if realtime:
            os.sched_setscheduler(0, os.SCHED_OTHER, os.sched_param(0))


def tempo_tap(ctx):
    app = ctx.app("tempo_tap")
    app.write_scene(scene.write(scene.View(640, 360, 640.3, 360), []))
    app.start()
    _dismiss_help(app)
    _tap(app.xserver.display, "t", [0.0, 0.6, 1.2, 1.8])
    app.wait_frames(5)
    bpm = _bpm_of(app.save_with_key())
    app.terminate()
    ctx.check("tempo: four taps of T at 100 BPM set 100 +- 0.5 BPM",
              bpm is not None and _near(bpm, 100, 0.5), "bpm %s" % bpm)


ALL = [("tempo_keys", tempo_keys), ("tempo_change", tempo_change), ("tempo_grid", tempo_grid),
       ("tempo_tap", tempo_tap)]
