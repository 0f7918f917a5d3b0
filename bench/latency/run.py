#!/usr/bin/env python3
"""Input-to-sound latency, measured from outside the program.

The program runs in a private X server (as the end-to-end suite runs it) with
clicks of its own as samples. A resident X client moves the pointer through
XTest between two sectors of the open sample selector, each move a preview; it
reads the monotonic clock around each move and its round trip to the server,
so the input's time is known to a fraction of a millisecond. The sound's
arrival is observed at the server:
  - PulseAudio (a private server with a null sink): the sink's monitor,
    recorded as it comes; a sample's arrival is the earliest line through the
    recording's chunks (the reader only ever comes late).
  - JACK (a private dummy server): a client listening to orbiloom:out_left,
    each sound at the period's start plus its frames into the period.
Per block size: min, median, p90 and max of the latency over the triggers,
and the underruns the sound server counted: PulseAudio's own log lines, JACK's
xruns, during the triggers and over 10 s of a scene with one ball.

    bench/latency/run.py BUILD [--triggers N] [--pulse 2048,512] [--jack 256]
                         [--server-ms MS]

--server-ms sets PulseAudio's buffer target (PULSE_LATENCY_MSEC) instead of
the program's own choice. Prints one table row per path and block size.
"""

import argparse
import ctypes
import math
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
import scene  # noqa: E402
import xenv  # noqa: E402

RATE = 48000
SAMPLES = 8
CENTRE = (500, 300)  # window px: empty canvas at the start view's middle level
SLIDE_FRAMES = 130   # the help picture's slide, as the end-to-end suite waits for it


class _XIEventMask(ctypes.Structure):
    _fields_ = [("deviceid", ctypes.c_int), ("mask_len", ctypes.c_int),
                ("mask", ctypes.POINTER(ctypes.c_ubyte))]


class _XGenericEventCookie(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("extension", ctypes.c_int),
                ("evtype", ctypes.c_int), ("cookie", ctypes.c_uint), ("data", ctypes.c_void_p)]


class _XIRawEventHead(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("extension", ctypes.c_int),
                ("evtype", ctypes.c_int), ("time", ctypes.c_ulong)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("cookie", _XGenericEventCookie),
                ("pad", ctypes.c_long * 24)]


GENERIC_EVENT, XI_RAW_MOTION, XI_RAW_BUTTON_PRESS, XI_ALL_MASTER_DEVICES = 35, 17, 15, 1


class XInput:
    """A resident X client that moves the pointer and presses its button
    through XTest. The input's time: the server's own stamp of it (its raw
    input event, whole milliseconds of the monotonic clock), narrowed by the
    monotonic clock read before the request and after the server's answer."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.xi = ctypes.CDLL("libXi.so.6")
        vp = ctypes.c_void_p
        self.x11.XOpenDisplay.restype = vp
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [vp, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [vp]
        self.x11.XPending.argtypes = [vp]
        self.x11.XNextEvent.argtypes = [vp, ctypes.POINTER(_XEvent)]
        self.x11.XGetEventData.argtypes = [vp, ctypes.POINTER(_XGenericEventCookie)]
        self.x11.XFreeEventData.argtypes = [vp, ctypes.POINTER(_XGenericEventCookie)]
        self.x11.XDefaultRootWindow.argtypes = [vp]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XQueryExtension.argtypes = [vp, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
        self.xi.XIQueryVersion.argtypes = [vp, ctypes.POINTER(ctypes.c_int),
                                           ctypes.POINTER(ctypes.c_int)]
        self.xi.XISelectEvents.argtypes = [vp, ctypes.c_ulong, ctypes.POINTER(_XIEventMask),
                                           ctypes.c_int]
        self.xtst.XTestFakeMotionEvent.argtypes = [vp, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [vp, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise xenv.E2EError("cannot open display " + display)
        op, ev, err = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        if not self.x11.XQueryExtension(self.dpy, b"XInputExtension", ctypes.byref(op),
                                        ctypes.byref(ev), ctypes.byref(err)):
            raise xenv.E2EError("the X server has no XInput")
        self.opcode = op.value
        major, minor = ctypes.c_int(2), ctypes.c_int(0)
        self.xi.XIQueryVersion(self.dpy, ctypes.byref(major), ctypes.byref(minor))
        bits = (ctypes.c_ubyte * 3)()
        for e in (XI_RAW_MOTION, XI_RAW_BUTTON_PRESS):
            bits[e >> 3] |= 1 << (e & 7)
        mask = _XIEventMask(XI_ALL_MASTER_DEVICES, 3, bits)
        self.xi.XISelectEvents(self.dpy, self.x11.XDefaultRootWindow(self.dpy),
                               ctypes.byref(mask), 1)
        self.x11.XSync(self.dpy, 0)
        self._server_times()

    def _server_times(self):
        """The server's stamps (ms) of the raw input events waiting."""
        out = []
        event = _XEvent()
        while self.x11.XPending(self.dpy):
            self.x11.XNextEvent(self.dpy, ctypes.byref(event))
            if event.type != GENERIC_EVENT or event.cookie.extension != self.opcode:
                continue
            if self.x11.XGetEventData(self.dpy, ctypes.byref(event.cookie)):
                head = ctypes.cast(event.cookie.data, ctypes.POINTER(_XIRawEventHead)).contents
                out.append(head.time)
                self.x11.XFreeEventData(self.dpy, ctypes.byref(event.cookie))
        return out

    def _timed(self, send):
        """Sends, waits for the server's answer; (the input's time, half the
        span it is known within), monotonic seconds."""
        before = time.monotonic()
        send()
        self.x11.XSync(self.dpy, 0)
        after = time.monotonic()
        lo, hi = before, after
        stamps = self._server_times()
        if stamps:
            # The stamp's millisecond, placed by the monotonic clock's upper bits.
            ms = stamps[-1] & 0xffffffff
            now_ms = int(after * 1000)
            base = now_ms - ((now_ms - ms) & 0xffffffff)
            lo, hi = max(lo, base / 1000.0), min(hi, (base + 1) / 1000.0)
            if lo > hi:  # the server's clock is not ours: keep the round trip
                lo, hi = before, after
        return (lo + hi) / 2, (hi - lo) / 2

    def move(self, x, y):
        return self._timed(lambda: self.xtst.XTestFakeMotionEvent(self.dpy, -1, int(x), int(y), 0))

    def button(self, down):
        return self._timed(lambda: self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1 if down else 0, 0))

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def write_click(path):
    """A 4 ms burst at 1 kHz, then 60 ms of silence: an onset no ear or detector mistakes."""
    frames = []
    for i in range(int(0.064 * RATE)):
        v = 0.9 * math.sin(2 * math.pi * 1000 * i / RATE) if i < 0.004 * RATE else 0.0
        frames.append(int(v * 32767).to_bytes(2, "little", signed=True))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(frames))


def onsets_in(samples, threshold=0.02, quiet=int(0.1 * RATE)):
    """Indices of samples above threshold after at least `quiet` below it."""
    out, still = [], quiet
    for i, v in enumerate(samples):
        if abs(v) < threshold:
            still += 1
            continue
        if still >= quiet:
            out.append(i)
        still = 0
    return out


class PulseListener:
    """Records the null sink's monitor as it comes; each chunk stamped on arrival."""

    def __init__(self, server):
        self.proc = subprocess.Popen(
            ["parecord", "-d", server.SINK + ".monitor", "--raw", "--format=float32le",
             "--rate=%d" % RATE, "--channels=1", "--latency-msec=1"],
            env=server.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.data = bytearray()
        self.stamps = []  # (monotonic seconds at arrival, samples received by then)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        fd = self.proc.stdout.fileno()
        while True:
            chunk = os.read(fd, 4096)
            now = time.monotonic()
            if not chunk:
                return
            self.data += chunk
            self.stamps.append((now, len(self.data) // 4))

    def onsets(self):
        import array
        samples = array.array("f")
        samples.frombytes(bytes(self.data[:len(self.data) // 4 * 4]))
        # The earliest line through the arrivals: sample n at t0 + n / RATE.
        t0 = min(t - n / RATE for t, n in self.stamps if n > 0)
        return [t0 + i / RATE for i in onsets_in(samples)]

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.thread.join(5)


class JackListener:
    def __init__(self, tool, env):
        self.proc = subprocess.Popen([tool, "orbiloom:out_left"], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        self.times, self.xruns = [], 0
        first = self.proc.stdout.readline()
        if not first.startswith("ready"):
            raise xenv.E2EError("the JACK listener did not start")
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("onset"):
                self.times.append(float(line.split()[1]))
            elif line.startswith("xrun"):
                self.xruns += 1

    def onsets(self):
        return list(self.times)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.thread.join(5)


def polar(p, degrees, radius):
    a = math.radians(degrees)
    return (p[0] + radius * math.cos(a), p[1] + radius * math.sin(a))


def trigger(app, xin, n):
    """Opens the selector and moves between two sectors n times; the inputs' times."""
    x0, y0, _, _ = app.geometry()
    app.click(640, 700)  # the help picture slides away
    app.wait_frames(SLIDE_FRAMES)
    xin.move(x0 + CENTRE[0], y0 + CENTRE[1])
    xin.button(True)
    app.settle(0.8, 2)  # the ring grows for half a second
    a = polar(CENTRE, 0.5 * 360 / SAMPLES, 80)
    b = polar(CENTRE, 1.5 * 360 / SAMPLES, 80)
    xin.move(x0 + a[0], y0 + a[1])
    time.sleep(0.4)
    times, windows = [], []
    for i in range(n):
        # Random pauses: the inputs fall anywhere in the frame and the block.
        time.sleep(random.uniform(0.25, 0.35))
        p = b if i % 2 == 0 else a
        t, w = xin.move(x0 + p[0], y0 + p[1])
        times.append(t)
        windows.append(w)
    time.sleep(0.4)
    xin.move(x0 + CENTRE[0], y0 + CENTRE[1])  # inside the inner radius: no sphere
    xin.button(False)
    return times, windows


def latencies(inputs, onsets):
    """Each input's first onset within 250 ms after it, ms; None where none came."""
    out = []
    for t in inputs:
        after = [o for o in onsets if t - 0.001 <= o <= t + 0.25]
        out.append((min(after) - t) * 1000 if after else None)
    return out


def summary(values):
    v = sorted(x for x in values if x is not None)
    if not v:
        return None
    p90 = v[min(len(v) - 1, int(math.ceil(0.9 * len(v))) - 1)]
    return v[0], statistics.median(v), p90, v[-1]


def prepare(app):
    for i in range(SAMPLES):
        write_click(os.path.join(app.data, "sfx", "%d.wav" % i))


def set_block(app, frames):
    with open(os.path.join(app.data, "sound.xml"), "w") as f:
        f.write("<sound>\n    <buffer>%d</buffer>\n</sound>\n" % frames)


def one_ball_scene():
    view = scene.View(640, 360, 640.3, 360)
    return scene.write(view, [scene.Sphere(0, (0, 0), [scene.element_at((0, 0), 0, 80, 0.5)])])


def block_logged(app):
    app.log.flush()
    with open(app.log_path, errors="replace") as f:
        for line in f:
            if "frames a" in line and "sound:" in line:
                return line.strip().split("sound: ", 1)[1]
    return "?"


def measure_pulse(build, work, servers, frames, n, server_ms):
    env = {"PULSE_LATENCY_MSEC": str(server_ms)} if server_ms else {}
    app = xenv.App(os.path.join(build, "orbiloom"), os.path.join(work, "pulse-%d" % frames),
                   servers.xserver, servers.swapcount, servers.sound, extra_env=env)
    prepare(app)
    set_block(app, frames)
    sound = servers.sound
    under0 = sound.underruns()
    listener = PulseListener(sound)
    xin = XInput(servers.xserver.display)
    try:
        app.start()
        device = block_logged(app)
        times, windows = trigger(app, xin, n)
        time.sleep(0.3)
    finally:
        xin.close()
        listener.stop()
        app.terminate()
    under1 = sound.underruns()
    lat = latencies(times, listener.onsets())
    # One ball over 10 s, on a fresh start.
    app.write_scene(one_ball_scene())
    app.start()
    app.settle(2, 60)
    u0 = sound.underruns()
    time.sleep(10)
    ball = sound.underruns() - u0
    app.terminate()
    return lat, windows, under1 - under0, ball, device


def start_jack(name, period):
    proc = subprocess.Popen(["jackd", "-n", name, "-S", "-d", "dummy", "-r", str(RATE),
                             "-p", str(period)], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    env = dict(os.environ, JACK_DEFAULT_SERVER=name)
    deadline = time.time() + 15
    while time.time() < deadline:
        if subprocess.run(["jack_lsp"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return proc, env
        time.sleep(0.2)
    proc.terminate()
    raise xenv.E2EError("jackd did not start")


def measure_jack(build, work, servers, tool, period, n):
    name = "latency-%d-%d" % (os.getpid(), period)
    jackd, env = start_jack(name, period)
    try:
        app = xenv.App(os.path.join(build, "orbiloom"), os.path.join(work, "jack-%d" % period),
                       servers.xserver, servers.swapcount, None,
                       extra_env={"ORBILOOM_AUDIO": "jack", "JACK_DEFAULT_SERVER": name})
        prepare(app)
        xin = XInput(servers.xserver.display)
        try:
            app.start()
            device = block_logged(app)
            listener = JackListener(tool, env)
            try:
                x0 = listener.xruns
                times, windows = trigger(app, xin, n)
                time.sleep(0.3)
                xr = listener.xruns - x0
            finally:
                listener.stop()
        finally:
            xin.close()
            app.terminate()
        lat = latencies(times, listener.onsets())
        app.write_scene(one_ball_scene())
        app.start()
        app.settle(2, 60)
        listener = JackListener(tool, env)
        time.sleep(10)
        listener.stop()
        app.terminate()
        return lat, windows, xr, listener.xruns, device
    finally:
        jackd.terminate()
        jackd.wait(10)


def row(path, frames, result):
    lat, windows, under, ball, device = result
    window = statistics.median(windows)
    s = summary(lat)
    missed = sum(1 for x in lat if x is None)
    figures = ("%5.1f %5.1f %5.1f %5.1f" % s) if s else "  no sound"
    print("%-6s %5d | %s | triggers %d missed %d | underruns: triggers %d, one ball 10 s %d"
          " | input known to %.2f ms (median) | %s" % (path, frames, figures, len(lat), missed, under, ball,
                                               window * 1000, device), flush=True)
    print("        each: " + " ".join("%.1f" % x if x is not None else "-" for x in lat),
          flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build")
    ap.add_argument("--triggers", type=int, default=32)
    ap.add_argument("--pulse", default="2048,1024,512,256")
    ap.add_argument("--jack", default="256")
    ap.add_argument("--server-ms", type=int, default=0)
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="orbiloom-latency-")
    try:
        with xenv.Servers(work) as servers:
            print("path   block |   min   med   p90   max (ms) | ...", flush=True)
            for frames in [int(x) for x in args.jack.split(",") if x]:
                tool = os.path.join(work, "jack_onsets")
                subprocess.run(["cc", "-O2", "-o", tool, os.path.join(HERE, "jack_onsets.c"),
                                "-ljack"], check=True)
                row("jack", frames, measure_jack(build, work, servers, tool, frames,
                                                 args.triggers))
            if servers.sound is None and args.pulse:
                print("no PulseAudio: " + str(servers.sound_error))
                return
            for frames in [int(x) for x in args.pulse.split(",") if x]:
                row("pulse", frames, measure_pulse(build, work, servers, frames, args.triggers,
                                                   args.server_ms))
    finally:
        if os.environ.get("KEEP_WORK"):
            print("work kept in " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
