"""Finding the impacts in a recording: onsets, and the pitch of what sounds
after each one, in pure Python."""

import array
import cmath
import math
import wave


def read_raw_s16(path):
    """Mono signed 16-bit little-endian samples as floats in [-1, 1)."""
    data = array.array("h")
    with open(path, "rb") as f:
        blob = f.read()
    data.frombytes(blob[:len(blob) // 2 * 2])
    return [v / 32768.0 for v in data]


def read_wav_mono(path):
    """A 16-bit PCM WAV file, channels averaged, and its sample rate."""
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise ValueError("%s: only 16-bit PCM is read here" % path)
        ch, rate = w.getnchannels(), w.getframerate()
        data = array.array("h")
        data.frombytes(w.readframes(w.getnframes()))
    if ch == 1:
        return [v / 32768.0 for v in data], rate
    return [sum(data[i:i + ch]) / (ch * 32768.0) for i in range(0, len(data), ch)], rate


def envelope(samples, hop):
    """Peak magnitude per block of hop samples."""
    return [max((abs(v) for v in samples[i:i + hop]), default=0.0)
            for i in range(0, len(samples), hop)]


def onsets(samples, rate, hop_ms=2.5, lookback_ms=20, min_gap_ms=120, rise=1.3, floor=0.01,
           across_silence=False):
    """Times (s) where the level jumps above everything in the lookback window.

    A restarted sample cuts its own decaying tail, so the jump can be modest
    (a few dB); the lookback skips the few blocks right before the jump so a
    short ramp-down of the old voice does not hide it. With across_silence,
    blocks of exact digital silence do not count as the lookback: sound that
    resumes after a gap is compared with the sound before it."""
    hop = max(1, int(rate * hop_ms / 1000.0))
    env = envelope(samples, hop)
    back = max(2, int(lookback_ms / hop_ms))
    gap = int(min_gap_ms / hop_ms)
    found, last = [], -gap
    heard = list(range(back))
    for i in range(back, len(env)):
        if across_silence:
            if env[i] == 0.0:
                continue
            before = max((env[j] for j in heard[-back:-1]), default=0.0)
            heard.append(i)
        else:
            before = max(env[i - back:i - 1])
        if env[i] > floor and env[i] > rise * max(before, floor / rise) and i - last >= gap:
            found.append(i * hop / rate)
            last = i
    return found


def _fft(x):
    n = len(x)
    if n == 1:
        return list(x)
    even, odd = _fft(x[0::2]), _fft(x[1::2])
    out = [0j] * n
    for k in range(n // 2):
        t = cmath.exp(-2j * math.pi * k / n) * odd[k]
        out[k] = even[k] + t
        out[k + n // 2] = even[k] - t
    return out


def peak_frequency(samples, rate, start, size=4096, fmin=40.0):
    """Strongest spectral peak (Hz) of a Hann-windowed block, interpolated
    between bins; start is in samples."""
    block = samples[start:start + size]
    if len(block) < size:
        block = block + [0.0] * (size - len(block))
    windowed = [v * (0.5 - 0.5 * math.cos(2 * math.pi * i / (size - 1)))
                for i, v in enumerate(block)]
    mags = [abs(c) for c in _fft(windowed)[:size // 2]]
    lo = max(1, int(fmin * size / rate))
    k = max(range(lo, len(mags) - 1), key=lambda i: mags[i])
    a, b, c = (math.log(max(m, 1e-12)) for m in mags[k - 1:k + 2])
    shift = 0.5 * (a - c) / (a - 2 * b + c) if (a - 2 * b + c) != 0 else 0.0
    return (k + shift) * rate / size


def drop_dropouts(samples, rate, min_ms=2.0):
    """The samples without runs of exact digital silence of at least min_ms.

    A sound server fills the time a starved client does not deliver with
    exact zeros; a sounding sample never holds exact zero for milliseconds,
    so such runs are the machine's delays, not the program's rhythm. The
    silence before the first sound stays, so times still count from the
    start of the recording."""
    min_run = int(rate * min_ms / 1000.0)
    n = len(samples)
    i = next((k for k, v in enumerate(samples) if v != 0.0), n)
    out = list(samples[:i])
    while i < n:
        if samples[i] == 0.0:
            j = i
            while j < n and samples[j] == 0.0:
                j += 1
            if j - i < min_run:
                out.extend(samples[i:j])
            i = j
        else:
            out.append(samples[i])
            i += 1
    return out


def read_wav_any_mono(path):
    """A WAV file of 16-bit PCM or 32-bit float samples, channels averaged,
    and its sample rate. Only the chunks' own lengths are trusted, so a file
    whose header was last brought up to date a moment ago reads as that."""
    import struct
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError("%s: not a RIFF/WAVE file" % path)
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(blob):
        kind, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        body = blob[pos + 8:pos + 8 + size]
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif kind == b"data":
            data = body
            break
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise ValueError("%s: no fmt or data chunk" % path)
    tag, ch, rate, _, _, bits = fmt
    if tag == 0xFFFE:  # extensible: the sub-format decides
        tag = 3 if bits == 32 else 1
    if tag == 3 and bits == 32:
        values = array.array("f")
        values.frombytes(data[:len(data) // 4 * 4])
    elif tag == 1 and bits == 16:
        values = array.array("h")
        values.frombytes(data[:len(data) // 2 * 2])
        values = [v / 32768.0 for v in values]
    else:
        raise ValueError("%s: format %d with %d bits is not read here" % (path, tag, bits))
    n = len(values) // ch
    return [sum(values[i * ch:(i + 1) * ch]) / ch for i in range(n)], rate


def sndfile_frames(path):
    """(frames, rate, channels) as the sound library itself opens the file, or
    None when it cannot open it."""
    import ctypes

    class Info(ctypes.Structure):
        _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int),
                    ("channels", ctypes.c_int), ("format", ctypes.c_int),
                    ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]

    lib = ctypes.CDLL("libsndfile.so.1")
    lib.sf_open.restype = ctypes.c_void_p
    lib.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(Info)]
    lib.sf_close.argtypes = [ctypes.c_void_p]
    info = Info()
    handle = lib.sf_open(path.encode(), 0x10, ctypes.byref(info))  # SFM_READ
    if not handle:
        return None
    lib.sf_close(handle)
    return info.frames, info.samplerate, info.channels


def _match(template, samples, start):
    """Normalised correlation of template with samples from start on."""
    seg = samples[start:start + len(template)]
    if start < 0 or len(seg) < len(template):
        return -1.0
    dot = sum(a * b for a, b in zip(template, seg))
    energy = math.sqrt(sum(b * b for b in seg)) or 1e-12
    return dot / energy


def refine_onsets(samples, rate, coarse, reference=1, span_ms=12.0, search_ms=4.0):
    """Onset times (s) to the sample. Every impact plays the same sound and cuts
    its forerunner at the same point, so the waveform around each onset is the
    same; each coarse onset moves to where the waveform best matches the one
    around the reference onset (coarse steps of 4 samples, then each sample).
    Times stay relative to the reference: intervals come out exact."""
    n, pre = int(rate * span_ms / 1000.0), int(rate * 0.002)
    r0 = int(coarse[reference] * rate) - pre
    template = samples[r0:r0 + n]
    reach = int(rate * search_ms / 1000.0)
    out = []
    for c in coarse:
        c0 = int(c * rate) - pre
        lag = max(range(-reach, reach + 1, 4), key=lambda k: _match(template, samples, c0 + k))
        lag = max(range(lag - 4, lag + 5), key=lambda k: _match(template, samples, c0 + k))
        out.append((c0 + lag + pre) / float(rate))
    return out


def gaps_heard(samples, rate, min_ms=1.0):
    """Runs of exact digital silence of at least min_ms that cut into sound:
    what the sound server puts in while a stream gives it nothing (an
    underrun). Silence after a sound that faded out, or before the first,
    is not one. Returns (start s, length s) pairs."""
    least, before = max(1, int(rate * min_ms / 1000.0)), int(rate * 0.005)
    out, run = [], 0
    for i, v in enumerate(samples):
        if v == 0.0:
            run += 1
            continue
        start = i - run
        if run >= least and max((abs(x) for x in samples[max(0, start - before):start]),
                                default=0.0) > 0.001:
            out.append((start / float(rate), run / float(rate)))
        run = 0
    return out


def exact_onsets(samples, rate, min_gap_ms=40.0):
    """Every impact in an unedited recording, to the sample: onsets at least
    min_gap_ms apart (a second voice of one impact 129 ms after the first is
    seen), refined on the waveform of the first. Where the server put silence
    into a stream, the sound that resumes after it is the same sound going on:
    the level is compared across the silence, so only a new impact there
    counts. An onset too near the end to be matched whole (the recording
    stopped in its attack) is left out."""
    last = (len(samples) - int(rate * 0.020)) / float(rate)
    coarse = [t for t in onsets(samples, rate, min_gap_ms=min_gap_ms, across_silence=True)
              if t < last]
    if len(coarse) < 2:
        return coarse
    # A coarse onset may come up to a few blocks after the attack begins,
    # and a sample's attack may look much alike a few ms on: the search
    # reaches far enough to find the attack itself.
    return refine_onsets(samples, rate, coarse, reference=0, search_ms=8.0)


def judge_rhythm(times, period, underruns, gaps, exact=0.0001, short=0.001, reach=0.010):
    """The intervals between onsets against the period (s): none may be
    shorter by more than `short` (no duplicate, no bend), and any off by more
    than `exact` must be explained by a gap heard inside it: longer than its
    whole periods by no more than the silence heard, at most one such
    interval per underrun the server logged.

    The server's recording lacks the first milliseconds of a stream that
    resumes after a gap (a few to some tens of ms, for the yardstick as for
    the program): an impact that began there is heard from the middle of its
    attack at the gap's end, and its place cannot be read. Onsets within
    `reach` of a gap's end are left out; the interval holding the gap then
    spans one more period for each. Returns (ok, detail)."""
    ends = [g + n for g, n in gaps]
    cut = [t for t in times if any(abs(t - e) <= reach for e in ends)]
    kept = [t for t in times if t not in cut]
    spans = list(zip(kept, kept[1:]))
    shorter = [(a, b) for a, b in spans if b - a < period - short]
    off = [(a, b) for a, b in spans if abs(b - a - period) > exact]
    worst = max((abs(b - a - period) for a, b in spans if (a, b) not in off), default=0.0)
    unexplained, longer = [], []
    for a, b in off:
        silence = sum(n for g, n in gaps if a < g < b)
        periods = 1 + sum(1 for t in cut if a < t < b)
        extra = b - a - periods * period
        if not (silence > 0 and -short <= extra <= silence + exact):
            unexplained.append((a, b))
        longer.append("%.2f (silence %.2f%s)" % (extra * 1000, silence * 1000,
                                                ", %d periods" % periods if periods > 1 else ""))
    detail = ("%d intervals, %d off by more than %.1f ms (%d underruns logged), %d short, "
              "%d not explained by a gap heard; the others within %.3f ms; %d onsets at a "
              "gap's end left out; off ones longer by: %s ms"
              % (len(spans), len(off), exact * 1000, underruns, len(shorter), len(unexplained),
                 worst * 1000, len(cut), ", ".join(longer[:10]) or "-"))
    ok = spans and not shorter and not unexplained and len(off) <= underruns
    return bool(ok), detail
