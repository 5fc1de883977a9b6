"""The demo game's skin, drawn from the numbers in its cg.txt: the launcher
background (config/main1.png) and its button pictures, the game window's
style sheet (config/style.png: frame pieces and button strips) and its logo.
Theme: crimson lacquer and gold, the colours the client itself paints its
title band and chat window with.

Pictures the client copies without their alpha (frame pieces, buttons, logo)
are drawn opaque, over exactly the background they will sit on, so that
their anti-aliased edges blend into it."""
import math

from demo_art import (Arc, Canvas, Circle, Ellipse, Inset, Intersect, Moved, Outline, Polygon, RoundRect, Segment,
                      grained, linear, radial, vertical)

# The fixed colour of the client's title rectangle and chat window.
LACQUER = (82, 7, 11)
GOLD_LIGHT = (255, 232, 150)
GOLD = (230, 182, 84)
GOLD_DARK = (122, 78, 26)
IVORY = (255, 241, 206)

# A gold rod seen in section, from the outer side to the inner one: the
# profile of every frame edge.
ROD = [(40, 18, 6), (150, 104, 40), (246, 212, 128), (198, 148, 62), (106, 66, 24), (30, 6, 6)]


# ---------------------------------------------------------------- settings

def read_settings(text):
    """{section: {key: value}} with lower-case names, the later of two equal
    keys winning, values trimmed: how the client's INI reader sees it."""
    sections, current = {}, None
    for line in text.splitlines():
        line = line.strip()
        if not line or line[0] in ";#":
            continue
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1].strip().lower(), {})
        elif "=" in line and current is not None:
            key, value = line.split("=", 1)
            current[key.strip().lower()] = value.strip()
    return sections


def atoi(text):
    text = text.lstrip()
    sign, i = 1, 0
    if text[:1] in "+-" and text[:1]:
        sign, i = (-1 if text[0] == "-" else 1), 1
    digits = ""
    while i < len(text) and text[i].isdigit():
        digits += text[i]
        i += 1
    return sign * int(digits) if digits else 0


class Settings:
    def __init__(self, text):
        self.sections = read_settings(text)

    def get(self, section, key, default=""):
        return self.sections.get(section.lower(), {}).get(key.lower(), default)

    def get_int(self, section, key, default=0):
        value = self.sections.get(section.lower(), {}).get(key.lower())
        return default if value is None else atoi(value)

    def entries(self, prefix, count_key, keys):
        count = self.get_int("global", count_key)
        return [{k: self.get_int("%s%d" % (prefix, i), k) for k in keys} for i in range(1, count + 1)]

    def pics(self):
        return self.entries("gamePic", "picCount", ("x", "y", "width", "height", "interval", "count"))

    def buttons(self):
        buttons = self.entries("gamebutton", "gameButtonCount", ("x", "y", "type", "image"))
        for i, b in enumerate(buttons, 1):
            b["url"] = self.get("gamebutton%d" % i, "url")
            b["muteImage"] = self.get_int("gamebutton%d" % i, "muteImage", b["image"])
        return buttons

    def links(self):
        links = self.entries("link", "linkCount", ("x", "y", "width", "height", "type"))
        for i, link in enumerate(links, 1):
            link["url"] = self.get("link%d" % i, "url", "_blank")
        return links


# ---------------------------------------------------------------- the title band

def band_colour(y, height):
    """The game window's title band, row by row: a lacquer field with a sheen
    at the top and a gold rod along the bottom. The field is the client's own
    title colour, so the title rectangle it fills is invisible as a patch."""
    trim = height - 6
    if y == 0:
        return (34, 3, 5)
    if y == 1:
        return (150, 104, 44)
    if y < 5:
        return tuple(a + (b - a) * (y - 2) / 3 for a, b in zip((128, 26, 26), (86, 8, 12)))
    if y < trim:
        return LACQUER
    if y == trim:
        return (58, 4, 8)
    return ROD[min(y - trim, len(ROD) - 1)]


def band(width, height, top=0, rows=None):
    """A strip of the band `rows` high starting at band row `top`."""
    rows = height if rows is None else rows
    c = Canvas(width, rows)
    for y in range(rows):
        colour = band_colour(top + y, height)
        c.fill(RoundRect(0, y, width, y + 1), colour)
    return c


def rod_colour(depth):
    return ROD[min(max(depth, 0), len(ROD) - 1)]


def frame_piece(index, width, height, band_height):
    """Frame piece `index` (0 top-left, 1 top, 2 top-right, 3 left, 4 right,
    5 bottom-left, 6 bottom, 7 bottom-right) at the given size."""
    c = Canvas(width, height)
    rod = len(ROD)
    for y in range(height):
        for x in range(width):
            if index in (0, 1, 2):
                colour = band_colour(y, band_height)
                if index == 0 and x < rod:
                    colour = rod_colour(x)
                if index == 2 and x >= width - rod:
                    colour = rod_colour(width - 1 - x)
            elif index == 3:
                colour = rod_colour(x)
            elif index == 4:
                colour = rod_colour(width - 1 - x)
            elif index == 6:
                colour = rod_colour(height - 1 - y)
            elif index == 5:
                colour = rod_colour(min(x, height - 1 - y)) if x < rod else rod_colour(height - 1 - y)
            else:
                edge = width - 1 - x
                colour = rod_colour(min(edge, height - 1 - y)) if edge < rod else rod_colour(height - 1 - y)
            c.px[(y * width + x) * 4:(y * width + x) * 4 + 4] = [v / 255 for v in colour] + [1.0]
    if index in (0, 2) and height > 20:
        # A ruby stud set in the rod.
        cx = 3 if index == 0 else width - 3
        gem(c, cx, height / 2 - 2, 3.2)
    return c


def gem(c, cx, cy, r, colours=((255, 150, 140), (200, 20, 30), (80, 0, 8))):
    c.fill(Circle(cx, cy, r + 1.2), linear(cx - r, cy - r, cx + r, cy + r, [(0, GOLD_LIGHT), (1, GOLD_DARK)]))
    c.fill(Circle(cx, cy, r), radial(cx - r * 0.35, cy - r * 0.4, r * 1.6, [(0, colours[0]), (0.45, colours[1]),
                                                                          (1, colours[2])]))
    c.fill(Circle(cx - r * 0.35, cy - r * 0.4, r * 0.3), (255, 255, 255, 200))


# ---------------------------------------------------------------- icons

def icon(c, name, cx, cy, s, colour, dark):
    """Draws a glyph-free icon of size about s, with a dark drop shadow."""
    for dx, paint in ((1, dark), (0, colour)):
        for shape in icon_shapes(name, cx + dx, cy + dx, s):
            c.fill(shape, paint)


def icon_shapes(name, cx, cy, s):
    h = s / 2
    w = max(1.6, s / 6.5)
    if name == "close":
        return [Segment(cx - h * 0.8, cy - h * 0.8, cx + h * 0.8, cy + h * 0.8, w * 1.15),
                Segment(cx - h * 0.8, cy + h * 0.8, cx + h * 0.8, cy - h * 0.8, w * 1.15)]
    if name == "minimise":
        return [Segment(cx - h * 0.8, cy + h * 0.55, cx + h * 0.8, cy + h * 0.55, w * 1.3)]
    if name == "maximise":
        box = RoundRect(cx - h, cy - h * 0.8, cx + h, cy + h * 0.8, 1.2)
        return [Outline(Inset(box, w / 2), w), RoundRect(cx - h, cy - h * 0.8, cx + h, cy - h * 0.8 + w * 1.6, 1)]
    if name == "restore":
        front = RoundRect(cx - h, cy - h * 0.45, cx + h * 0.5, cy + h * 0.85, 1)
        back = RoundRect(cx - h * 0.5, cy - h * 0.95, cx + h, cy + h * 0.35, 1)
        return [Outline(Inset(back, w / 2), w * 0.9) - Inset(front, -w * 0.6), Outline(Inset(front, w / 2), w),
                RoundRect(front.bbox[0], front.bbox[1], front.bbox[2], front.bbox[1] + w * 1.5, 1)]
    if name == "fullscreen":
        k = h * 0.55
        shapes = []
        for sx in (-1, 1):
            for sy in (-1, 1):
                x, y = cx + sx * h, cy + sy * h * 0.85
                shapes += [Segment(x, y, x - sx * k, y, w), Segment(x, y, x, y - sy * k, w)]
        return shapes
    if name == "tray":
        tray = [Segment(cx - h, cy + h * 0.2, cx - h, cy + h * 0.85, w), Segment(cx - h, cy + h * 0.85, cx + h, cy + h * 0.85, w),
                Segment(cx + h, cy + h * 0.85, cx + h, cy + h * 0.2, w)]
        arrow = [Segment(cx, cy - h, cx, cy + h * 0.15, w),
                 Polygon([(cx - h * 0.55, cy - h * 0.15), (cx + h * 0.55, cy - h * 0.15), (cx, cy + h * 0.5)])]
        return tray + arrow
    if name == "reload":
        # A circle broken at the top right, its arrow head closing the gap.
        r = h * 0.74
        a1 = math.radians(250)
        px, py = cx + r * math.cos(a1), cy + r * math.sin(a1)
        tx, ty = -math.sin(a1), math.cos(a1)
        nx, ny = math.cos(a1), math.sin(a1)
        k = h * 0.5
        return [Arc(cx, cy, r, w, -40, 250),
                Polygon([(px + tx * k * 1.1, py + ty * k * 1.1), (px + nx * k * 0.95, py + ny * k * 0.95),
                         (px - nx * k * 0.95, py - ny * k * 0.95)])]
    if name == "clearcache":
        body = Polygon([(cx - h * 0.7, cy - h * 0.45), (cx + h * 0.7, cy - h * 0.45), (cx + h * 0.55, cy + h),
                        (cx - h * 0.55, cy + h)])
        slots = [Segment(cx + dx, cy - h * 0.15, cx + dx * 0.9, cy + h * 0.7, w * 0.55) for dx in (-h * 0.3, 0, h * 0.3)]
        return [Outline(Inset(body, w / 2), w * 0.9), Segment(cx - h, cy - h * 0.68, cx + h, cy - h * 0.68, w),
                Segment(cx - h * 0.25, cy - h * 0.92, cx + h * 0.25, cy - h * 0.92, w * 0.9)] + slots
    if name == "home":
        roof = Polygon([(cx, cy - h), (cx + h * 1.05, cy - h * 0.05), (cx - h * 1.05, cy - h * 0.05)])
        walls = RoundRect(cx - h * 0.7, cy - h * 0.2, cx + h * 0.7, cy + h * 0.9, 0.8)
        door = RoundRect(cx - h * 0.2, cy + h * 0.3, cx + h * 0.2, cy + h * 0.95, 0.5)
        return [roof, walls - door, RoundRect(cx + h * 0.38, cy - h * 0.85, cx + h * 0.6, cy - h * 0.35)]
    if name == "forum":
        bubble = RoundRect(cx - h, cy - h * 0.8, cx + h, cy + h * 0.45, h * 0.4)
        tail = Polygon([(cx - h * 0.45, cy + h * 0.3), (cx + h * 0.05, cy + h * 0.3), (cx - h * 0.6, cy + h * 0.95)])
        return [bubble | tail]
    if name == "gem":
        return [Polygon([(cx - h, cy - h * 0.3), (cx - h * 0.5, cy - h * 0.8), (cx + h * 0.5, cy - h * 0.8),
                         (cx + h, cy - h * 0.3), (cx, cy + h)])]
    if name in ("sound", "mute"):
        # A speaker, with waves coming out of it or struck through beside it.
        speaker = Polygon([(cx - h, cy - h * 0.32), (cx - h * 0.55, cy - h * 0.32), (cx - h * 0.05, cy - h * 0.85),
                           (cx - h * 0.05, cy + h * 0.85), (cx - h * 0.55, cy + h * 0.32), (cx - h, cy + h * 0.32)])
        if name == "sound":
            return [speaker, Arc(cx - h * 0.1, cy, h * 0.5, w * 0.8, -50, 50),
                    Arc(cx - h * 0.1, cy, h * 0.95, w * 0.8, -50, 50)]
        return [speaker, Segment(cx + h * 0.3, cy - h * 0.4, cx + h, cy + h * 0.4, w * 0.9),
                Segment(cx + h * 0.3, cy + h * 0.4, cx + h, cy - h * 0.4, w * 0.9)]
    if name == "screenshot":
        # A camera: its body with the lens cut out, and the viewfinder's hump.
        body = RoundRect(cx - h, cy - h * 0.5, cx + h, cy + h * 0.8, 1.2)
        hump = RoundRect(cx - h * 0.45, cy - h * 0.8, cx + h * 0.15, cy - h * 0.4, 0.6)
        lens = Circle(cx, cy + h * 0.15, h * 0.42)
        return [(body | hump) - lens, Circle(cx, cy + h * 0.15, h * 0.2)]
    raise ValueError(name)


def icon_detail(c, name, cx, cy, s, dark):
    """Inner strokes drawn over a filled icon (the gem's facets)."""
    h = s / 2
    if name == "gem":
        for seg in ((cx - h, cy - h * 0.3, cx + h, cy - h * 0.3), (cx - h * 0.25, cy - h * 0.3, cx, cy + h * 0.95),
                    (cx + h * 0.25, cy - h * 0.3, cx, cy + h * 0.95), (cx - h * 0.5, cy - h * 0.8, cx - h * 0.25, cy - h * 0.3),
                    (cx + h * 0.5, cy - h * 0.8, cx + h * 0.25, cy - h * 0.3)):
            c.fill(Segment(*seg, width=0.9), dark + (170,))
    if name == "forum":
        for i in (-1, 0, 1):
            c.fill(Circle(cx + i * h * 0.5, cy - h * 0.18, h * 0.14), dark + (230,))


# ---------------------------------------------------------------- buttons

BODIES = {
    # resting top/bottom, hover top/bottom, pressed top/bottom
    "crimson": [((170, 40, 36), (92, 12, 14)), ((222, 72, 52), (128, 22, 18)), ((66, 6, 8), (118, 22, 20))],
    "danger": [((170, 40, 36), (92, 12, 14)), ((246, 92, 52), (176, 26, 16)), ((90, 8, 6), (150, 28, 18))],
    "gold": [((255, 226, 138), (186, 128, 44)), ((255, 240, 176), (214, 156, 60)), ((150, 98, 30), (222, 170, 80))],
    "jade": [((44, 126, 150), (14, 52, 76)), ((70, 170, 196), (20, 74, 104)), ((10, 40, 60), (36, 104, 130))],
}

ICON_FOR_TYPE = {5: "close", 6: "maximise", 10: "restore", 7: "minimise", 11: "fullscreen", 8: "tray",
                 15: "reload", 16: "clearcache", 19: "sound", 20: "screenshot"}


def button_face(bg, body, state, radius, icon_name=None, danger=False):
    """One state picture of a button drawn over `bg` (a canvas of the button's
    size holding what lies beneath it). state: 0 resting, 1 pressed, 2 hover."""
    c = Canvas(bg.width, bg.height)
    c.paste(bg, 0, 0, over=False)
    w, h = bg.width, bg.height
    shape = RoundRect(1, 1, w - 1, h - 1.5, radius)
    top, bottom = BODIES["danger" if danger and state == 2 else body][(0, 2, 1)[state]]
    c.shadow(shape, 1.0, 0, 1, opacity=0.55)
    if state == 2:
        c.fill(Inset(shape, -1.2), (255, 214, 110, 110), soft=1.0)
    rim = linear(0, 1, 0, h, [(0, GOLD_LIGHT), (0.55, GOLD), (1, GOLD_DARK)])
    c.fill(shape, rim)
    inner = Inset(shape, 1.3)
    c.fill(inner, grained(vertical(2, h - 2, [(0, top), (1, bottom)]), 3.0, seed=w * 7 + h))
    if state != 1:
        gloss = RoundRect(2.5, 2.3, w - 2.5, h * 0.5, max(radius - 1.5, 1))
        c.fill(gloss, vertical(2, h * 0.5, [(0, (255, 255, 255, 80)), (1, (255, 255, 255, 10))]))
    else:
        c.fill(Outline(inner, 1.2), (0, 0, 0, 70))
    if icon_name:
        shift = 1 if state == 1 else 0
        light = (255, 250, 230) if state == 2 else IVORY
        dark = (40, 4, 4, 200) if body != "gold" else (255, 246, 210, 160)
        colour = light if body != "gold" else (92, 30, 10)
        s = min(w, h) * 0.56
        icon(c, icon_name, w / 2 + shift, h / 2 - 0.5 + shift, s, colour, dark)
    return c


def button_strip(bg, body, radius, interval, icon_name=None, danger=False):
    """Resting, pressed and hover pictures one below the other."""
    h = bg.height
    strip = Canvas(bg.width, 3 * h + 2 * interval)
    for state in range(3):
        strip.paste(button_face(bg, body, state, radius, icon_name, danger), 0, state * (h + interval), over=False)
    return strip


# ---------------------------------------------------------------- the game window

def game_style(settings):
    """config/style.png: every gamePic rectangle the frame and the buttons
    name, drawn for its use."""
    pics = settings.pics()
    buttons = settings.buttons()
    edges = [settings.get_int("global", "edgeImage%d" % i, 9) for i in range(1, 9)]
    band_height = pics[edges[1] - 1]["height"]
    width = max(p["x"] + p["width"] for p in pics)
    height = max(p["y"] + 3 * p["height"] + 2 * p["interval"] if p["count"] > 1 else p["y"] + p["height"] for p in pics)
    sheet = Canvas(width, height, (20, 2, 4, 255))
    for piece, number in enumerate(edges):
        p = pics[number - 1]
        sheet.paste(frame_piece(piece, p["width"], p["height"], band_height), p["x"], p["y"], over=False)
    drawn = set(edges)
    # Each button's strip, and the sound button's strip for the sound off.
    strips = [(b, b["image"], ICON_FOR_TYPE.get(b["type"])) for b in buttons]
    strips += [(b, b["muteImage"], "mute") for b in buttons if b["type"] == 19]
    for b, number, icon_name in strips:
        if number in drawn or not 1 <= number <= len(pics):
            continue
        drawn.add(number)
        p = pics[number - 1]
        bg = band(p["width"], band_height, top=b["y"], rows=p["height"])
        kind = b["type"]
        if icon_name:
            strip = button_strip(bg, "crimson", 4, p["interval"], icon_name, danger=kind == 5)
        elif kind == 1:
            strip = button_strip(bg, "gold", p["height"] / 2, p["interval"])
        elif kind in (13, 14):
            strip = button_strip(bg, "jade", p["height"] / 2, p["interval"])
        else:
            strip = button_strip(bg, "crimson", p["height"] / 2, p["interval"])
        sheet.paste(strip, p["x"], p["y"])
    return sheet


def logo(settings, size=24):
    """config/logo.png: a gold medallion with a ruby, over the band."""
    band_height = settings.pics()[settings.get_int("global", "edgeImage2", 9) - 1]["height"]
    c = band(size, band_height, top=settings.get_int("global", "logy"), rows=size)
    medallion(c, size / 2, size / 2, size / 2 - 0.5)
    return c


def medallion(c, cx, cy, r):
    c.shadow(Circle(cx, cy + r * 0.06, r), r * 0.08, opacity=0.6)
    c.fill(Circle(cx, cy, r), linear(cx - r, cy - r, cx + r, cy + r, [(0, GOLD_LIGHT), (0.5, GOLD), (1, GOLD_DARK)]))
    c.fill(Circle(cx, cy, r * 0.8), radial(cx, cy - r * 0.3, r * 1.2, [(0, (150, 28, 28)), (1, (46, 4, 8))]))
    star = []
    for k in range(16):
        a = math.pi * k / 8 - math.pi / 2
        rr = r * (0.72 if k % 2 == 0 else 0.3) * (1.0 if k % 4 == 0 else 0.78 if k % 2 == 0 else 1.0)
        star.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    c.fill(Polygon(star), linear(cx - r, cy - r, cx + r, cy + r, [(0, GOLD_LIGHT), (1, (186, 128, 44))]))
    gem(c, cx, cy, r * 0.22)


# ---------------------------------------------------------------- the launcher

LAUNCHER_SIZE = (720, 480)
PANEL = (16, 36, 704, 464)
CREST = (360, 64, 56)


def launcher_background(settings):
    """config/main1.png: a lacquered panel framed in gold with a crest on top,
    soft-edged and casting a shadow, with a recess for the launcher page."""
    w, h = LAUNCHER_SIZE
    c = Canvas(w, h)
    x0, y0, x1, y1 = PANEL
    cx, cy, cr = CREST
    outline = RoundRect(x0, y0, x1, y1, 22) | Circle(cx, cy, cr)
    # Shadow and glow fade to nothing inside the picture: nothing of them
    # meets its edge, where the desktop would show a straight cut.
    c.shadow(outline, 8, 0, 5, opacity=0.7)
    c.fill(Inset(outline, -1), (255, 220, 140, 90), soft=1.5)
    c.fill(outline, grained(linear(x0, y0, x1 * 0.6, y1, [(0, GOLD_LIGHT), (0.35, GOLD), (0.7, (170, 116, 40)),
                                                          (1, GOLD_DARK)]), 5, seed=3))
    c.fill(Inset(outline, 5), (46, 10, 6))
    body = Inset(outline, 7)
    c.fill(body, grained(vertical(y0, y1, [(0, (122, 22, 24)), (0.45, (78, 8, 12)), (1, (36, 4, 8))]), 4, seed=5))
    c.fill(body - Inset(body, 18), (0, 0, 0, 40), soft=8)
    c.fill(Intersect(Circle(cx, cy + 40, 230), body), radial(cx, cy + 40, 230, [(0, (255, 120, 60, 60)), (1, (255, 120, 60, 0))]))

    page = next((l for l in settings.links() if l["type"] == 4), None)
    if page:
        px0, py0 = page["x"], page["y"]
        px1, py1 = px0 + page["width"], py0 + page["height"]
        recess = RoundRect(px0 - 6, py0 - 6, px1 + 6, py1 + 6, 8)
        c.fill(Inset(recess, -2), linear(0, py0 - 8, 0, py1 + 8, [(0, GOLD_DARK), (0.5, GOLD), (1, GOLD_LIGHT)]))
        c.fill(recess, linear(0, py0 - 6, 0, py1 + 6, [(0, (20, 4, 4)), (1, (60, 14, 12))]))
        c.fill(RoundRect(px0, py0, px1, py1, 2), (16, 8, 10))
        c.fill(Outline(RoundRect(px0 - 0.5, py0 - 0.5, px1 + 0.5, py1 + 0.5, 2), 1), (0, 0, 0, 160))
        divider_y = py0 - 22
    else:
        divider_y = 110

    # Gold filigree either side of the crest, with diamond studs.
    for sx in (-1, 1):
        a, b = cx + sx * (cr + 18), cx + sx * 250
        c.fill(Segment(a, divider_y, b, divider_y, 2.2), GOLD)
        c.fill(Segment(a + sx * 8, divider_y + 5, b - sx * 30, divider_y + 5, 1.0), (200, 150, 70, 160))
        c.fill(Segment(a + sx * 8, divider_y - 5, b - sx * 30, divider_y - 5, 1.0), (200, 150, 70, 160))
        for x, r in ((b, 5.5), (a, 4)):
            c.fill(Polygon([(x, divider_y - r), (x + r, divider_y), (x, divider_y + r), (x - r, divider_y)]),
                   linear(x - r, divider_y - r, x + r, divider_y + r, [(0, GOLD_LIGHT), (1, GOLD_DARK)]))
    # Corner brackets on the body.
    for (bx, by, sx, sy) in ((x0 + 16, y0 + 16, 1, 1), (x1 - 16, y0 + 16, -1, 1), (x0 + 16, y1 - 16, 1, -1),
                             (x1 - 16, y1 - 16, -1, -1)):
        c.fill(Segment(bx, by, bx + sx * 30, by, 2), GOLD)
        c.fill(Segment(bx, by, bx, by + sy * 30, 2), GOLD)
        c.fill(Circle(bx, by, 3.5), linear(bx - 3, by - 3, bx + 3, by + 3, [(0, GOLD_LIGHT), (1, GOLD_DARK)]))

    # The crest: crossed swords behind a medallion.
    for sx in (-1, 1):
        sword(c, cx, cy, sx)
    medallion(c, cx, cy, cr - 12)
    return c


def sword(c, cx, cy, sx):
    """A sword crossing the crest diagonally, point up and outwards."""
    ang = math.radians(-90 + sx * 50)
    ux, uy = math.cos(ang), math.sin(ang)       # along the blade, towards the point
    vx, vy = -uy, ux                             # across the blade
    def at(t, s):
        return (cx + ux * t + vx * s, cy + uy * t + vy * s)
    blade = Polygon([at(-40, -4), at(70, -4), at(84, 0), at(70, 4), at(-40, 4)])
    c.shadow(blade, 3, 2, 3, opacity=0.5)
    c.fill(blade, linear(*at(0, -4), *at(0, 4), [(0, (250, 250, 255)), (0.5, (190, 196, 210)), (1, (110, 116, 130))]))
    c.fill(Segment(*at(-30, 0), *at(72, 0), width=0.8), (255, 255, 255, 120))
    guard = Segment(*at(-42, -13), *at(-42, 13), 5)
    c.fill(guard, linear(*at(-42, -13), *at(-42, 13), [(0, GOLD_LIGHT), (1, GOLD_DARK)]))
    c.fill(Segment(*at(-46, 0), *at(-66, 0), 5), (90, 40, 16))
    c.fill(Circle(*at(-70, 0), 4.5), linear(*at(-74, -4), *at(-66, 4), [(0, GOLD_LIGHT), (1, GOLD_DARK)]))


LAUNCHER_ICONS = {"home": "home", "forum": "forum", "pay": "gem"}


def launcher_button_kind(link):
    """(shape, icon) of a launcher button: minimise and close are small
    lacquer buttons, links round medallions with an icon read off their
    address."""
    if link["type"] == 2:
        return "small", "minimise"
    if link["type"] == 3:
        return "small", "close"
    for word, name in LAUNCHER_ICONS.items():
        if word in link["url"]:
            return "round", name
    return "round", "home"


def launcher_button(background, link, state):
    """The picture of a launcher button in one state (0 resting, 1 pressed,
    2 hover), over the part of the background it covers."""
    shape, name = launcher_button_kind(link)
    if shape == "small":
        bg = background.crop(link["x"], link["y"], 28, 26)
        return button_face(bg, "crimson", state, 5, name, danger=name == "close")
    size = 48
    c = Canvas(size, size)
    c.paste(background.crop(link["x"], link["y"], size, size), 0, 0, over=False)
    r = size / 2 - 3
    m = size / 2
    shift = 1 if state == 1 else 0
    c.shadow(Circle(m, m + 1, r), 2.5, opacity=0.7)
    if state == 2:
        c.fill(Circle(m, m, r + 2), (255, 210, 120, 130), soft=2)
    c.fill(Circle(m, m, r), linear(m - r, m - r, m + r, m + r, [(0, GOLD_LIGHT), (0.5, GOLD), (1, GOLD_DARK)]))
    inner = [((150, 30, 30), (50, 4, 8)), ((60, 6, 10), (120, 24, 24)), ((210, 64, 48), (80, 10, 12))][state]
    c.fill(Circle(m, m, r - 3.5), radial(m, m - r * 0.5, r * 1.5, [(0, inner[0]), (1, inner[1])]))
    c.fill(Outline(Circle(m, m, r - 3.5), 1), (60, 20, 4, 200))
    if state != 1:
        c.fill(Ellipse(m, m - r * 0.45, r * 0.62, r * 0.32), (255, 255, 255, 45))
    colour = (255, 250, 228) if state == 2 else IVORY
    icon(c, name, m + shift, m + shift, r * 1.0, colour, (40, 4, 4, 200))
    icon_detail(c, name, m + shift, m + shift, r * 1.0, (150, 40, 30))
    return c


# ---------------------------------------------------------------- all pictures

def package_pictures(settings):
    """{entry name: PNG bytes} for every picture the client reads."""
    pictures = {}
    background = launcher_background(settings)
    pictures["config/main1.png"] = background.png()
    pictures["config/style.png"] = game_style(settings).png()
    pictures["config/logo.png"] = logo(settings).png()
    for n, link in enumerate(settings.links(), 1):
        if link["type"] in (1, 2, 3):
            for state, suffix in enumerate("ndo"):
                pictures["config/%d_%s.png" % (n, suffix)] = launcher_button(background, link, state).png()
    return pictures
