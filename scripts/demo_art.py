"""A tiny RGBA drawing kit for the demo skin: shapes given as signed distance
functions (so every edge is anti-aliased the same way), gradient paints, soft
shadows and a PNG writer. Pure standard library, deterministic output.

Coordinates are pixels with (0, 0) the top-left corner of the top-left
pixel; a pixel is sampled at its centre. Colours are 0..255 tuples (r, g, b)
or (r, g, b, a)."""
import math
import struct
import zlib


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c0, c1, t):
    """Colour between c0 and c1; alpha 255 where a colour has none."""
    a0 = c0[3] if len(c0) > 3 else 255
    a1 = c1[3] if len(c1) > 3 else 255
    return (lerp(c0[0], c1[0], t), lerp(c0[1], c1[1], t), lerp(c0[2], c1[2], t), lerp(a0, a1, t))


def _stop_colour(stops, t):
    t = clamp(t)
    if t <= stops[0][0]:
        return mix(stops[0][1], stops[0][1], 0)
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, 0 if t1 == t0 else (t - t0) / (t1 - t0))
    return mix(stops[-1][1], stops[-1][1], 0)


def grain(x, y, seed=0):
    """Deterministic noise in -1..1 per integer pixel."""
    h = (int(x) * 374761393 + int(y) * 668265263 + seed * 1442695041) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 32767.5 - 1.0


# Paints: callables (x, y) -> colour.

def linear(x0, y0, x1, y1, stops):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1.0
    return lambda x, y: _stop_colour(stops, ((x - x0) * dx + (y - y0) * dy) / length2)


def vertical(y0, y1, stops):
    return linear(0, y0, 0, y1, stops)


def radial(cx, cy, r, stops):
    return lambda x, y: _stop_colour(stops, math.hypot(x - cx, y - cy) / r)


def grained(paint, amount, seed=0):
    """A paint with a fine grain, as of metal or leather."""
    def p(x, y):
        c = paint(x, y) if callable(paint) else paint
        g = grain(x, y, seed) * amount
        return (c[0] + g, c[1] + g, c[2] + g) + ((c[3],) if len(c) > 3 else ())
    return p


# Shapes: objects with dist(x, y) (negative inside) and bbox (x0, y0, x1, y1).

class Shape:
    bbox = (0, 0, 0, 0)

    def dist(self, x, y):
        raise NotImplementedError

    def __or__(self, other):
        return Union(self, other)

    def __sub__(self, other):
        return Subtract(self, other)


class RoundRect(Shape):
    def __init__(self, x0, y0, x1, y1, r=0.0):
        self.cx, self.cy = (x0 + x1) / 2, (y0 + y1) / 2
        self.hx, self.hy = (x1 - x0) / 2, (y1 - y0) / 2
        self.r = min(r, self.hx, self.hy)
        self.bbox = (x0, y0, x1, y1)

    def dist(self, x, y):
        qx = abs(x - self.cx) - self.hx + self.r
        qy = abs(y - self.cy) - self.hy + self.r
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - self.r


class Circle(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r
        self.bbox = (cx - r, cy - r, cx + r, cy + r)

    def dist(self, x, y):
        return math.hypot(x - self.cx, y - self.cy) - self.r


class Ellipse(Shape):
    def __init__(self, cx, cy, rx, ry):
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, ry
        self.bbox = (cx - rx, cy - ry, cx + rx, cy + ry)

    def dist(self, x, y):
        u, v = (x - self.cx) / self.rx, (y - self.cy) / self.ry
        return (math.hypot(u, v) - 1.0) * min(self.rx, self.ry)


class Segment(Shape):
    """A stroke of the given width between two points, with round caps."""

    def __init__(self, x0, y0, x1, y1, width):
        self.x0, self.y0, self.x1, self.y1, self.w = x0, y0, x1, y1, width / 2
        self.bbox = (min(x0, x1) - self.w, min(y0, y1) - self.w, max(x0, x1) + self.w, max(y0, y1) + self.w)

    def dist(self, x, y):
        dx, dy = self.x1 - self.x0, self.y1 - self.y0
        t = clamp(((x - self.x0) * dx + (y - self.y0) * dy) / ((dx * dx + dy * dy) or 1.0))
        return math.hypot(x - self.x0 - t * dx, y - self.y0 - t * dy) - self.w


class Polygon(Shape):
    def __init__(self, points):
        self.points = list(points)
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        self.bbox = (min(xs), min(ys), max(xs), max(ys))

    def dist(self, x, y):
        pts = self.points
        best = float("inf")
        inside = False
        j = len(pts) - 1
        for i in range(len(pts)):
            (xi, yi), (xj, yj) = pts[i], pts[j]
            ex, ey = xj - xi, yj - yi
            t = clamp(((x - xi) * ex + (y - yi) * ey) / ((ex * ex + ey * ey) or 1.0))
            d = (x - xi - t * ex) ** 2 + (y - yi - t * ey) ** 2
            if d < best:
                best = d
            if (yi > y) != (yj > y) and x < xi + (y - yi) * ex / ey:
                inside = not inside
            j = i
        d = math.sqrt(best)
        return -d if inside else d


class Arc(Shape):
    """A ring sector of the given stroke width, angles in degrees measured
    clockwise from 3 o'clock (y grows downwards), with round caps."""

    def __init__(self, cx, cy, r, width, start, end):
        self.cx, self.cy, self.r, self.w = cx, cy, r, width / 2
        self.a0, self.a1 = math.radians(start), math.radians(end)
        self.bbox = (cx - r - self.w, cy - r - self.w, cx + r + self.w, cy + r + self.w)
        self.caps = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (self.a0, self.a1)]

    def dist(self, x, y):
        a = math.atan2(y - self.cy, x - self.cx)
        while a < self.a0:
            a += 2 * math.pi
        if a <= self.a1:
            return abs(math.hypot(x - self.cx, y - self.cy) - self.r) - self.w
        return min(math.hypot(x - px, y - py) for px, py in self.caps) - self.w


class Union(Shape):
    def __init__(self, *shapes):
        self.shapes = shapes
        self.bbox = (min(s.bbox[0] for s in shapes), min(s.bbox[1] for s in shapes),
                     max(s.bbox[2] for s in shapes), max(s.bbox[3] for s in shapes))

    def dist(self, x, y):
        return min(s.dist(x, y) for s in self.shapes)


class Subtract(Shape):
    def __init__(self, a, b):
        self.a, self.b, self.bbox = a, b, a.bbox

    def dist(self, x, y):
        return max(self.a.dist(x, y), -self.b.dist(x, y))


class Intersect(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b
        self.bbox = (max(a.bbox[0], b.bbox[0]), max(a.bbox[1], b.bbox[1]),
                     min(a.bbox[2], b.bbox[2]), min(a.bbox[3], b.bbox[3]))

    def dist(self, x, y):
        return max(self.a.dist(x, y), self.b.dist(x, y))


class Inset(Shape):
    """The shape grown (negative amount) or shrunk (positive amount)."""

    def __init__(self, shape, amount):
        self.shape, self.amount = shape, amount
        x0, y0, x1, y1 = shape.bbox
        grow = max(0.0, -amount)
        self.bbox = (x0 - grow, y0 - grow, x1 + grow, y1 + grow)

    def dist(self, x, y):
        return self.shape.dist(x, y) + self.amount


class Outline(Shape):
    """A band of the given width centred on the shape's edge."""

    def __init__(self, shape, width):
        self.shape, self.w = shape, width / 2
        x0, y0, x1, y1 = shape.bbox
        self.bbox = (x0 - self.w, y0 - self.w, x1 + self.w, y1 + self.w)

    def dist(self, x, y):
        return abs(self.shape.dist(x, y)) - self.w


class Moved(Shape):
    def __init__(self, shape, dx, dy):
        self.shape, self.dx, self.dy = shape, dx, dy
        x0, y0, x1, y1 = shape.bbox
        self.bbox = (x0 + dx, y0 + dy, x1 + dx, y1 + dy)

    def dist(self, x, y):
        return self.shape.dist(x - self.dx, y - self.dy)


class Canvas:
    """Premultiplied RGBA pixels as floats 0..1."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        a = (fill[3] if len(fill) > 3 else 255) / 255.0
        px = (fill[0] / 255.0 * a, fill[1] / 255.0 * a, fill[2] / 255.0 * a, a)
        self.px = list(px) * (width * height)

    def _bounds(self, bbox, pad):
        x0, y0, x1, y1 = bbox
        return (max(0, int(math.floor(x0 - pad))), max(0, int(math.floor(y0 - pad))),
                min(self.width, int(math.ceil(x1 + pad))), min(self.height, int(math.ceil(y1 + pad))))

    def _over(self, i, c, cover):
        sa = (c[3] if len(c) > 3 else 255) / 255.0 * cover
        if sa <= 0.0:
            return
        px = self.px
        keep = 1.0 - sa
        px[i] = clamp(c[0] / 255.0) * sa + px[i] * keep
        px[i + 1] = clamp(c[1] / 255.0) * sa + px[i + 1] * keep
        px[i + 2] = clamp(c[2] / 255.0) * sa + px[i + 2] * keep
        px[i + 3] = sa + px[i + 3] * keep

    def fill(self, shape, paint, opacity=1.0, soft=0.0):
        """Paints the shape; `soft` widens the edge into a feathered fade of
        that many pixels (shadows, glows)."""
        const = None if callable(paint) else paint
        width = 1.0 + 2.0 * soft
        x0, y0, x1, y1 = self._bounds(shape.bbox, soft + 1)
        dist = shape.dist
        for y in range(y0, y1):
            py = y + 0.5
            row = y * self.width
            for x in range(x0, x1):
                d = dist(x + 0.5, py)
                cover = clamp(0.5 - d / width) if soft == 0.0 else clamp(0.5 - d / width) ** 1.5
                if cover <= 0.0:
                    continue
                self._over((row + x) * 4, const if const is not None else paint(x + 0.5, py), cover * opacity)

    def shadow(self, shape, blur, dx=0, dy=0, colour=(0, 0, 0), opacity=0.6):
        self.fill(Moved(shape, dx, dy), colour, opacity, soft=blur)

    def get(self, x, y):
        """Straight (not premultiplied) colour of a pixel, 0..255."""
        i = (y * self.width + x) * 4
        a = self.px[i + 3]
        if a <= 0.0:
            return (0.0, 0.0, 0.0, 0.0)
        return (self.px[i] / a * 255, self.px[i + 1] / a * 255, self.px[i + 2] / a * 255, a * 255)

    def crop(self, x, y, w, h):
        out = Canvas(w, h)
        for row in range(h):
            src = ((y + row) * self.width + x) * 4
            out.px[row * w * 4:(row + 1) * w * 4] = self.px[src:src + w * 4]
        return out

    def paste(self, src, x, y, over=True):
        """Puts `src` at (x, y): composited over what is there, or replacing it."""
        for row in range(src.height):
            ty = y + row
            if not 0 <= ty < self.height:
                continue
            for col in range(src.width):
                tx = x + col
                if not 0 <= tx < self.width:
                    continue
                s = (row * src.width + col) * 4
                d = (ty * self.width + tx) * 4
                if over:
                    keep = 1.0 - src.px[s + 3]
                    for k in range(4):
                        self.px[d + k] = src.px[s + k] + self.px[d + k] * keep
                else:
                    self.px[d:d + 4] = src.px[s:s + 4]

    def rows(self):
        """Straight RGBA bytes, row by row."""
        out = []
        px = self.px
        for y in range(self.height):
            line = bytearray()
            for i in range(y * self.width * 4, (y + 1) * self.width * 4, 4):
                a = px[i + 3]
                if a <= 0.0:
                    line += b"\0\0\0\0"
                    continue
                line += bytes((int(clamp(px[i] / a) * 255 + 0.5), int(clamp(px[i + 1] / a) * 255 + 0.5),
                               int(clamp(px[i + 2] / a) * 255 + 0.5), int(clamp(a) * 255 + 0.5)))
            out.append(bytes(line))
        return out

    def png(self):
        return encode_png(self.width, self.height, self.rows())


def encode_png(width, height, rows):
    """8-bit RGBA PNG from rows of straight RGBA bytes."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def decode_png(data):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA or RGB PNG of any
    filter; enough to read back what encode_png and common tools write."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace:
        raise ValueError("unsupported PNG layout")
    bpp = 4 if colour_type == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        prev = line
        if bpp == 3:
            line = bytearray(b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3)))
        rows.append(bytes(line))
    return width, height, rows
