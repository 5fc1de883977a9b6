"""The launcher as a player sees it on an X display under Wine: what is on
the screen is read from the display's root window (ImageMagick's `import`),
and the pointer is moved and pressed through the display (`xdotool`), so
that the X server, not Wine, decides which window a pixel or a click
belongs to.

    launcher_on_screen.py GameClient.exe

Runs inside the project's Wine environment (scripts/wine-run, the prefix of
scripts/wine-prefix with its virtual desktop) on the display in DISPLAY;
scripts/test runs it through ctest on its private Xvfb. With GC_DPI the
display has that many dots per inch (a prefix of its own), and every place
of the package is expected at that scale, by the client's rounding rule."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "scripts"))

from demo_art import encode_png  # noqa: E402

CLIENT = None  # set from the command line
# The Wine that runs the build under test: the host's (scripts/wine-run) or
# the 32-bit lane's (scripts/wine32), as ctest hands it over.
WINE_RUN = os.environ.get("GC_WINE_RUN") or os.path.join(ROOT, "scripts", "wine-run")
TITLE = "OnScreenLauncher"
# The caption of the close button's question: the program's file name.
QUESTION_TITLE = "GameClient"
DPI = int(os.environ.get("GC_DPI") or 96)


def px(units):
    """A place of the package in the display's pixels: to the nearest pixel, halves upward."""
    return (units * DPI + 48) // 96

PICTURE_SIZE = (480, 320)
PICTURE = (0x20, 0x50, 0x90)
# Each button: its [linkN] type, place, size and its resting, pressed and hover colours.
BUTTONS = [
    {"type": 1, "at": (40, 40), "size": (40, 30), "looks": ((200, 60, 40), (10, 200, 10), (10, 10, 200))},
    {"type": 2, "at": (380, 20), "size": (30, 24), "looks": ((230, 200, 40), (10, 200, 10), (10, 10, 200))},
    {"type": 3, "at": (420, 20), "size": (30, 24), "looks": ((240, 240, 240), (10, 200, 10), (10, 10, 200))},
]
PAGE_RECT = (40, 100, 440, 280)
# Points of the launcher where the page dialog is see-through (its key colour,
# black) and the frame's picture shows: one outside every control, one on
# the web page, which stays hidden while no document has loaded.
SEE_THROUGH = [(240, 80), (240, 200)]
# Where the pointer rests while the screen is read: no window of ours is there.
POINTER_REST = (5, 1015)


def solid_png(size, rgb):
    width, height = size
    row = bytes(rgb) + b"\xff"
    return encode_png(width, height, [row * width] * height)


def write_package(folder):
    links = []
    for n, button in enumerate(BUTTONS, 1):
        links.append(f"[link{n}]\r\ntype={button['type']}\r\nurl=\r\nx={button['at'][0]}\r\ny={button['at'][1]}\r\n")
    left, top, right, bottom = PAGE_RECT
    links.append(f"[link{len(BUTTONS) + 1}]\r\ntype=4\r\nurl=about:blank\r\nx={left}\r\ny={top}\r\n"
                 f"width={right - left}\r\nheight={bottom - top}\r\n")
    settings = (f"[global]\r\ntitle={TITLE}\r\nlinkCount={len(links)}\r\ngameheader=/never/\r\ncloseMsg=Leave?\r\n"
                + "".join(links))
    with zipfile.ZipFile(os.path.join(folder, "config.zip"), "w", zipfile.ZIP_DEFLATED) as package:
        package.writestr("config/cg.txt", settings)
        package.writestr("config/main1.png", solid_png(PICTURE_SIZE, PICTURE))
        for n, button in enumerate(BUTTONS, 1):
            for suffix, rgb in zip("ndo", button["looks"]):
                package.writestr(f"config/{n}_{suffix}.png", solid_png(button["size"], rgb))


def run(*args):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout


class Screen:
    """One reading of the whole display, from its root window."""

    def __init__(self):
        geometry = run("xwininfo", "-root")
        self.width = int(re.search(r"Width: (\d+)", geometry).group(1))
        self.height = int(re.search(r"Height: (\d+)", geometry).group(1))
        self.pixels = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], check=True,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])


def window_tree():
    """xwininfo's list of every X window, topmost first. A window destroyed
    while the tree is walked fails the walk; it is walked again."""
    for _ in range(20):
        listing = subprocess.run(["xwininfo", "-root", "-tree"], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True)
        if listing.returncode == 0:
            return listing.stdout.splitlines()
        time.sleep(0.1)
    raise RuntimeError("xwininfo could not walk the window tree")


def x_windows(title):
    """(x, y, width, height) on the root window of every X window Wine made
    for a window with this title, topmost first, with the X ids."""
    found = []
    for line in window_tree():
        m = re.search(r'^\s*(0x[0-9a-f]+) "([^"]*)": .*?(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)', line)
        if m and m.group(2) == title:
            found.append((m.group(1), int(m.group(5)), int(m.group(6)), int(m.group(3)), int(m.group(4))))
    return found


def pointer_to(x, y):
    run("xdotool", "mousemove", str(x), str(y))


def click_at(x, y):
    pointer_to(x, y)
    time.sleep(0.2)
    run("xdotool", "mousedown", "1")
    time.sleep(0.2)
    run("xdotool", "mouseup", "1")


def wait_until(predicate, seconds, step=0.25):
    deadline = time.monotonic() + seconds
    while True:
        result = predicate()
        if result or time.monotonic() > deadline:
            return result
        time.sleep(step)


def button_centre(origin, button):
    (x, y), (w, h) = button["at"], button["size"]
    return (origin[0] + (px(x) + px(x + w)) // 2, origin[1] + (px(y) + px(y + h)) // 2)


class LauncherOnScreen(unittest.TestCase):
    """One client per test, on a package of solid colours that tell the
    frame's picture and each button's resting, pressed and hover looks apart."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="launcher-on-screen-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        write_package(self.folder)
        shutil.copy(CLIENT, os.path.join(self.folder, "GameClient.exe"))
        pointer_to(*POINTER_REST)
        self.client = self.start([WINE_RUN, "GameClient.exe"])
        # The frame's first X window, made before the frame became layered
        # and of its dialog template's size, can linger a moment elsewhere.
        windows = wait_until(lambda: len(x_windows(TITLE)) >= 2 and self.common_geometry() and x_windows(TITLE), 120)
        self.assertTrue(windows, f"the launcher's frame and page dialog never showed in one place: {x_windows(TITLE)}")
        self.origin = self.launcher_origin()
        # The frame's picture on screen: the launcher has been shown and drawn.
        self.assertTrue(wait_until(lambda: Screen().at(*self.point(SEE_THROUGH[0])) == PICTURE, 90),
                        "the launcher's picture never appeared on the display")
        # And its buttons: the lane on a loaded machine takes up to a minute
        # more to show the page dialog, and shows it more than once on the way.
        self.assert_launcher_shown("at start-up", 120)

    def start(self, command):
        process = subprocess.Popen(command, cwd=self.folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def stop():
            # Asked first: the lane's runner ends its prefix's processes and
            # its emulator entry on a stop signal, not when killed.
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(30)
                except subprocess.TimeoutExpired:
                    process.kill()
            process.wait(30)
        self.addCleanup(stop)
        return process

    @staticmethod
    def common_geometry():
        """Whether frame and page dialog have one place and one size."""
        return len({(x, y, w, h) for _, x, y, w, h in x_windows(TITLE)}) == 1

    @staticmethod
    def common_place():
        """The one place of frame and page dialog, or None while they are apart
        (the page follows the frame a moment later while it is dragged)."""
        places = {(x, y) for _, x, y, _, _ in x_windows(TITLE)}
        return places.pop() if len(places) == 1 else None

    def launcher_origin(self):
        """Where the frame and the page dialog are, which must be one place."""
        places = {(x, y, w, h) for _, x, y, w, h in x_windows(TITLE)}
        self.assertEqual(len(places), 1, f"frame and page dialog apart: {places}")
        x, y, w, h = places.pop()
        self.assertEqual((w, h), (px(PICTURE_SIZE[0]), px(PICTURE_SIZE[1])))
        return x, y

    def point(self, offset):
        return self.origin[0] + px(offset[0]), self.origin[1] + px(offset[1])

    def assert_launcher_shown(self, when, seconds=60):
        """Every button shows its resting picture at its centre, and the
        frame's picture shows through the see-through points."""
        expected = {button_centre(self.origin, b): b["looks"][0] for b in BUTTONS}
        expected.update({self.point(p): PICTURE for p in SEE_THROUGH})
        pointer_to(*POINTER_REST)

        def seen():
            screen = Screen()
            return {p: screen.at(*p) for p in expected}
        last = wait_until(lambda: (lambda s: s if s == expected else None)(seen()), seconds)
        if last is None:
            last = seen()
        self.assertEqual(last, expected, f"{when}: the screen at each button centre and see-through point")

    def test_buttons_show_at_start_up_and_after_the_frame_is_activated_again(self):
        self.assert_launcher_shown("at start-up")

        # Another program takes the activation, in a corner the launcher leaves free.
        other = self.start([WINE_RUN, "winemine"])
        self.assertTrue(wait_until(lambda: any("winemine" in line for line in window_tree()), 30),
                        "the other program's window never appeared")
        time.sleep(1.0)
        # A click where the frame shows through activates the frame again.
        click_at(*self.point(SEE_THROUGH[0]))
        time.sleep(0.5)
        self.assertEqual(self.launcher_origin(), self.origin, "a click without moving moved the launcher")
        self.assert_launcher_shown("after the frame was activated again")
        other.kill()

    def test_buttons_take_their_clicks_and_see_through_points_drag_frame_and_page_together(self):
        # A button takes its own click: held down, it shows its pressed
        # picture, and the launcher stays put. Its dialog is now the active window.
        button = BUTTONS[0]
        pointer_to(*button_centre(self.origin, button))
        time.sleep(0.2)
        run("xdotool", "mousedown", "1")
        try:
            pressed = wait_until(lambda: Screen().at(*button_centre(self.origin, button)) == button["looks"][1], 5)
            self.assertTrue(pressed, "the button did not show its pressed picture under the pointer")
        finally:
            run("xdotool", "mouseup", "1")
        self.assertEqual(self.launcher_origin(), self.origin, "pressing a button moved the launcher")

        start = self.point(SEE_THROUGH[1])
        shift = (-150, 90)
        pointer_to(*start)
        time.sleep(0.2)
        run("xdotool", "mousedown", "1")
        for step in range(1, 11):
            time.sleep(0.05)
            pointer_to(start[0] + shift[0] * step // 10, start[1] + shift[1] * step // 10)
        time.sleep(0.2)
        run("xdotool", "mouseup", "1")
        wait_until(lambda: self.common_place() not in (None, self.origin), 10)
        moved = self.launcher_origin()
        self.assertEqual(moved, (self.origin[0] + shift[0], self.origin[1] + shift[1]))
        self.origin = moved
        self.assert_launcher_shown("after the drag")

    def test_a_question_of_the_page_stays_over_it_when_the_frame_is_activated_again(self):
        # The close button asks first, in a message box the page dialog owns
        # and that keeps it disabled, as a page's alert() does: the player
        # can still click the frame, which takes the activation.
        click_at(*button_centre(self.origin, BUTTONS[2]))

        def settled_box():
            # Made at one size and then fitted to its text: read twice.
            first = x_windows(QUESTION_TITLE)
            time.sleep(0.5)
            return len(first) == 1 and first == x_windows(QUESTION_TITLE) and first
        boxes = wait_until(settled_box, 60)
        self.assertTrue(boxes, "the close button's question never appeared on the display")
        _, x, y, width, height = boxes[0]
        # Points inside the box, away from its edges and below its caption
        # (whose colour follows the activation, which the frame takes), and
        # how the box shows there.
        probes = [(x + width * fx // 4, y + height * fy // 8) for fx in (1, 2, 3) for fy in (4, 5, 6)]
        pointer_to(*POINTER_REST)

        def box_seen():
            screen = Screen()
            return {p: screen.at(*p) for p in probes}

        def box_drawn():
            # Drawn, over the launcher, and the same a moment later.
            first = box_seen()
            time.sleep(0.5)
            drawn = first[(x + width // 2, y + height // 2)] not in (PICTURE, (0, 0, 0))
            return drawn and first == box_seen() and first
        box_look = wait_until(box_drawn, 60)
        self.assertTrue(box_look, "the question does not show over the launcher")

        click_at(*self.point(SEE_THROUGH[0]))
        time.sleep(1.0)
        pointer_to(*POINTER_REST)
        seen = wait_until(lambda: (lambda s: s if s == box_look else None)(box_seen()), 60) or box_seen()
        self.assertEqual(seen, box_look, "the question after the frame was activated again")
        ours = [window for window, *_ in x_windows(TITLE) + x_windows(QUESTION_TITLE)]
        stacked = [window for window in (line.split()[0] for line in window_tree() if '"' in line) if window in ours]
        self.assertEqual(stacked[0], boxes[0][0], "the question is not the topmost of the launcher's X windows")
        # The buttons outside the box show too: the page dialog is back over the frame.
        first_button = button_centre(self.origin, BUTTONS[0])
        self.assertTrue(wait_until(lambda: Screen().at(*first_button) == BUTTONS[0]["looks"][0], 60),
                        "the page dialog's buttons beside the question are gone")

        # Answered (its caption clicked, Escape: Cancel), the question goes,
        # and the launcher is whole and stays.
        click_at(x + width // 2, y + 6)
        time.sleep(0.5)
        run("xdotool", "key", "Escape")
        self.assertTrue(wait_until(lambda: not x_windows(QUESTION_TITLE), 30), "the question did not close")
        self.assert_launcher_shown("after the question was answered")
        self.assertIsNone(self.client.poll(), "the launcher ended although the question was cancelled")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: launcher_on_screen.py GameClient.exe [unittest arguments]")
    CLIENT = os.path.abspath(sys.argv.pop(1))
    for tool in ("xdotool", "import", "xwininfo"):
        if shutil.which(tool) is None:
            sys.exit(f"launcher_on_screen: {tool} is missing (scripts/setup installs it)")
    if not os.environ.get("DISPLAY"):
        sys.exit("launcher_on_screen: no DISPLAY (run it through scripts/with-display)")
    unittest.main(verbosity=2)
