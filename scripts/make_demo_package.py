#!/usr/bin/env python3
"""Makes the demo's config.zip: demo/cg.txt stored in GBK and the pictures
drawn here. Usage: make_demo_package.py OUT.zip"""
import math
import os
import struct
import sys
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def png(width, height, pixel):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def background(width=640, height=420, radius=28, soft=10):
    """A rounded panel with a soft alpha edge and a night-blue gradient."""
    def pixel(x, y):
        dx = max(radius - x, 0, x - (width - 1 - radius))
        dy = max(radius - y, 0, y - (height - 1 - radius))
        outside = math.hypot(dx, dy) - (radius - soft)
        alpha = 255 if outside <= 0 else max(0, int(255 * (1 - outside / soft)))
        t = y / height
        r, g, b = int(20 + 40 * t), int(30 + 50 * t), int(70 + 90 * t)
        return (r, g, b, alpha)
    return png(width, height, pixel)


def main():
    out = sys.argv[1]
    with open(os.path.join(ROOT, "demo", "cg.txt"), encoding="utf-8") as f:
        settings = f.read().replace("\n", "\r\n").encode("gbk")
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("config/cg.txt", settings)
        z.writestr("config/main1.png", background())


if __name__ == "__main__":
    main()
