#!/usr/bin/env python3
"""The package preview_wine.sh draws on both platforms, and the comparison of
the two previews.

  preview_package.py CONFIG_DIR            writes cg.txt (UTF-8) and the pictures
  preview_package.py --compare DIR1 DIR2   the pictures of two previews: same
                                           names, sizes, and pixels outside text

Every frame piece, button state and picture has a colour of its own, the
launcher picture and the logo have partial alpha, and the settings make every
kind of outline: a launcher button beyond main1.png (red), overlapping game
buttons (red), hidden buttons (dashed yellow) and the page (dashed blue).
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from demo_art import decode_png, encode_png  # noqa: E402

PIECE_W = [10, 11, 12, 5, 6, 13, 14, 15]
PIECE_H = [30, 28, 31, 7, 8, 16, 9, 17]
TITLE = (300, 4, 700, 24)
ANCHOR_X = 900  # [gamebutton3], the user name's anchor
WORK_AREA = (1280, 1024)
RESTORED = (800, 600)


def write_png(path, width, height, pixel):
    rows = [b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height)]
    with open(path, "wb") as f:
        f.write(encode_png(width, height, rows))


def read_png(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        return decode_png(data)
    except ValueError as error:
        sys.exit(f"{path}: {error}")


def make_package(folder):
    def style(x, y):
        for i in range(8):
            if 20 * i <= x < 20 * i + PIECE_W[i] and y < PIECE_H[i]:
                return (30 * i, 200 - 20 * i, 60 + 15 * i, 255)
        for k, top in enumerate((40, 52, 64)):
            if top <= y < top + 10:
                if x < 20:
                    return (10 + 30 * k, 20, 30, 255)
                if 40 <= x < 60:
                    return (200, 100 + 30 * k, 50, 255)
        return (0, 0, 0, 0)
    write_png(folder + "/style.png", 200, 100, style)
    write_png(folder + "/main1.png", 200, 150, lambda x, y: (0x33, 0x66, 0x99, x * 255 // 199))
    write_png(folder + "/logo.png", 16, 16, lambda x, y: (250, 200 - 8 * y, 8 * x, (x + y) * 8))
    for n in (1, 3):
        for state in "ndo":
            write_png(f"{folder}/{n}_{state}.png", 20, 10,
                      lambda x, y: (0, 0, 0, 255) if x < 10 else (250, 240 - 40 * n, 230, 255))
    lines = [
        "[global]", "gameheader=/game/", "linkCount=3", "title=预览", "titleColor=65280",
        f"titlex={TITLE[0]}", f"titley={TITLE[1]}", f"titleWidth={TITLE[2] - TITLE[0]}",
        f"titleHeight={TITLE[3] - TITLE[1]}", "logx=10", "logy=2",
        f"minGameWidth={RESTORED[0]}", f"minGameHeight={RESTORED[1]}", "picCount=10", "gameButtonCount=5",
    ]
    lines += [f"edgeImage{i + 1}={i + 1}" for i in range(8)]
    lines += ["[link1]", "x=30", "y=40", "type=1",
              "[link2]", "x=10", "y=60", "width=100", "height=50", "type=4",
              "[link3]", "x=190", "y=40", "type=2"]
    for i in range(8):
        lines += [f"[gamePic{i + 1}]", f"x={20 * i}", "y=0", f"width={PIECE_W[i]}", f"height={PIECE_H[i]}"]
    lines += ["[gamePic9]", "x=0", "y=40", "width=20", "height=10", "interval=2",
              "[gamePic10]", "x=40", "y=40", "width=20", "height=10", "interval=2"]
    buttons = [(-100, 5, 3, 9), (-95, 8, 7, 10), (ANCHOR_X, 5, 13, 9), (-200, 5, 18, 9), (-300, 5, 6, 10)]
    for n, (x, y, kind, image) in enumerate(buttons, 1):
        lines += [f"[gamebutton{n}]", f"x={x}", f"y={y}", f"type={kind}", f"image={image}"]
    with open(folder + "/cg.txt", "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def text_boxes(name, width, height):
    """Where text is drawn in a picture: (left, top, right, bottom) each."""
    if name == "launcher.png":
        return []
    boxes = [TITLE, (ANCHOR_X - 100, TITLE[1], ANCHOR_X, TITLE[3])]
    maximised = name != "game-restored.png"
    # The page's label, centred in the page's area.
    top, bottom = PIECE_H[1], height if maximised else height - PIECE_H[6]
    middle = (top + bottom) // 2
    boxes.append((0, middle - 16, width, middle + 16))
    return boxes


def compare(first, second):
    import os
    names = sorted(n for n in os.listdir(first) if n.endswith(".png"))
    if names != sorted(n for n in os.listdir(second) if n.endswith(".png")) or not names:
        sys.exit(f"pictures differ: {names} and {sorted(os.listdir(second))}")
    failed = False
    for name in names:
        w1, h1, a = read_png(f"{first}/{name}")
        w2, h2, b = read_png(f"{second}/{name}")
        if (w1, h1) != (w2, h2):
            print(f"{name}: {w1} x {h1} and {w2} x {h2}")
            failed = True
            continue
        boxes = text_boxes(name, w1, h1)
        differing, compared = [], 0
        for y in range(h1):
            if a[y] == b[y]:
                compared += w1
                continue
            for x in range(w1):
                if any(l <= x < r and t <= y < bt for l, t, r, bt in boxes):
                    continue
                compared += 1
                if a[y][4 * x:4 * x + 4] != b[y][4 * x:4 * x + 4]:
                    differing.append((x, y, tuple(a[y][4 * x:4 * x + 4]), tuple(b[y][4 * x:4 * x + 4])))
        print(f"{name}: {w1} x {h1}, {compared} pixels outside text compared, {len(differing)} differ")
        for d in differing[:10]:
            print("  at (%d,%d): %s and %s" % d)
        failed |= bool(differing)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    if sys.argv[1] == "--compare":
        compare(sys.argv[2], sys.argv[3])
    else:
        make_package(sys.argv[1])
