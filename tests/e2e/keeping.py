"""Scenarios of keeping what is played and bringing new sounds: recording
with the R key (checked against the sound server's own recording), a
recording cut off by SIGKILL, offline rendering from the command line, and
sound files dropped onto the window."""

import glob
import os
import re
import subprocess
import time

import audio
import scene
import xdnd
import xenv

BLOCK = 512 / 48000.0  # one audio block of the device, s
RATE = 48000


def one_ball_scene(sample=5, slider=0.5, distance=80):
    view = scene.View(640, 360, 640.3, 360)
    return scene.write(view, [scene.Sphere(sample, (0, 0),
                                           [scene.element_at((0, 0), 0, distance, slider)])])


def wait_for_take(app, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = glob.glob(os.path.join(app.data, "recordings", "*.wav"))
        if found:
            return found
        time.sleep(0.05)
    raise xenv.E2EError("no recording file within %d s of the R key" % timeout)


def start_playing(ctx, name):
    app = ctx.app(name, sound=True)
    app.write_scene(one_ball_scene())
    os.makedirs(app.dir, exist_ok=True)
    app.start()
    app.click(640, 700)  # the help picture goes
    app.wait_frames(20)
    # The sound server may hold a new stream for up to two seconds: a take
    # started before then holds less sound than the wall clock says.
    time.sleep(2.0)
    return app


def dropout_times(raw, rate, min_ms=2.0):
    """Where audio.drop_dropouts cut runs of exact silence out of a recording,
    as times of the cleaned recording: the program was starved there and the
    sound server filled in, so the time around them is not the program's."""
    min_run, times, removed, n = int(rate * min_ms / 1000.0), [], 0, len(raw)
    i = next((k for k, v in enumerate(raw) if v != 0.0), n)
    while i < n:
        if raw[i] == 0.0:
            j = i
            while j < n and raw[j] == 0.0:
                j += 1
            if j - i >= min_run:
                times.append((i - removed) / float(rate))
                removed += j - i
            i = j
        else:
            i += 1
    return times


def match_onsets(take, server, dropouts):
    """Walks the take's onsets beside the server's from the best starting
    pair: each interval of the take must come out in the server's recording
    within one audio block, except where the server filled in for a starved
    program (a dropout inside the interval). Returns the pairs (take time,
    server time) matched within a block, the number excused by a dropout,
    and the server onsets passed over in between."""
    best = ([], 0, 0)
    for j0 in range(len(server)):
        pairs, excused, prev, used = [(take[0], server[j0])], 0, server[j0], j0
        for i in range(1, len(take)):
            want = prev + take[i] - take[i - 1]
            k = min(range(len(server)), key=lambda m: abs(server[m] - want))
            gap = any(prev < d < want + 0.1 for d in dropouts)
            if abs(server[k] - want) <= BLOCK:
                pairs.append((take[i], server[k]))
            elif gap and server[k] > prev and abs(server[k] - want) <= 0.1:
                excused += 1
            else:
                break
            prev, used = server[k], k
        else:
            passed = (used - j0 + 1) - (len(pairs) + excused)
            if len(pairs) > len(best[0]):
                best = (pairs, excused, passed)
    return best


def peak_after(samples, rate, t):
    return max(abs(v) for v in samples[int((t + 0.005) * rate):int((t + 0.06) * rate)])


def record(ctx):
    if ctx.sound is None:
        ctx.skip("recording", "no sound server")
        return
    rec_path = os.path.join(ctx.work, "record-server.raw")
    recorder = ctx.sound.record(rec_path)
    try:
        app = start_playing(ctx, "record")
        time.sleep(1.0)
        app.key("r")
        takes = wait_for_take(app)
        time.sleep(3.0)
        app.key("r")
        time.sleep(0.5)
        app.terminate()
    finally:
        recorder.terminate()
        recorder.wait(5)
    ctx.check("R writes one take to recordings/orbiloom-YYYYMMDD-HHMMSS.wav",
              len(takes) == 1 and re.fullmatch(r"orbiloom-\d{8}-\d{6}\.wav",
                                               os.path.basename(takes[0])) is not None,
              str([os.path.basename(t) for t in takes]))
    take, rate = audio.read_wav_any_mono(takes[0])
    seconds = len(take) / float(rate)
    ctx.check("the take is about 3 s at the device's 48 kHz", rate == RATE and
              2.5 <= seconds <= 4.0, "%d Hz, %.2f s" % (rate, seconds))
    raw = audio.read_raw_s16(rec_path)
    server = audio.drop_dropouts(raw, RATE)
    mine, heard = audio.onsets(take, rate), audio.onsets(server, RATE)
    if not ctx.check("impacts in the take", len(mine) >= 6, "%d onsets" % len(mine)):
        return
    pairs, excused, passed = match_onsets(mine, heard, dropout_times(raw, RATE))
    ctx.check("every onset of the take within one audio block of the sound server's",
              len(pairs) + excused == len(mine) and passed == 0 and len(pairs) >= len(mine) - 2,
              "%d of %d matched, %d beside a dropout of the server's, %d server onsets between"
              % (len(pairs), len(mine), excused, passed))
    if not pairs:
        return
    ratios = sorted(peak_after(take, rate, a) / max(peak_after(server, RATE, b), 1e-6)
                    for a, b in pairs[:-1] or pairs)
    median = ratios[len(ratios) // 2]
    ctx.check("the take is at the level heard", 0.9 <= median <= 1.1,
              "median level ratio %.3f" % median)


def killed_recording(ctx):
    if ctx.sound is None:
        ctx.skip("killed recording", "no sound server")
        return
    app = start_playing(ctx, "killed")
    app.key("r")
    takes = wait_for_take(app)
    started = time.time()
    time.sleep(3.0)
    killed = time.time()
    app.kill()
    opened = audio.sndfile_frames(takes[0])
    if not ctx.check("after SIGKILL the sound library opens the take", opened is not None):
        return
    frames, rate, channels = opened
    held = frames / float(rate)
    ctx.check("the take holds everything up to one second before the kill",
              held >= killed - started - 1.0 and channels == 2,
              "%.2f s held, %.2f s recorded before the kill" % (held, killed - started))


def render(ctx):
    app = ctx.app("render")  # only for its private copy of the binary and the data
    scene_path = os.path.join(app.dir, "song.dat")
    with open(scene_path, "w") as f:
        f.write(one_ball_scene(sample=2, slider=1.0, distance=120))

    def run(*args):
        return subprocess.run([app.exe] + list(args), cwd=app.dir, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=120)

    outs = [os.path.join(app.dir, n) for n in ("a.wav", "b.wav")]
    t0 = time.time()
    first = run("--render", scene_path, "--seconds", "5", outs[0])
    took = time.time() - t0
    second = run("--render", scene_path, "--seconds", "5", outs[1])
    ok = ctx.check("--render writes the file and ends with 0", first.returncode == 0 and
                   second.returncode == 0, first.stderr.decode()[-300:])
    if ok:
        with open(outs[0], "rb") as a, open(outs[1], "rb") as b:
            same = a.read() == b.read()
        ctx.check("two renders of one scene are the same bytes", same)
        samples, rate = audio.read_wav_any_mono(outs[0])
        ctx.check("5 s rendered faster than real time", len(samples) == 5 * rate and took < 5,
                  "%d frames in %.2f s" % (len(samples), took))
        found = audio.onsets(samples, rate)
        ctx.check("the rendered scene sounds", len(found) >= 5, "%d onsets" % len(found))
    bad = run("--render", scene_path, "--seconds")
    ctx.check("bad arguments: usage line and exit code 2",
              bad.returncode == 2 and b"usage: orbiloom" in bad.stderr
              and b"orbiloom --render SCENE" in bad.stderr,
              "status %d" % bad.returncode)
    missing = run("--render", os.path.join(app.dir, "none.dat"), "--seconds", "1", outs[0])
    ctx.check("a missing scene: a clear error and exit code 1",
              missing.returncode == 1 and b"no scene file" in missing.stderr,
              "status %d: %s" % (missing.returncode, missing.stderr.decode().strip()))


def make_sounds(folder):
    """A 24-bit WAV at 880 Hz, a FLAC at 660 Hz (each a quarter second, so
    impacts stand apart) and a file that is no sound."""
    os.makedirs(folder, exist_ok=True)
    bell, flute, junk = (os.path.join(folder, n) for n in ("bell.wav", "flute.flac", "junk.wav"))
    subprocess.run(["sox", "-n", "-r", "44100", "-b", "24", bell, "synth", "0.25", "sine", "880"],
                   check=True)
    subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", flute, "synth", "0.25", "sine", "660"],
                   check=True)
    with open(junk, "w") as f:
        f.write("not a sound at all\n")
    return bell, flute, junk


def heard_pitch(ctx, app, sample, rec_name):
    """Plays a scene of one ball on a sphere of the sample and returns the
    onsets and the median pitch the sound server heard."""
    app.write_scene(one_ball_scene(sample=sample, slider=1.0, distance=80))
    rec_path = os.path.join(app.dir, rec_name)
    recorder = ctx.sound.record(rec_path)
    try:
        app.start()
        app.click(640, 700)
        app.wait_frames(20)
        # Long enough that the impacts the sound server's slow stream start may
        # drop still leave four.
        time.sleep(4.0)
        app.terminate()
    finally:
        recorder.terminate()
        recorder.wait(5)
    # Silence between impacts is part of the sound here, not a dropout.
    played = audio.read_raw_s16(rec_path)
    found = audio.onsets(played, RATE)
    pitches = sorted(audio.peak_frequency(played, RATE, int((t + 0.01) * RATE))
                     for t in found[:-1])
    return found, (pitches[len(pitches) // 2] if pitches else 0.0)


def drop(ctx):
    if subprocess.run(["sh", "-c", "command -v sox"], stdout=subprocess.DEVNULL).returncode:
        ctx.skip("dropping files", "sox is not installed")
        return
    app = ctx.app("drop", sound=ctx.sound is not None)
    bell, flute, junk = make_sounds(os.path.join(app.dir, "desktop"))
    sfx = os.path.join(app.data, "sfx")
    before = sorted(os.listdir(sfx))
    app.start()
    app.click(640, 700)
    app.wait_frames(20)
    outcome = xdnd.drop_files(app.xserver.display, app.window, [junk, flute, bell], 640, 360)
    if not ctx.check("the window takes files dropped over XDND", outcome == "finished", outcome):
        return
    deadline = time.time() + 10
    while len(os.listdir(sfx)) < len(before) + 2 and time.time() < deadline:
        time.sleep(0.1)
    app.wait_frames(5)
    after = sorted(os.listdir(sfx))
    added = sorted(set(after) - set(before))
    ctx.check("the two sound files become 8.wav and 9.wav; the broken one adds nothing",
              added == ["8.wav", "9.wav"], "added %s" % added)
    frames = [audio.sndfile_frames(os.path.join(sfx, n)) for n in ("8.wav", "9.wav")]
    ctx.check("in name order: bell.wav (24-bit WAV) is 8, flute.flac is 9",
              frames == [(11025, 44100, 1), (11025, 44100, 1)], str(frames))
    app.terminate()
    if ctx.sound is None:
        ctx.skip("new samples heard from new spheres", "no sound server")
        return
    for sample, hz, rec in ((8, 880.0, "bell.raw"), (9, 660.0, "flute.raw")):
        found, pitch = heard_pitch(ctx, app, sample, rec)
        ctx.check("a sphere of sample %d plays the dropped sound (%d Hz)" % (sample, hz),
                  len(found) >= 4 and abs(pitch - hz) <= 0.02 * hz,
                  "%d onsets, %.1f Hz" % (len(found), pitch))


def long_sound(folder, name, minutes):
    """A 24-bit stereo WAV at 48 kHz of the given length (a steady tone)."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "24", path, "synth",
                    str(minutes * 60), "sine", "330", "vol", "0.3"], check=True)
    return path


def sample_folder_state(sfx):
    """The new numbered files and the hidden half-made ones."""
    names = os.listdir(sfx)
    return (sorted(n for n in names if n[0] != "." and n not in ORIGINAL_SAMPLES),
            sorted(n for n in names if n.startswith(".import-")))


ORIGINAL_SAMPLES = ["%d.wav" % i for i in range(8)]


def drop_large(ctx):
    if subprocess.run(["sh", "-c", "command -v sox"], stdout=subprocess.DEVNULL).returncode:
        ctx.skip("dropping long files", "sox is not installed")
        return
    app = ctx.app("drop_large")
    desktop = os.path.join(app.dir, "desktop")
    five = long_sound(desktop, "five minutes.wav", 5)
    nine = long_sound(desktop, "nine minutes.wav", 9.5)
    sfx = os.path.join(app.data, "sfx")
    app.start()
    app.click(640, 700)
    app.wait_frames(20)

    # Frames go on while the file is decoded and written: the window never freezes.
    outcome = xdnd.drop_files(app.xserver.display, app.window, [five], 640, 360)
    if not ctx.check("a 5-minute file is taken over XDND", outcome == "finished", outcome):
        return
    dropped = app.frames()
    deadline = time.time() + 60
    while not os.path.exists(os.path.join(sfx, "8.wav")) and time.time() < deadline:
        time.sleep(0.01)
    shown = app.frames() - dropped
    ctx.check("frames are shown while a 5-minute 24-bit file is added", shown >= 3,
              "%d frames between the drop and the new file" % shown)
    app.wait_frames(5)
    ctx.check("it becomes sample 8, whole",
              audio.sndfile_frames(os.path.join(sfx, "8.wav")) == (5 * 60 * 48000, 48000, 2),
              str(audio.sndfile_frames(os.path.join(sfx, "8.wav"))))
    app.terminate()

    # Ending during an import: at once, and nothing half-written.
    for how in ("SIGTERM", "window close"):
        before = sample_folder_state(sfx)
        app.start()
        app.wait_frames(5)
        outcome = xdnd.drop_files(app.xserver.display, app.window, [nine], 640, 360)
        deadline = time.time() + 60
        while not sample_folder_state(sfx)[1] and time.time() < deadline:
            time.sleep(0.005)
        writing = bool(sample_folder_state(sfx)[1])
        t0 = time.time()
        if how == "SIGTERM":
            code = app.terminate()
        else:
            code = app.close_window()
        took = time.time() - t0
        # How soon it ends is a speed figure for the benchmarks; it is shown here.
        ctx.check("%s while a file is written ends the program normally" % how,
                  outcome == "finished" and writing and code == 0,
                  "%s, writing %s, status %d, ended after %.2f s" % (outcome, writing, code, took))
        ctx.check("%s during an import leaves nothing half-written" % how,
                  sample_folder_state(sfx) == before, "%s, before %s"
                  % (sample_folder_state(sfx), before))


ALL = [("record", record), ("killed_recording", killed_recording), ("render", render),
       ("drop", drop), ("drop_large", drop_large)]
