"""The launcher's soft edges as a player's composited Linux desktop shows
them: Wine without its virtual desktop (GC_WINE_DESKTOP=x11), each window an
X window of its own under a window manager and a compositing manager
(scripts/with-compositor), over a desktop of stripes in two colours. The
launcher's picture has bands of known alpha; each band must show on the
display as that alpha's blend over the stripe behind it, as on Windows.
Without a compositing manager X has no alpha to blend with, and Wine shows
every pixel with some alpha opaque, in its premultiplied colour: the faint
bands come out near black.

    launcher_edges_composited.py GameClient.exe

Starts its own composited display (scripts/with-compositor) and runs there;
GC_WINE_RUN names the Wine runner as for launcher_on_screen.py."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "scripts"))
sys.path.insert(0, HERE)

from demo_art import encode_png  # noqa: E402
from launcher_on_screen import POINTER_REST, Screen, pointer_to, solid_png, wait_until, x_windows  # noqa: E402

CLIENT = None  # set from the command line
WINE_RUN = os.environ.get("GC_WINE_RUN") or os.path.join(ROOT, "scripts", "wine-run")
TITLE = "CompositedLauncher"

# The desktop: vertical stripes, so that neighbouring columns of one band
# blend over different colours. What lies behind a column is read from the
# screen's top row, which the launcher leaves free.
STRIPES = [(40, 90, 200)] * 4 + [(220, 200, 40)] * 4

WIDTH, HEIGHT = 360, 240
MARGIN = 20  # columns on the left and right with alpha 0
GLOW = (255, 210, 120)
BODY = (120, 30, 40)
# (first row, rows, colour, alpha): a glow above the body (the demo's emblem
# glows with alpha 0.05 to 0.18) and a shadow below it.
BANDS = ([(6 * i, 6, GLOW, a) for i, a in enumerate((13, 26, 46, 90, 160, 230))]
         + [(216 + 4 * i, 4, (0, 0, 0), a) for i, a in enumerate((200, 140, 90, 50, 25, 10))])
BODY_ROWS = (36, 216)
BUTTON = {"at": (300, 50), "size": (30, 24), "looks": ((240, 240, 240), (10, 200, 10), (10, 10, 200))}
PAGE_RECT = (40, 80, 320, 200)
SEE_THROUGH = (150, 60)  # the page dialog's key colour, over the body
# Blending is rounded once by the program (premultiplying) and once by X.
TOLERANCE = 3


def picture_rows():
    clear = b"\x00\x00\x00\x00"
    rows = []
    for y in range(HEIGHT):
        colour, alpha = BODY, 255
        for first, count, rgb, a in BANDS:
            if first <= y < first + count:
                colour, alpha = rgb, a
        inner = bytes(colour) + bytes([alpha])
        rows.append(clear * MARGIN + inner * (WIDTH - 2 * MARGIN) + clear * MARGIN)
    return rows


def write_package(folder):
    left, top, right, bottom = PAGE_RECT
    settings = (f"[global]\r\ntitle={TITLE}\r\nlinkCount=2\r\ngameheader=/never/\r\n"
                f"[link1]\r\ntype=3\r\nx={BUTTON['at'][0]}\r\ny={BUTTON['at'][1]}\r\n"
                f"[link2]\r\ntype=4\r\nurl=about:blank\r\nx={left}\r\ny={top}\r\n"
                f"width={right - left}\r\nheight={bottom - top}\r\n")
    with zipfile.ZipFile(os.path.join(folder, "config.zip"), "w", zipfile.ZIP_DEFLATED) as package:
        package.writestr("config/cg.txt", settings)
        package.writestr("config/main1.png", encode_png(WIDTH, HEIGHT, picture_rows()))
        for suffix, rgb in zip("ndo", BUTTON["looks"]):
            package.writestr(f"config/1_{suffix}.png", solid_png(BUTTON["size"], rgb))


def blend(colour, alpha, behind):
    return tuple(round((c * alpha + b * (255 - alpha)) / 255) for c, b in zip(colour, behind))


def close(seen, expected):
    return all(abs(s - e) <= TOLERANCE for s, e in zip(seen, expected))


class LauncherEdgesComposited(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="launcher-edges-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        write_package(self.folder)
        shutil.copy(CLIENT, os.path.join(self.folder, "GameClient.exe"))
        pointer_to(*POINTER_REST)
        process = subprocess.Popen([WINE_RUN, "GameClient.exe"], cwd=self.folder,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def stop():
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(30)
                except subprocess.TimeoutExpired:
                    process.kill()
            process.wait(30)
        self.addCleanup(stop)
        # The frame's first X window, made before it became layered, can
        # stay a moment longer, elsewhere and of the dialog's template size.
        def one_place():
            places = {(x, y, w, h) for _, x, y, w, h in x_windows(TITLE)}
            return len(x_windows(TITLE)) >= 2 and len(places) == 1 and places.pop()
        place = wait_until(one_place, 120)
        self.assertTrue(place, f"the launcher's frame and page dialog never showed in one place: {x_windows(TITLE)}")
        x, y, w, h = place
        self.assertEqual((w, h), (WIDTH, HEIGHT))
        self.origin = (x, y)
        body = self.point((WIDTH // 2, (BODY_ROWS[0] + BODY_ROWS[1]) // 2))
        self.assertTrue(wait_until(lambda: Screen().at(*body) == BODY, 30),
                        "the launcher's picture never appeared on the display")
        time.sleep(0.5)

    def point(self, offset):
        return self.origin[0] + offset[0], self.origin[1] + offset[1]

    def test_soft_edges_blend_over_the_desktop_behind_them(self):
        screen = Screen()

        def desktop_at(x):
            return screen.at(x, 0)
        self.assertEqual({desktop_at(x) for x in range(len(STRIPES))}, set(STRIPES), "the desktop is not the stripes")
        wrong = []
        # Eight neighbouring columns: both stripe colours, whatever the origin.
        columns = range(MARGIN + 80, MARGIN + 88)
        for first, count, colour, alpha in BANDS:
            for dx in columns:
                x, y = self.point((dx, first + count // 2))
                expected = blend(colour, alpha, desktop_at(x))
                seen = screen.at(x, y)
                if not close(seen, expected):
                    wrong.append(f"alpha {alpha} at ({x},{y}): {seen}, the blend is {expected}")
        # Where the picture is clear, the desktop itself.
        for dx in range(0, 8):
            x, y = self.point((dx, HEIGHT // 2))
            if screen.at(x, y) != desktop_at(x):
                wrong.append(f"alpha 0 at ({x},{y}): {screen.at(x, y)}, the desktop is {desktop_at(x)}")
        self.assertFalse(wrong, f"{len(wrong)} pixels are not their alpha's blend over the desktop, among them:\n"
                                + "\n".join(wrong[::8]))

    def test_the_page_dialog_shows_its_button_and_lets_the_body_show_through(self):
        centre = (BUTTON["at"][0] + BUTTON["size"][0] // 2, BUTTON["at"][1] + BUTTON["size"][1] // 2)
        expected = {self.point(centre): BUTTON["looks"][0], self.point(SEE_THROUGH): BODY}

        def seen():
            screen = Screen()
            return {p: screen.at(*p) for p in expected}
        # The lane's emulator on a loaded machine shows the page dialog late.
        last = wait_until(lambda: (lambda s: s if s == expected else None)(seen()), 60) or seen()
        self.assertEqual(last, expected, "the button's centre and a see-through point of the page dialog")


def on_composited_display():
    return bool(os.environ.get("DISPLAY")) and os.environ.get("GC_COMPOSITED_DISPLAY") == os.environ.get("DISPLAY")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: launcher_edges_composited.py GameClient.exe [unittest arguments]")
    if not on_composited_display():
        # Again, on a composited display of its own with the stripes as its
        # desktop, and Wine's windows on it without a virtual desktop.
        folder = tempfile.mkdtemp(prefix="launcher-edges-desktop-")
        try:
            stripes = os.path.join(folder, "stripes.png")
            with open(stripes, "wb") as f:
                f.write(encode_png(len(STRIPES), 1, [b"".join(bytes(c) + b"\xff" for c in STRIPES)]))
            env = dict(os.environ, GC_ROOT_PICTURE=stripes, GC_WINE_DESKTOP="x11")
            command = [os.path.join(ROOT, "scripts", "with-compositor"), sys.executable, os.path.abspath(__file__)]
            sys.exit(subprocess.run(command + sys.argv[1:], env=env).returncode)
        finally:
            shutil.rmtree(folder, True)
    CLIENT = os.path.abspath(sys.argv.pop(1))
    for tool in ("import", "xwininfo", "xdotool"):
        if shutil.which(tool) is None:
            sys.exit(f"launcher_edges_composited: {tool} is missing (scripts/setup installs it)")
    unittest.main(verbosity=2)
