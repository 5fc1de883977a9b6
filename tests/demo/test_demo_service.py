"""The demo package and the demo platform service, checked the way the client
reads them: lookup addresses built and replies parsed by the client's rules,
package entries by their exact names, the settings document in GBK."""
import configparser
import gzip
import hashlib
import html.parser
import io
import json
import os
import re
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# No byte-code caches in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import demo_art  # noqa: E402
import demo_service  # noqa: E402
import make_demo_package  # noqa: E402

# ---------------------------------------------------------------- the client's rules


def read_document(raw):
    """The settings document as the client's INI reader sees it: names
    without regard to case, the later of two equal keys, no interpolation."""
    parser = configparser.ConfigParser(delimiters=("=",), comment_prefixes=(";", "#"), strict=False,
                                       interpolation=None, empty_lines_in_values=False)
    parser.read_string(raw.decode("gbk"))
    return {name.lower(): dict(parser[name]) for name in parser.sections()}


def atoi(text):
    m = re.match(r"\s*([+-]?\d+)", text)
    return int(m.group(1)) if m else 0


def get_int(doc, section, key, default=0):
    value = doc.get(section.lower(), {}).get(key.lower())
    return default if value is None else atoi(value)


def signed_url(g, type_digit):
    """BuildSignedUrl: MD5 of platform + gkey + skey + type + "#" + sign,
    values inserted without encoding."""
    text = "%s%s%s%s#%s" % (g["platform"], g["gkey"], g["skey"], type_digit, g["sign"])
    digest = hashlib.md5(text.encode("gbk")).hexdigest()
    return "%s?platform=%s&gkey=%s&skey=%s&type=%s&sign=%s" % (
        g["urlplatform"], g["platform"], g["gkey"], g["skey"], type_digit, digest)


def server_number(game_url):
    """ApplyServerKey: the text between "skey=" and the next "&", or None."""
    start = game_url.find("skey=")
    if start < 0:
        return None
    end = game_url.find("&", start)
    return None if end < 0 else game_url[start + 5:end]


def user_name_of(body):
    """LookupUserName: "errno" a JSON string reading as 0, then the string
    data.user_name; None where the client stores nothing."""
    try:
        root = json.loads(body)
    except ValueError:
        return None
    errno = root.get("errno") if isinstance(root, dict) else None
    if not isinstance(errno, str) or atoi(errno) != 0:
        return None
    data = root.get("data")
    name = data.get("user_name") if isinstance(data, dict) else None
    return name if isinstance(name, str) else None


def server_name_of(body):
    root = json.loads(body)
    name = root.get("servername") if isinstance(root, dict) else None
    return name if isinstance(name, str) else None


def chat_url_of(body):
    """The chat lookup reads data.gsurl only (no errno check)."""
    root = json.loads(body)
    data = root.get("data") if isinstance(root, dict) else None
    url = data.get("gsurl") if isinstance(data, dict) else None
    return url if isinstance(url, str) and url else None


def fetch(url, headers=None):
    request = urllib.request.Request(url, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=10) as r:
            return r.status, r.headers, r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read()


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.hrefs = []

    def handle_starttag(self, tag, attrs):
        if tag == "a":
            self.hrefs += [v for k, v in attrs if k == "href"]


# ---------------------------------------------------------------- the package

PACKAGE_DIR = tempfile.TemporaryDirectory()
_package = {}


def package():
    """The launcher package, built once for all tests: {entry: bytes}."""
    if not _package:
        path = make_demo_package.build(os.path.join(PACKAGE_DIR.name, "config.zip"))
        with zipfile.ZipFile(path) as z:
            _package.update({name: z.read(name) for name in z.namelist()})
    return _package


def document(**variant):
    raw = make_demo_package.settings_text(**variant).replace("\n", "\r\n").encode("gbk")
    return read_document(raw)


class ServiceCase(unittest.TestCase):
    """A service on a free port with the package's own key."""

    @classmethod
    def setUpClass(cls):
        cls.log = io.StringIO()
        cls.service = demo_service.Service(0, demo_service.DEFAULT_SIGN_KEY, cls.log)
        cls.port = cls.service.server_address[1]
        cls.thread = threading.Thread(target=cls.service.serve_forever, daemon=True)
        cls.thread.start()

    @classmethod
    def tearDownClass(cls):
        cls.service.shutdown()
        cls.service.server_close()

    def settings(self, **variant):
        """The package's global settings, addresses pointing at this service."""
        return document(port=self.port, **variant)["global"]


class SignedLookupTest(ServiceCase):
    def test_signature_accepted_exactly_as_the_client_makes_it(self):
        g = self.settings()
        right = dict(g)
        cases = [
            # (what, settings the address is built from, changes to the address after signing, accepted)
            ("the package's settings", right, {}, True),
            ("the client's server key from a game address", dict(right, skey="s3"), {}, True),
            ("a wrong sign key", dict(right, sign="guess"), {}, False),
            ("an empty sign key", dict(right, sign=""), {}, False),
            ("skey altered after signing", right, {"skey=s1&": "skey=s2&"}, False),
            ("platform altered after signing", right, {"platform=demo&": "platform=demo2&"}, False),
            ("upper-case digest", right, {"upper": True}, False),
            ("no sign parameter", right, {"drop_sign": True}, False),
        ]
        for type_digit, read in (("1", user_name_of), ("2", chat_url_of)):
            for what, settings, change, accepted in cases:
                with self.subTest(type=type_digit, case=what):
                    url = signed_url(settings, type_digit)
                    for old, new in change.items():
                        if old == "upper":
                            url = url[:url.rindex("=") + 1] + url[url.rindex("=") + 1:].upper()
                        elif old == "drop_sign":
                            url = url[:url.rindex("&sign=")]
                        else:
                            url = url.replace(old, new)
                    status, headers, body = fetch(url)
                    self.assertEqual(status, 200)
                    reply = json.loads(body)
                    self.assertIsInstance(reply["errno"], str, "errno must be a JSON string")
                    if accepted:
                        self.assertEqual(reply["errno"], "0")
                        self.assertIsNotNone(read(body))
                    else:
                        self.assertNotEqual(atoi(reply["errno"]), 0)
                        self.assertIsNone(user_name_of(body))
                        self.assertIsNone(chat_url_of(body))

    def test_signature_over_another_type_is_refused(self):
        g = self.settings()
        as_type_1 = signed_url(g, "1")
        status, _, body = fetch(as_type_1.replace("&type=1&", "&type=2&"))
        self.assertEqual(json.loads(body)["errno"], demo_service.BAD_SIGN)
        status, _, body = fetch(signed_url(g, "3"))
        self.assertEqual(json.loads(body)["errno"], demo_service.BAD_TYPE)

    def test_user_name_reply_is_utf8_json_the_client_takes(self):
        status, headers, body = fetch(signed_url(self.settings(), "1"))
        self.assertEqual(status, 200)
        self.assertIn("application/json", headers["Content-Type"])
        self.assertIn("no-store", headers["Cache-Control"])
        reply = json.loads(body.decode("utf-8"))
        self.assertEqual(reply["errno"], "0")
        self.assertEqual(user_name_of(body), reply["data"]["user_name"])
        self.assertIn(demo_service.DEFAULT_PLAYER.encode("utf-8"), body, "names travel as UTF-8, not escapes")

    def test_player_logged_in_at_the_launcher_is_the_user_name(self):
        self.addCleanup(setattr, self.service.platform, "player", demo_service.DEFAULT_PLAYER)
        status, headers, _ = fetch("http://127.0.0.1:%d/launcher.html?user=%%E5%%BC%%A0%%E4%%B8%%89" % self.port)
        self.assertEqual(status, 200)
        cookie = headers["Set-Cookie"].split(";")[0]
        url = signed_url(self.settings(), "1")
        self.assertEqual(user_name_of(fetch(url, {"Cookie": cookie})[2]), "张三")
        # The client's own HTTP layer may not carry the page's cookie.
        self.assertEqual(user_name_of(fetch(url)[2]), "张三")

    def test_chat_lookup_names_the_served_chat_page(self):
        gsurl = chat_url_of(fetch(signed_url(self.settings(), "2"))[2])
        self.assertTrue(gsurl.startswith("http://127.0.0.1:%d/" % self.port))
        status, _, body = fetch(gsurl)
        self.assertEqual(status, 200)
        text = body.decode("utf-8")
        self.assertIn("window.external.getGsName(", text)
        self.assertIn("window.external.getNewMsg()", text)

    def test_log_tells_right_from_wrong_and_never_shows_the_key(self):
        g = self.settings()
        fetch(signed_url(g, "1"))
        fetch(signed_url(dict(g, sign="wrong"), "2"))
        # The service writes its line after the reply has gone out.
        deadline = time.monotonic() + 5
        while "signature WRONG" not in self.log.getvalue() and time.monotonic() < deadline:
            time.sleep(0.02)
        log = self.log.getvalue()
        self.assertIn("user-name lookup (type 1), skey s1: signature ok", log)
        self.assertIn("chat lookup (type 2), skey s1: signature WRONG", log)
        self.assertNotIn(demo_service.DEFAULT_SIGN_KEY, log)
        self.assertNotIn(g["sign"], log)


class ServerNameLookupTest(ServiceCase):
    def test_server_number_appended_to_urlplatform(self):
        base = self.settings()["urlplatform"]
        for number, status, name in (("1", 200, "·青龙殿·"), ("4", 200, "·玄武门·"), ("99", 404, None)):
            with self.subTest(number=number):
                got_status, _, body = fetch(base + number)
                self.assertEqual(got_status, status)
                self.assertEqual(server_name_of(body), name)

    def test_address_without_server_number_names_no_server(self):
        # A game address whose skey= is its last parameter leaves the number empty.
        status, _, body = fetch(self.settings()["urlplatform"])
        self.assertEqual(status, 200)
        self.assertIsNone(server_name_of(body))


class PagesTest(ServiceCase):
    def test_launcher_servers_are_game_addresses_the_client_catches(self):
        self.addCleanup(setattr, self.service.platform, "player", demo_service.DEFAULT_PLAYER)
        g = self.settings()
        _, _, body = fetch("http://127.0.0.1:%d/launcher.html?user=demo" % self.port)
        links = Links()
        links.feed(body.decode("utf-8"))
        games = [h for h in links.hrefs if g["gameheader"] in h]
        self.assertEqual(len(games), len(demo_service.SERVERS))
        for href in games:
            with self.subTest(href=href):
                number = server_number(href)
                self.assertIn(number, demo_service.SERVERS)
                self.assertIn(g["maxheader"], href)
                index = href.find(g["serverindexheader"])
                self.assertGreaterEqual(index, 0)
                self.assertEqual(href[index + len(g["serverindexheader"]):href.index("&", index)], number)
                status, _, page = fetch("http://127.0.0.1:%d%s" % (self.port, href))
                self.assertEqual(status, 200)

    def test_launcher_page_itself_is_not_taken_for_the_game(self):
        g = self.settings()
        launcher = next(s["url"] for name, s in document(port=self.port).items()
                        if name.startswith("link") and s.get("type") == "4")
        self.assertNotIn(g["gameheader"], launcher)
        self.assertEqual(fetch(launcher)[0], 200)

    def test_game_page_talks_to_the_client(self):
        _, _, body = fetch("http://127.0.0.1:%d/game/play.html?sid=2&skey=2&from=test" % self.port)
        text = body.decode("utf-8")
        # Actions go as text: the client ignores an integer action variant.
        self.assertIn("client('4', PAY_URL)", text)
        self.assertIn("client('6', ", text)
        self.assertIn("window.external.JsCallClient(action, text)", text)
        self.assertIn("window.external.Is360Game()", text)
        self.assertIn("function clientCallJs(kind, x, y, shift)", text)
        self.assertIn("function isReady()", text)

    def test_chat_messages_from_the_gm_reach_the_page(self):
        base = "http://127.0.0.1:%d" % self.port
        before = json.loads(fetch(base + "/chat/poll?since=0")[2])
        fetch(base + "/chat/push?text=%E4%BD%A0%E5%A5%BD")
        after = json.loads(fetch(base + "/chat/poll?since=%d" % before[-1]["id"])[2])
        self.assertEqual([(m["who"], m["text"]) for m in after], [("gm", "你好")])


class EndToEndTest(ServiceCase):
    def test_package_and_service_agree(self):
        self.assertEqual(document()["global"]["sign"], demo_service.DEFAULT_SIGN_KEY)
        g = self.settings(game=True)
        number = server_number(g["firsturl"])
        self.assertEqual(server_name_of(fetch(g["urlplatform"] + number)[2]), demo_service.SERVERS[number])
        client = dict(g, skey="s" + number)
        self.assertEqual(user_name_of(fetch(signed_url(client, "1"))[2]), demo_service.DEFAULT_PLAYER)
        self.assertIsNotNone(chat_url_of(fetch(signed_url(client, "2"))[2]))
        self.assertEqual(fetch(g["firsturl"])[0], 200)

    def test_wrong_sign_variant_is_refused(self):
        g = self.settings(bad_sign=True)
        self.assertNotEqual(g["sign"], demo_service.DEFAULT_SIGN_KEY)
        for type_digit in "12":
            reply = json.loads(fetch(signed_url(g, type_digit))[2])
            self.assertEqual(reply["errno"], demo_service.BAD_SIGN)


class ReleaseTest(ServiceCase):
    KEY = "BGD+1LolWp0xyWHrdMY1bWjASbiSO2H6bOZpYi5g8p+2eQP+EAi4vJmkGunpVii8ZPLxsgwtfp9Rd6PClNRGIpk="

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.files = {"version.json": b'{"release": "{}", "signature": ""}\n',
                      "GameClient-1.0.1.exe": b"MZ" + bytes(range(256)) * 8,
                      "config-1.0.1.zip": b"PK\x03\x04" + b"\0" * 100}
        for name, data in self.files.items():
            with open(os.path.join(self.folder.name, name), "wb") as f:
                f.write(data)
        with open(os.path.join(self.folder.name, ".secret"), "wb") as f:
            f.write(b"not served")
        self.service.release_dir = self.folder.name

    def tearDown(self):
        self.service.release_dir = None
        self.folder.cleanup()

    def test_the_published_files_are_served_as_they_are(self):
        g = self.settings(update_key=self.KEY)
        self.assertEqual(g["versionurl"], "http://127.0.0.1:%d/release/version.json" % self.port)
        status, headers, body = fetch(g["versionurl"])
        self.assertEqual((status, body), (200, self.files["version.json"]))
        self.assertEqual(headers["Content-Type"], "application/json")
        for name in ("GameClient-1.0.1.exe", "config-1.0.1.zip"):
            status, headers, body = fetch("http://127.0.0.1:%d/release/%s" % (self.port, name))
            self.assertEqual((status, body), (200, self.files[name]), name)
            self.assertEqual(headers["Content-Length"], str(len(self.files[name])))

    def test_nothing_beside_the_release_is_served(self):
        for name in ("", ".secret", "missing.zip", "..%2fversion.json", "%2e%2e/scripts/demo", "sub/version.json",
                     "..%5cversion.json"):
            self.assertEqual(fetch("http://127.0.0.1:%d/release/%s" % (self.port, name))[0], 404, name)
        self.service.release_dir = None
        self.assertEqual(fetch("http://127.0.0.1:%d/release/version.json" % self.port)[0], 404)


class CrashReportTest(ServiceCase):
    """Reports in the form the client sends them (app/CrashReport.cpp)."""

    def post(self, body, content_type, gzipped=True):
        data = gzip.compress(body) if gzipped else body
        headers = {"Content-Type": content_type}
        if gzipped:
            headers["Content-Encoding"] = "gzip"
        request = urllib.request.Request("http://127.0.0.1:%d/crash" % self.port, data=data, headers=headers)
        try:
            with urllib.request.urlopen(request, timeout=10) as reply:
                return reply.status, reply.read().decode()
        except urllib.error.HTTPError as e:
            return e.code, e.read().decode()

    @staticmethod
    def form(dump, prod="幻龙传说", ver="1.0.0", boundary="----GameClientCrash0123"):
        parts = b""
        for name, value in (("prod", prod.encode()), ("ver", ver.encode())):
            parts += b"--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n" % (
                boundary.encode(), name.encode(), value)
        parts += (b"--%s\r\nContent-Disposition: form-data; name=\"upload_file_minidump\"; filename=\"crash.dmp\"\r\n"
                  b"Content-Type: application/octet-stream\r\n\r\n%s\r\n--%s--\r\n") % (
                      boundary.encode(), dump, boundary.encode())
        return parts, "multipart/form-data; boundary=" + boundary

    def test_a_report_is_taken_whole_and_the_last_ones_are_kept(self):
        dump = b"MDMP\x93\xa7" + bytes(range(256)) * 40 + b"\r\n--"
        body, content_type = self.form(dump)
        status, said = self.post(body, content_type)
        self.assertEqual(status, 200, said)
        self.assertTrue(said.startswith("CrashID="))
        number, report = self.service.crash_list()[-1]
        self.assertEqual(report, {"prod": "幻龙传说", "ver": "1.0.0", "dump": dump})
        for _ in range(demo_service.KEPT_CRASHES + 2):
            self.assertEqual(self.post(*self.form(b"MDMP"))[0], 200)
        kept = self.service.crash_list()
        self.assertEqual(len(kept), demo_service.KEPT_CRASHES)
        self.assertGreater(kept[0][0], number)
        with urllib.request.urlopen("http://127.0.0.1:%d/crash" % self.port, timeout=10) as listed:
            self.assertEqual(listed.read().decode().count(" 幻龙传说 1.0.0 4\n"), demo_service.KEPT_CRASHES)

    def test_what_is_no_report_is_refused(self):
        body, content_type = self.form(b"MDMP")
        self.assertEqual(self.post(body, content_type, gzipped=False)[0], 200)
        self.assertEqual(self.post(self.form(b"not a dump")[0], content_type)[0], 400)
        self.assertEqual(self.post(body, "text/plain")[0], 400)
        self.assertEqual(self.post(body.replace(b"upload_file_minidump", b"file"), content_type)[0], 400)
        request = urllib.request.Request("http://127.0.0.1:%d/crash" % self.port, data=b"\x1f\x8b broken",
                                         headers={"Content-Type": content_type, "Content-Encoding": "gzip"})
        with self.assertRaises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(request, timeout=10)
        self.assertEqual(refused.exception.code, 400)


class PackageTest(unittest.TestCase):
    # Field widths of the settings model, terminator included.
    GLOBAL_TEXTS = {"gameheader": 64, "title": 128, "firsturl": 128, "notitytitle": 64, "notifyclosetitle": 64,
                    "clearflashtitle": 64, "clearflashmsg": 128, "versionurl": 128, "exeurl": 128, "updatekey": 128, "crashurl": 256, "server": 64,
                    "version": 64, "closemsg": 64, "urlplatform": 255, "platform": 255, "gkey": 255, "skey": 255,
                    "sign": 255, "maxheader": 255, "serverindexheader": 255}

    @classmethod
    def setUpClass(cls):
        cls.entries = package()
        cls.doc = read_document(cls.entries["config/cg.txt"])
        cls.pics = [{k: get_int(cls.doc, "gamePic%d" % i, k) for k in ("x", "y", "width", "height", "interval")}
                    for i in range(1, get_int(cls.doc, "global", "picCount") + 1)]
        cls.buttons = [{k: get_int(cls.doc, "gamebutton%d" % i, k) for k in ("x", "y", "type", "image")}
                       for i in range(1, get_int(cls.doc, "global", "gameButtonCount") + 1)]
        for i, b in enumerate(cls.buttons, 1):
            b["muteImage"] = get_int(cls.doc, "gamebutton%d" % i, "muteImage", b["image"])
        cls.links = [{k: get_int(cls.doc, "link%d" % i, k) for k in ("x", "y", "width", "height", "type")}
                     for i in range(1, get_int(cls.doc, "global", "linkCount") + 1)]

    def picture(self, name):
        width, height, rows = demo_art.decode_png(self.entries[name])
        return width, height, rows

    def test_document_is_gbk_with_global_section_first(self):
        raw = self.entries["config/cg.txt"]
        self.assertFalse(raw.startswith(b"\xef\xbb\xbf"), "a byte-order mark hides the first section")
        text = raw.decode("gbk")
        self.assertIn("\r\n", text)
        self.assertEqual(re.search(r"^\[([^\]]+)\]", text, re.MULTILINE).group(1), "global")
        self.assertIn("幻龙传说".encode("gbk"), raw)
        self.assertGreaterEqual(get_int(self.doc, "global", "linkCount"), 1)

    def test_every_entry_the_client_reads_exists_and_decodes(self):
        names = ["config/cg.txt", "config/main1.png", "config/style.png", "config/logo.png"]
        for n, link in enumerate(self.links, 1):
            if link["type"] in (1, 2, 3):
                names += ["config/%d_%s.png" % (n, s) for s in "ndo"]
        for name in names:
            with self.subTest(entry=name):
                self.assertIn(name, self.entries)
                if name.endswith(".png"):
                    width, height, rows = self.picture(name)
                    self.assertTrue(width > 0 and height > 0)

    def test_texts_fit_their_fields(self):
        g = self.doc["global"]
        for key, width in self.GLOBAL_TEXTS.items():
            with self.subTest(key=key):
                self.assertLessEqual(len(g.get(key, "").encode("gbk")), width - 1)
        for name, section in self.doc.items():
            limits = {"title": 32, "url": 256, "tips": 32} if name.startswith(("gamebutton", "menu")) else \
                {"url": 256} if name.startswith("link") else {}
            for key, width in limits.items():
                with self.subTest(section=name, key=key):
                    self.assertLessEqual(len(section.get(key, "").encode("gbk")), width - 1)

    def test_numbers_are_plain_decimals(self):
        texts = set(self.GLOBAL_TEXTS) | {"url", "title", "tips"}
        for name, section in self.doc.items():
            for key, value in section.items():
                if key not in texts:
                    with self.subTest(section=name, key=key):
                        self.assertRegex(value, r"^-?\d+$", "the client reads integers like atoi")
        for key in ("titlecolor", "logincentercolor"):
            self.assertLessEqual(get_int(self.doc, "global", key), 0xFFFFFF)

    def test_picture_rectangles_lie_inside_style(self):
        width, height, _ = self.picture("config/style.png")
        strips = {b["image"] for b in self.buttons} | {b["muteImage"] for b in self.buttons if b["type"] == 19}
        for number, p in enumerate(self.pics, 1):
            with self.subTest(gamePic=number):
                self.assertTrue(p["x"] >= 0 and p["y"] >= 0 and p["width"] > 0 and p["height"] > 0)
                self.assertLessEqual(p["x"] + p["width"], width)
                bottom = p["y"] + (3 * p["height"] + 2 * p["interval"] if number in strips else p["height"])
                self.assertLessEqual(bottom, height)

    def test_frame_and_buttons_name_existing_pictures(self):
        for i in range(1, 9):
            with self.subTest(edgeImage=i):
                self.assertIn(get_int(self.doc, "global", "edgeImage%d" % i, 9), range(1, len(self.pics) + 1))
        for i, b in enumerate(self.buttons, 1):
            with self.subTest(gamebutton=i):
                self.assertIn(b["image"], range(1, len(self.pics) + 1), "a button without picture is not made")
                if b["type"] == 19:
                    self.assertNotEqual(b["muteImage"], b["image"], "the sound off has a picture of its own")
                    self.assertEqual((self.pics[b["muteImage"] - 1]["width"], self.pics[b["muteImage"] - 1]["height"]),
                                     (self.pics[b["image"] - 1]["width"], self.pics[b["image"] - 1]["height"]))
        self.assertEqual({b["type"] for b in self.buttons} & {19, 20}, {19, 20}, "the sound and screenshot buttons")

    def test_buttons_logo_and_title_sit_in_the_title_band(self):
        band = self.pics[get_int(self.doc, "global", "edgeImage2") - 1]["height"]
        for i, b in enumerate(self.buttons, 1):
            with self.subTest(gamebutton=i):
                self.assertLessEqual(b["y"] + self.pics[b["image"] - 1]["height"], band)
        _, logo_h, _ = self.picture("config/logo.png")
        self.assertLessEqual(get_int(self.doc, "global", "logy") + logo_h, band)
        self.assertLessEqual(get_int(self.doc, "global", "titley") + get_int(self.doc, "global", "titleHeight"), band)

    def test_visible_buttons_title_and_user_name_do_not_overlap(self):
        # Maximised on the demo's 1280-pixel desktop; restore and maximise share a place.
        width = 1280
        g = self.doc["global"]
        boxes = [("title", atoi(g["titlex"]), atoi(g["titlex"]) + atoi(g["titlewidth"]))]
        for i, b in enumerate(self.buttons, 1):
            w = self.pics[b["image"] - 1]["width"]
            if b["type"] == 13:
                boxes.append(("user name", b["x"] - 100, b["x"]))
            elif b["type"] != 6:
                boxes.append(("gamebutton%d" % i, width + b["x"], width + b["x"] + w))
        boxes.sort(key=lambda box: box[1])
        for left, right in zip(boxes, boxes[1:]):
            self.assertLessEqual(left[2], right[1], "%s overlaps %s" % (left[0], right[0]))
        self.assertLessEqual(boxes[-1][2], width)

    def test_first_button_is_close_and_fits_the_chat_window(self):
        # The GM chat window (438 x 413, page from y 28) borrows the first button.
        gb = self.buttons[0]
        pic = self.pics[gb["image"] - 1]
        self.assertEqual(gb["type"], 5)
        x, y = 434 + gb["x"] - 2, 2 + gb["y"]
        self.assertTrue(0 <= x and x + pic["width"] <= 438)
        self.assertTrue(0 <= y and y + pic["height"] <= 28)

    def test_launcher_background_has_soft_edges_and_buttons_fit_it(self):
        width, height, rows = self.picture("config/main1.png")
        alpha = [row[3::4] for row in rows]
        self.assertEqual(alpha[0][0], 0)
        self.assertEqual(alpha[height // 2][width // 2], 255)
        soft = sum(1 for row in alpha for a in row if 0 < a < 255)
        self.assertGreater(soft, 2 * (width + height), "a shadow and anti-aliased edges")
        page = next(l for l in self.links if l["type"] == 4)
        page_box = (page["x"], page["y"], page["x"] + page["width"], page["y"] + page["height"])
        self.assertTrue(page_box[2] <= width and page_box[3] <= height)
        boxes = [page_box]
        for n, link in enumerate(self.links, 1):
            if link["type"] not in (1, 2, 3):
                continue
            sizes = {self.picture("config/%d_%s.png" % (n, s))[:2] for s in "ndo"}
            with self.subTest(link=n):
                self.assertEqual(len(sizes), 1, "the three states share one size")
                w, h = sizes.pop()
                box = (link["x"], link["y"], link["x"] + w, link["y"] + h)
                self.assertTrue(box[2] <= width and box[3] <= height)
                self.assertTrue(all(alpha[y][x] == 255 for x, y in ((box[0], box[1]), (box[2] - 1, box[3] - 1))))
                for other in boxes:
                    self.assertFalse(box[0] < other[2] and other[0] < box[2] and box[1] < other[3] and other[1] < box[3])
                boxes.append(box)

    def test_pictures_shown_without_alpha_are_opaque(self):
        # Frame pieces, game buttons, the logo and launcher buttons are copied
        # without their alpha: a transparent pixel would show as its bare colour.
        names = ["config/style.png", "config/logo.png"] + [n for n in self.entries if re.match(r"config/\d+_[ndo]\.png$", n)]
        for name in names:
            with self.subTest(entry=name):
                _, _, rows = self.picture(name)
                self.assertTrue(all(a == 255 for row in rows for a in row[3::4]))

    def test_package_is_reproducible(self):
        with zipfile.ZipFile(os.path.join(PACKAGE_DIR.name, "config.zip")) as z:
            self.assertEqual({info.date_time for info in z.infolist()}, {(2026, 1, 1, 0, 0, 0)})
        import demo_skin
        settings = demo_skin.Settings(make_demo_package.settings_text())
        self.assertEqual(demo_skin.logo(settings).png(), self.entries["config/logo.png"])
        self.assertEqual(demo_skin.game_style(settings).png(), self.entries["config/style.png"])


class VariantTest(unittest.TestCase):
    def test_port_moves_every_address(self):
        doc = document(port=9123)
        addresses = [v for s in doc.values() for v in s.values() if v.startswith("http")]
        self.assertTrue(addresses)
        for address in addresses:
            self.assertTrue(address.startswith("http://127.0.0.1:9123/"), address)
        self.assertEqual(doc["global"]["port"], "9123")

    def test_game_variant_starts_the_game_window_on_a_known_server(self):
        launcher, game = document()["global"], document(game=True)["global"]
        self.assertEqual(launcher["firsturl"], "")
        url = game["firsturl"]
        self.assertTrue(2 < len(url.encode("gbk")) < 128)
        self.assertIn(server_number(url), demo_service.SERVERS)
        self.assertIn(game["maxheader"], url)
        self.assertRegex(url, re.escape(game["serverindexheader"]) + r"\d+&")
        self.assertEqual({k: v for k, v in game.items() if k != "firsturl"},
                         {k: v for k, v in launcher.items() if k != "firsturl"})

    def test_release_variant_updates_and_shows_its_version(self):
        plain = document()["global"]
        self.assertEqual((plain["versionurl"], plain["updatekey"], plain["version"]), ("", "", "1.0.0"))
        release = document(update_key=ReleaseTest.KEY, version="1.0.1")["global"]
        self.assertEqual(release["updatekey"], ReleaseTest.KEY)
        self.assertEqual(release["versionurl"], "http://127.0.0.1:8321/release/version.json")
        self.assertEqual(release["version"], "1.0.1")
        self.assertEqual(release["title"], plain["title"] + " 1.0.1")
        self.assertEqual({k: v for k, v in release.items() if k not in ("versionurl", "updatekey", "version", "title")},
                         {k: v for k, v in plain.items() if k not in ("versionurl", "updatekey", "version", "title")})



if __name__ == "__main__":
    unittest.main()
