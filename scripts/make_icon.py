#!/usr/bin/env python3
"""Draws the program's icon (a golden crest with a sword on crimson) as a
Windows .ico with 16, 32 and 48 pixel images. Usage: make_icon.py OUT.ico"""
import math
import struct
import sys


def pixel(x, y, size):
    # Coordinates in the unit square, centre at 0.5.
    u, v = (x + 0.5) / size, (y + 0.5) / size
    dx, dy = u - 0.5, v - 0.5
    r = math.hypot(dx, dy)
    if r > 0.48:
        return (0, 0, 0, 0)
    edge = max(0.0, min(1.0, (0.48 - r) * size))  # soft rim
    # Crimson disc, lighter towards the top-left.
    shade = 0.75 + 0.35 * (0.5 - v)
    red, green, blue = 150 * shade, 20 * shade, 30 * shade
    if r > 0.40:  # golden ring
        red, green, blue = 230, 180 - 60 * (r - 0.40) / 0.08, 60
    # Sword: a vertical blade with a cross guard.
    if abs(dx) < 0.045 and -0.33 < dy < 0.22:
        red, green, blue = 235, 235, 245
    if abs(dy - 0.12) < 0.035 and abs(dx) < 0.17:
        red, green, blue = 240, 190, 70
    if abs(dx) < 0.04 and 0.15 < dy < 0.32:
        red, green, blue = 120, 70, 30
    return (int(red), int(green), int(blue), int(255 * edge))


def image(size):
    rows = []
    for y in reversed(range(size)):  # bottom-up
        row = b""
        for x in range(size):
            r, g, b, a = pixel(x, y, size)
            row += bytes((b, g, r, a))
        rows.append(row)
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    and_mask = b"\0" * (mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    return header + xor + and_mask


def main():
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
