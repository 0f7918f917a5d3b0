"""Dropping files onto a window the way a file manager does, over the X drag
and drop protocol (XDND): this process becomes the drag source, offers the
files as text/uri-list, and answers the window's request for them."""

import ctypes
import time
import urllib.parse

CLIENT_MESSAGE, SELECTION_REQUEST = 33, 30
SELECTION_NOTIFY = 31


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", ctypes.c_ulong),
                ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class _Selection(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong),
                ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _ClientMessage),
                ("xselectionrequest", _SelectionRequest), ("xselection", _Selection),
                ("pad", ctypes.c_long * 24)]


def _x11():
    x = ctypes.CDLL("libX11.so.6")
    vp, ul = ctypes.c_void_p, ctypes.c_ulong
    x.XOpenDisplay.restype = vp
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ul
    x.XDefaultRootWindow.argtypes = [vp]
    x.XCreateSimpleWindow.restype = ul
    x.XCreateSimpleWindow.argtypes = [vp, ul, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                      ctypes.c_uint, ctypes.c_uint, ul, ul]
    x.XInternAtom.restype = ul
    x.XInternAtom.argtypes = [vp, ctypes.c_char_p, ctypes.c_int]
    x.XSetSelectionOwner.argtypes = [vp, ul, ul, ul]
    x.XSendEvent.argtypes = [vp, ul, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
    x.XChangeProperty.argtypes = [vp, ul, ul, ul, ctypes.c_int, ctypes.c_int, ctypes.c_char_p,
                                  ctypes.c_int]
    x.XPending.argtypes = [vp]
    x.XNextEvent.argtypes = [vp, ctypes.POINTER(_Event)]
    x.XFlush.argtypes = [vp]
    x.XDestroyWindow.argtypes = [vp, ul]
    x.XCloseDisplay.argtypes = [vp]
    return x


def drop_files(display, target, paths, x, y, timeout=15):
    """Drops the files (absolute paths) on the window target at root
    position (x, y). Returns what happened: 'finished' when the window took
    the drop and said so, otherwise a short reason."""
    x11 = _x11()
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        return "cannot open display " + display
    atom = lambda name: x11.XInternAtom(dpy, name.encode(), 0)  # noqa: E731
    names = ["XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished",
             "XdndSelection", "XdndActionCopy", "text/uri-list"]
    a = {n: atom(n) for n in names}
    source = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)
    x11.XSetSelectionOwner(dpy, a["XdndSelection"], source, 0)
    uris = "".join("file://" + urllib.parse.quote(p) + "\r\n" for p in paths).encode()

    def send(kind, data):
        ev = _Event()
        ev.xclient.type = CLIENT_MESSAGE
        ev.xclient.window = target
        ev.xclient.message_type = a[kind]
        ev.xclient.format = 32
        for i, v in enumerate(data):
            ev.xclient.data[i] = v
        x11.XSendEvent(dpy, target, 0, 0, ctypes.byref(ev))
        x11.XFlush(dpy)

    def answer(req):
        x11.XChangeProperty(dpy, req.requestor, req.property, req.target, 8, 0, uris, len(uris))
        ev = _Event()
        ev.xselection.type = SELECTION_NOTIFY
        ev.xselection.requestor = req.requestor
        ev.xselection.selection = req.selection
        ev.xselection.target = req.target
        ev.xselection.property = req.property
        ev.xselection.time = req.time
        x11.XSendEvent(dpy, req.requestor, 0, 0, ctypes.byref(ev))
        x11.XFlush(dpy)

    # Version 5, at most three types given in the message itself.
    send("XdndEnter", [source, 5 << 24, a["text/uri-list"], 0, 0])
    send("XdndPosition", [source, 0, (int(x) << 16) | int(y), 0, a["XdndActionCopy"]])
    outcome, dropped = "no answer from the window", False
    deadline = time.time() + timeout
    ev = _Event()
    while time.time() < deadline:
        if not x11.XPending(dpy):
            time.sleep(0.01)
            continue
        x11.XNextEvent(dpy, ctypes.byref(ev))
        if ev.type == CLIENT_MESSAGE and ev.xclient.message_type == a["XdndStatus"]:
            if not ev.xclient.data[1] & 1:
                outcome = "the window refused the drop"
                break
            if not dropped:
                send("XdndDrop", [source, 0, 0, 0, 0])
                dropped = True
                outcome = "dropped, but the files were never asked for"
        elif ev.type == SELECTION_REQUEST:
            answer(ev.xselectionrequest)
            outcome = "files handed over, but no finish"
        elif ev.type == CLIENT_MESSAGE and ev.xclient.message_type == a["XdndFinished"]:
            outcome = "finished"
            break
    x11.XDestroyWindow(dpy, source)
    x11.XCloseDisplay(dpy)
    return outcome
