"""The real program in a private X server and sound server, driven as a user
would drive it: synthetic pointer and key input through XTest (xdotool),
screenshots through xwd, frames counted by a preloaded swap counter.

Every wait is bounded; waits are counted in shown frames where the program
counts frames (easing, slides), so a slow, shared machine only makes the
suite slower, not flaky."""

import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time

import imaging

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
WIDTH, HEIGHT = 1280, 720


class E2EError(Exception):
    pass


def _which(tool):
    if shutil.which(tool) is None:
        raise E2EError("%s is not installed (scripts/setup.sh installs it)" % tool)


def _end(proc):
    """Asks a helper process to end, and kills it if it has not within 5 s."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def build_swapcount(out_dir):
    """The frame counter, compiled from its source next to this file."""
    _which("cc")
    so = os.path.join(out_dir, "swapcount.so")
    src = os.path.join(HERE, "swapcount.c")
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", so, src, "-ldl"], check=True)
    return so


class XServer:
    """A private Xvfb with a screen exactly the window's size."""

    def __init__(self, width=WIDTH, height=HEIGHT):
        _which("Xvfb")
        rfd, wfd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(wfd)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(rfd, 16)
            if not chunk:
                break
            number += chunk
        os.close(rfd)
        if not number.strip():
            self.stop()
            raise E2EError("Xvfb did not start")
        self.display = ":" + number.strip().decode()

    def stop(self):
        _end(self.proc)


class WindowManager:
    """A small window manager on an X server: it keeps the window's minimum
    size and gives a window that asks for fullscreen the whole screen, as a
    desktop would. Borderless, so client and frame have the same geometry."""

    def __init__(self, xserver):
        _which("evilwm")
        self.proc = subprocess.Popen(["evilwm", "--bw", "0", "--fn", "fixed"],
                                     env=dict(os.environ, DISPLAY=xserver.display),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        if self.proc.poll() is not None:
            raise E2EError("evilwm ended at start")

    def stop(self):
        _end(self.proc)


class SoundServer:
    """A private PulseAudio daemon whose only sink is a null sink; its monitor
    source is what the program played."""

    SINK = "e2e"

    def __init__(self, work):
        _which("pulseaudio")
        _which("parecord")
        self.home = tempfile.mkdtemp(prefix="pulse-", dir=work)
        os.chmod(self.home, 0o700)
        self.socket = os.path.join(self.home, "native")
        self.env = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=self.home,
                        XDG_CONFIG_HOME=self.home, PULSE_SERVER="unix:" + self.socket)
        self.env.pop("DISPLAY", None)
        self.log = open(os.path.join(self.home, "pulse.log"), "w")
        self.proc = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
             "--disable-shm", "--log-target=stderr", "--log-level=4",
             "--load=module-native-protocol-unix socket=" + self.socket + " auth-anonymous=1",
             "--load=module-null-sink sink_name=%s rate=48000" % self.SINK],
            env=self.env, stdout=self.log, stderr=self.log)
        deadline = time.time() + 15
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise E2EError("pulseaudio ended at start; see " + self.log.name)
            ok = subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL).returncode == 0
            if ok:
                return
            time.sleep(0.2)
        self.stop()
        raise E2EError("pulseaudio did not answer within 15 s")

    def client_env(self):
        return {"PULSE_SERVER": "unix:" + self.socket, "PULSE_SINK": self.SINK}

    def underruns(self):
        """Underruns the server has logged so far, for every stream."""
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return sum(1 for line in f if "Implicit underrun of" in line)

    def record(self, path):
        """Starts recording the null sink as mono 16-bit 48 kHz raw samples."""
        return subprocess.Popen(
            ["parecord", "-d", self.SINK + ".monitor", "--raw", "--format=s16le", "--rate=48000",
             "--channels=1", "--latency-msec=20", path], env=self.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        _end(self.proc)
        self.log.close()


class Servers:
    """What every run needs: the private X server, the frame counter built into
    the work folder and, when one starts, the sound server (else sound is None
    and sound_error says why). Used as `with Servers(work) as servers:`, which
    stops the servers however the block ends."""

    def __init__(self, work):
        self.work = work
        self.xserver = self.sound = self.swapcount = self.sound_error = None

    def __enter__(self):
        try:
            self.xserver = XServer()
            self.swapcount = build_swapcount(self.work)
            try:
                self.sound = SoundServer(self.work)
            except E2EError as e:
                self.sound_error = str(e)
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def stop(self):
        if self.sound:
            self.sound.stop()
            self.sound = None
        if self.xserver:
            self.xserver.stop()
            self.xserver = None


class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


def send_wm_close(display, window):
    """What a window manager's close button sends: WM_PROTOCOLS/WM_DELETE_WINDOW."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise E2EError("cannot open display " + display)
    ev = _XEvent()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.window = window
    ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    ev.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)


class App:
    """One run of the program from a private copy: the binary and the data
    folder side by side in a temporary folder, as the program finds its data
    beside its own real path."""

    def __init__(self, binary, workdir, xserver, swapcount, sound=None, extra_env=None):
        self.dir = workdir
        self.data = os.path.join(workdir, "data")
        self.scene = os.path.join(self.data, "orbiloom.dat")
        self.xserver = xserver
        self.swapcount = swapcount
        self.sound = sound
        self.extra_env = extra_env or {}
        self.exe = os.path.join(workdir, "orbiloom")
        if not os.path.exists(self.exe):
            os.makedirs(workdir, exist_ok=True)
            shutil.copy2(binary, self.exe)
            shutil.copytree(os.path.join(REPO, "data"), self.data)
            if os.path.exists(self.scene):
                os.remove(self.scene)
        self.proc = None
        self.window = None
        self.runs = 0
        self.args = []  # the program's command line
        # Run before the program, which it must exec in the same process (a
        # private mount namespace, say), so that the window's pid is the program's.
        self.prefix = []

    def write_scene(self, text):
        with open(self.scene, "w") as f:
            f.write(text)

    def read_scene_text(self):
        with open(self.scene) as f:
            return f.read()

    def start(self, timeout=60, frames=2):
        """Starts the program; waits up to timeout seconds for its window to
        show and to have shown this many frames."""
        self.runs += 1
        self.frame_file = os.path.join(self.dir, "frames-%d" % self.runs)
        # SDL's sound even where a JACK server runs: the suite listens through
        # its own sound server.
        # The frame counter goes first; what the caller preloads (a sanitizer
        # run's GL driver) follows it.
        preload = " ".join(p for p in (self.swapcount, os.environ.get("LD_PRELOAD")) if p)
        env = dict(os.environ, DISPLAY=self.xserver.display, LD_PRELOAD=preload,
                   SWAPCOUNT_FILE=self.frame_file, ORBILOOM_AUDIO="sdl")
        if self.sound:
            env.update(self.sound.client_env(), SDL_AUDIODRIVER="pulseaudio")
        else:
            env["SDL_AUDIODRIVER"] = "dummy"
        env.update(self.extra_env)
        self.log_path = os.path.join(self.dir, "run-%d.log" % self.runs)
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen(self.prefix + [self.exe] + self.args, cwd=self.dir, env=env,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        self.window = None
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise E2EError("the program ended at start (status %d); log: %s"
                               % (self.proc.returncode, self.log_path))
            ids = self.xdo_out("search", "--onlyvisible", "--pid", str(self.proc.pid))
            if ids and self.frames() >= frames:
                self.window = int(ids.split()[0])
                return
            time.sleep(0.1)
        raise E2EError("no window with frames within %d s" % timeout)

    # --- frames and time -------------------------------------------------------

    def frames(self):
        """(frames shown, seconds since the first one), or 0 before the first report."""
        try:
            with open(self.frame_file) as f:
                return int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            return 0

    def frame_rate(self):
        try:
            with open(self.frame_file) as f:
                n, t = f.read().split()
            return int(n) / float(t) if float(t) > 0 else 0.0
        except (OSError, ValueError):
            return 0.0

    def wait_frames(self, n, timeout=90):
        """Waits until n more frames have been shown (bounded by timeout seconds)."""
        goal = self.frames() + n
        deadline = time.time() + timeout
        while self.frames() < goal:
            if self.proc.poll() is not None:
                raise E2EError("the program ended while waiting for frames")
            if time.time() > deadline:
                raise E2EError("only %d of %d frames within %d s" % (self.frames(), goal, timeout))
            time.sleep(0.05)

    def settle(self, seconds, frames):
        """At least this much time and at least this many frames."""
        end = time.time() + seconds
        self.wait_frames(frames)
        if time.time() < end:
            time.sleep(end - time.time())

    # --- input -------------------------------------------------------------

    def xdo(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True,
                       env=dict(os.environ, DISPLAY=self.xserver.display))

    def xdo_out(self, *args):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL,
                           env=dict(os.environ, DISPLAY=self.xserver.display))
        return r.stdout.decode().strip()

    def move(self, x, y):
        self.xdo("mousemove", "--window", self.window, int(round(x)), int(round(y)))

    def press(self, x, y, button=1):
        self.move(x, y)
        self.xdo("mousedown", button)

    def release(self, button=1):
        self.xdo("mouseup", button)

    def drag(self, points, button=1, frames_per_step=1):
        """Press at the first point, move through the others (a frame apart so
        the program sees each), release at the last."""
        self.press(*points[0], button=button)
        self.wait_frames(1)
        for p in points[1:]:
            self.move(*p)
            self.wait_frames(frames_per_step)
        self.release(button)

    def click(self, x, y):
        self.press(x, y)
        self.wait_frames(1)
        self.release()

    def wheel(self, x, y, clicks):
        """Positive clicks roll the wheel up (zoom in), negative down."""
        self.move(x, y)
        button = 4 if clicks > 0 else 5
        self.xdo("click", "--repeat", abs(clicks), "--delay", 2, button)

    def key(self, name="space"):
        self.xdo("key", name)

    def title(self):
        return self.xdo_out("getwindowname", self.window)

    def save_with_key(self, key="space", timeout=10):
        """Presses a key and waits until the scene file (self.scene) has been
        written anew."""
        before = os.stat(self.scene).st_mtime_ns if os.path.exists(self.scene) else None
        self.key(key)
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(self.scene) and os.stat(self.scene).st_mtime_ns != before:
                time.sleep(0.1)
                return self.read_scene_text()
            time.sleep(0.05)
        raise E2EError("no scene file written within %d s of a key press" % timeout)

    # --- output --------------------------------------------------------------

    def geometry(self):
        """(x, y, width, height) of the window on the screen."""
        out = self.xdo_out("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return tuple(int(values.get(k, -1)) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def wait_size(self, width, height, timeout=20):
        """Waits until the window has this size and has shown frames at it."""
        deadline = time.time() + timeout
        while self.geometry()[2:] != (width, height):
            if time.time() > deadline:
                raise E2EError("window %s, not %dx%d, after %d s"
                               % (self.geometry(), width, height, timeout))
            time.sleep(0.05)
        self.wait_frames(5)

    def screenshot(self):
        r = subprocess.run(["xwd", "-silent", "-id", str(self.window)], stdout=subprocess.PIPE,
                           env=dict(os.environ, DISPLAY=self.xserver.display), check=True)
        return imaging.read_xwd(r.stdout)

    # --- ending ------------------------------------------------------------

    def close_window(self, timeout=20):
        send_wm_close(self.xserver.display, self.window)
        return self._wait_end(timeout)

    def terminate(self, timeout=20):
        self.proc.send_signal(signal.SIGTERM)
        return self._wait_end(timeout)

    def _wait_end(self, timeout):
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise E2EError("the program did not end within %d s" % timeout)
        self.log.close()
        return code

    def kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.proc:
            self.log.close()
