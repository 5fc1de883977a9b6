"""The game window on a player's Linux desktop: Wine without its virtual
desktop (GC_WINE_DESKTOP=x11), each window an X window of its own under a
window manager (scripts/with-compositor), on a desktop without panels, so
that the window, maximised to the work area, covers the whole screen. The
account lookups of the platform service answer while it starts; the window
must take their answers and show them, as it does anywhere else: the server
name after the title in its title band, the user name left of the anchored
button. Read from the display itself.

Wine takes a foreground window that covers the screen for a fullscreen game
and clips the pointer to it; a Wine whose X11 driver cannot grab the pointer
(no XInput2) once spent that window's thread on the clip for ever, and the
window never showed an answer.

    game_on_desktop.py GameClient.exe

Starts its own desktop (scripts/with-compositor) and runs there;
GC_WINE_RUN names the Wine runner as for launcher_on_screen.py."""
import io
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "scripts"))
sys.path.insert(0, HERE)

import demo_service  # noqa: E402
from launcher_edges_composited import on_composited_display  # noqa: E402
from launcher_on_screen import POINTER_REST, Screen, pointer_to, solid_png, wait_until, x_windows  # noqa: E402

CLIENT = None  # set from the command line
WINE_RUN = os.environ.get("GC_WINE_RUN") or os.path.join(ROOT, "scripts", "wine-run")

# One letter: the server name, appended to it, alone reaches past TITLE_END.
TITLE = "G"
SERVER_NAME = "Server Number One"
PLAYER = "PlayerOne"
TITLE_RECT = (40, 5, 400, 27)
TITLE_END = TITLE_RECT[0] + 30
# The anchored button (type 13), never shown: the user name ends at its left edge.
ANCHOR_X = 600
USER_NAME_RECT = (ANCHOR_X - 100, TITLE_RECT[1], ANCHOR_X, TITLE_RECT[3])
TEXT = (0, 255, 0)
FRAME = (20, 20, 60)
TITLE_BAND = (0x52, 0x07, 0x0B)


def colour_ref(rgb):
    r, g, b = rgb
    return r | g << 8 | b << 16


def write_package(folder, port):
    left, top, right, bottom = TITLE_RECT
    base = f"http://127.0.0.1:{port}"
    settings = (
        f"[global]\r\ntitle={TITLE}\r\nlinkCount=1\r\n"
        f"firstUrl={base}/game/play.html?sid=1&skey=1&from=client\r\ngameheader=/game/play.html\r\n"
        f"urlplatform={base}{demo_service.PLATFORM_PATH}\r\nplatform=demo\r\ngkey=hlcs\r\nskey=s1\r\n"
        f"sign={demo_service.DEFAULT_SIGN_KEY}\r\nmaxheader=/game/play.html\r\nserverindexheader=sid=\r\n"
        f"titleColor={colour_ref(TEXT)}\r\ntitlex={left}\r\ntitley={top}\r\n"
        f"titleWidth={right - left}\r\ntitleHeight={bottom - top}\r\nlogx=8\r\nlogy=5\r\n"
        "htmlHeadHeight=34\r\ntop=34\r\nleft=6\r\nright=6\r\nbottom=6\r\n"
        + "".join(f"edgeImage{i}=1\r\n" for i in range(1, 9))
        + "picCount=2\r\ngameButtonCount=1\r\n"
        "[link1]\r\ntype=4\r\nurl=about:blank\r\n"
        "[gamePic1]\r\nx=0\r\ny=0\r\nwidth=16\r\nheight=34\r\ncount=1\r\n"
        "[gamePic2]\r\nx=0\r\ny=34\r\nwidth=16\r\nheight=16\r\ncount=1\r\n"
        f"[gamebutton1]\r\ntype=13\r\nimage=2\r\nx={ANCHOR_X}\r\ny=4\r\n")
    with zipfile.ZipFile(os.path.join(folder, "config.zip"), "w", zipfile.ZIP_DEFLATED) as package:
        package.writestr("config/cg.txt", settings)
        # The launcher's picture: read at every start, the game window's too.
        package.writestr("config/main1.png", solid_png((16, 16), FRAME))
        package.writestr("config/style.png", solid_png((16, 100), FRAME))
        package.writestr("config/logo.png", solid_png((24, 24), FRAME))


def text_columns(screen, rect):
    """The columns of `rect` with a pixel of the text's colour: green, far
    from the frame and the title band, whatever the font's smoothing."""
    left, top, right, bottom = rect
    return [x for x in range(left, right)
            if any(g > 128 and r < 100 and b < 100 for r, g, b in (screen.at(x, y) for y in range(top, bottom)))]


class GameWindowOnDesktop(unittest.TestCase):

    def setUp(self):
        self.addCleanup(setattr, demo_service, "SERVERS", demo_service.SERVERS)
        demo_service.SERVERS = {"1": SERVER_NAME}
        self.log = io.StringIO()
        service = demo_service.Service(0, demo_service.DEFAULT_SIGN_KEY, self.log)
        service.platform.player = PLAYER
        threading.Thread(target=service.serve_forever, daemon=True).start()
        self.addCleanup(service.server_close)
        self.addCleanup(service.shutdown)

        self.folder = tempfile.mkdtemp(prefix="game-on-desktop-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        write_package(self.folder, service.server_address[1])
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
        self.process = process

    def test_the_lookups_answers_show_in_the_title_band(self):
        screen = Screen()
        covering = (0, 0, screen.width, screen.height)
        shown = wait_until(lambda: any(tuple(place) == covering for _, *place in x_windows(TITLE)), 120)
        self.assertTrue(shown, f"no game window covering the screen {covering}: {x_windows(TITLE)}")
        band = (TITLE_RECT[2] - 4, (TITLE_RECT[1] + TITLE_RECT[3]) // 2)
        self.assertTrue(wait_until(lambda: Screen().at(*band) == TITLE_BAND, 60),
                        "the game window never drew its title band")

        server_name_rect = (TITLE_END,) + TITLE_RECT[1:]

        def both_shown():
            now = Screen()
            return text_columns(now, server_name_rect) and text_columns(now, USER_NAME_RECT)
        answered = wait_until(both_shown, 60)
        now = Screen()
        self.assertTrue(answered, f"the lookups' answers never showed: text in the title band after the title at "
                                  f"{text_columns(now, server_name_rect)[:3]}, in the user name's place at "
                                  f"{text_columns(now, USER_NAME_RECT)[:3]}; the service:\n{self.log.getvalue()}")
        self.assertIsNone(self.process.poll(), "the client ended")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: game_on_desktop.py GameClient.exe [unittest arguments]")
    if not on_composited_display():
        # Again, on a desktop of its own without panels, and Wine's windows
        # on it without a virtual desktop.
        env = dict(os.environ, GC_WINE_DESKTOP="x11")
        command = [os.path.join(ROOT, "scripts", "with-compositor"), sys.executable, os.path.abspath(__file__)]
        sys.exit(subprocess.run(command + sys.argv[1:], env=env).returncode)
    CLIENT = os.path.abspath(sys.argv.pop(1))
    for tool in ("import", "xwininfo", "xdotool"):
        if shutil.which(tool) is None:
            sys.exit(f"game_on_desktop: {tool} is missing (scripts/setup installs it)")
    unittest.main(verbosity=2)
