"""Screenshots as plain RGB rows: reading xwd dumps, reading and writing PNG,
and the few region measures the checks compare against their expectations.

Pure Python on purpose: the suite must run on a fresh Debian with no extra
Python packages."""

import struct
import zlib


class Image:
    """RGB pixels, row after row: data[(y * width + x) * 3 + c]."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def grey(self, x, y):
        r, g, b = self.pixel(x, y)
        return (r + g + b) / 3.0

    def distance_to_grey(self, x, y, grey):
        """Largest channel difference from a neutral grey: catches a coloured
        drawing even where it is as bright as the background."""
        return max(abs(c - grey) for c in self.pixel(x, y))

    def crop(self, x, y, w, h):
        out = bytearray()
        for row in range(y, y + h):
            start = (row * self.width + x) * 3
            out += self.data[start:start + w * 3]
        return Image(w, h, out)

    def scaled(self, w, h):
        """Box-filtered copy, for comparing a picture against a stretched draw."""
        out = bytearray()
        for ty in range(h):
            y0 = ty * self.height // h
            y1 = max(y0 + 1, (ty + 1) * self.height // h)
            for tx in range(w):
                x0 = tx * self.width // w
                x1 = max(x0 + 1, (tx + 1) * self.width // w)
                acc = [0, 0, 0]
                # A sparse sample of the box is plenty for coarse comparisons.
                sy = max(1, (y1 - y0) // 4)
                sx = max(1, (x1 - x0) // 4)
                n = 0
                for yy in range(y0, y1, sy):
                    for xx in range(x0, x1, sx):
                        p = self.pixel(xx, yy)
                        acc[0] += p[0]
                        acc[1] += p[1]
                        acc[2] += p[2]
                        n += 1
                out += bytes(int(a / n + 0.5) for a in acc)
        return Image(w, h, out)


def read_xwd(blob):
    """A ZPixmap dump of a 24- or 32-bit TrueColor screen, as xwd writes it."""
    fields = struct.unpack(">25I", blob[:100])
    header_size, _version, fmt, depth, width, height = fields[:6]
    byte_order, bpp, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if fmt != 2 or bpp not in (24, 32) or depth < 24:
        raise ValueError("unsupported xwd dump (format %d, %d bpp)" % (fmt, bpp))
    offset = header_size + ncolors * 12
    step = bpp // 8
    order = "little" if byte_order == 0 else "big"
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    out = bytearray(width * height * 3)
    o = 0
    for y in range(height):
        row = blob[offset + y * bytes_per_line:offset + y * bytes_per_line + width * step]
        if step == 4 and order == "little" and shifts == [16, 8, 0]:
            # The usual case (BGRX in memory), done by slicing for speed.
            out[o:o + width * 3:3] = row[2::4]
            out[o + 1:o + width * 3:3] = row[1::4]
            out[o + 2:o + width * 3:3] = row[0::4]
        else:
            for x in range(width):
                v = int.from_bytes(row[x * step:(x + 1) * step], order)
                out[o + x * 3:o + x * 3 + 3] = bytes(((v & m) >> s) & 0xFF
                                                     for m, s in zip(masks, shifts))
        o += width * 3
    return Image(width, height, out)


def _png_chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, image):
    raw = bytearray()
    stride = image.width * 3
    for y in range(image.height):
        raw.append(0)
        raw += image.data[y * stride:(y + 1) * stride]
    png = b"\x89PNG\r\n\x1a\n"
    png += _png_chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0))
    png += _png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += _png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """8-bit grey, RGB or RGBA PNG (non-interlaced); alpha is composited over white."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG file" % path)
    pos, idat, width, height, ctype = 8, bytearray(), 0, 0, 0
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        payload = blob[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype, _c, _f, interlace = struct.unpack(">IIBBBBB", payload)
            if depth != 8 or interlace != 0 or ctype not in (0, 2, 6):
                raise ValueError("%s: unsupported PNG layout" % path)
        elif kind == b"IDAT":
            idat += payload
        pos += 12 + length
    channels = {0: 1, 2: 3, 6: 4}[ctype]
    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    prev = bytearray(stride)
    out = bytearray(width * height * 3)
    for y in range(height):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 0xFF
            elif ftype == 2:
                line[i] = (line[i] + b) & 0xFF
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif ftype == 4:
                line[i] = (line[i] + _paeth(a, b, c)) & 0xFF
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            if channels == 1:
                rgb = (px[0],) * 3
            elif channels == 3:
                rgb = tuple(px)
            else:
                al = px[3] / 255.0
                rgb = tuple(int(v * al + 255 * (1 - al) + 0.5) for v in px[:3])
            out[(y * width + x) * 3:(y * width + x) * 3 + 3] = bytes(rgb)
        prev = line
    return Image(width, height, out)


def region_mean(image, x, y, w, h):
    """Mean grey of a rectangle (clipped to the image)."""
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(image.width, x + w), min(image.height, y + h)
    total, n = 0.0, 0
    for yy in range(y0, y1):
        for xx in range(x0, x1):
            total += image.grey(xx, yy)
            n += 1
    return total / n if n else float("nan")


def mean_abs_diff(a, b):
    """Mean absolute channel difference of two images of the same size."""
    if (a.width, a.height) != (b.width, b.height):
        raise ValueError("images differ in size")
    return sum(abs(p - q) for p, q in zip(a.data, b.data)) / len(a.data)
