#!/usr/bin/env python3
"""The demo game's platform service on 127.0.0.1: the signed account lookups
the client makes, and the pages it shows (launcher, game, GM chat).

  demo_service.py [--port 8321] [--sign-key KEY] [--log FILE] [--release-dir DIR]

The sign key can also come from the environment (GC_DEMO_SIGN_KEY); it must
equal the `sign` setting of the package. It is never written to the log.

Lookups (urlplatform = http://127.0.0.1:PORT/platform/):
  /platform/?platform=P&gkey=G&skey=S&type=1&sign=MD5   user name
  /platform/?platform=P&gkey=G&skey=S&type=2&sign=MD5   GM chat page address
  /platform/N                                           name of server N
where MD5 is the lowercase hex digest of P + G + S + type + "#" + key.

A release (versionUrl = http://127.0.0.1:PORT/release/version.json): with
--release-dir, the files cgpack publish wrote there, served as they are
(static files, as any web server or CDN serves them).

Crash reports (crashUrl = http://127.0.0.1:PORT/crash): a POST of
multipart/form-data, gzip-compressed or not, with the minidump in the field
upload_file_minidump and the fields prod and ver, as crash services take
them from minidump clients. The last ones are kept (GET /crash lists them;
--crash-dir also writes each dump there).
"""
import argparse
import collections
import email.parser
import email.policy
import gzip
import hashlib
import io
import html
import http.server
import json
import os
import signal
import sys
import threading
import time
import urllib.parse

DEFAULT_PORT = 8321
DEFAULT_SIGN_KEY = "hlcs-demo-sign-2026"
PLATFORM_PATH = "/platform/"
DEFAULT_PLAYER = "逍遥剑客"
GM_NAME = "客服小龙女"
# Server number -> name. The client appends the name to its title as it is.
SERVERS = {"1": "·青龙殿·", "2": "·白虎堂·", "3": "·朱雀台·", "4": "·玄武门·"}
SERVER_STATE = {"1": "推荐", "2": "火爆", "3": "新服", "4": "维护中"}

RELEASE_PATH = "/release/"

CRASH_PATH = "/crash"
# Reports kept in memory, and the largest request taken (the client sends at most 2 MB).
KEPT_CRASHES = 10
MAX_CRASH_REQUEST = 4 << 20
MAX_CRASH_BODY = 64 << 20

# Reply codes of the signed lookups ("errno" is a JSON string; "0" is success).
OK, BAD_SIGN, MISSING, BAD_TYPE = "0", "1001", "1002", "1003"


def signed_text(platform, gkey, skey, type_digit, sign_key):
    return "%s%s%s%s#%s" % (platform, gkey, skey, type_digit, sign_key)


def signature(platform, gkey, skey, type_digit, sign_key):
    return hashlib.md5(signed_text(platform, gkey, skey, type_digit, sign_key).encode("utf-8")).hexdigest()


def raw_query(query):
    """Query parameters exactly as written: the client inserts its values
    without percent-encoding, so nothing is decoded. The first of two equal
    names counts."""
    params = {}
    for part in query.split("&"):
        if part:
            name, _, value = part.partition("=")
            params.setdefault(name, value)
    return params


class Platform:
    """What the service knows: its sign key, the current player and the GM
    chat. Each answer is (HTTP status, reply object, log note)."""

    def __init__(self, sign_key, base_url):
        self.sign_key = sign_key
        self.base_url = base_url
        self.player = DEFAULT_PLAYER
        self.lock = threading.Lock()
        self.chat = [(1, "gm", "欢迎来到幻龙传说！有任何问题请随时留言，GM会尽快回复。")]

    def lookup(self, query, player=None):
        params = raw_query(query)
        missing = [k for k in ("platform", "gkey", "skey", "type", "sign") if k not in params]
        if missing:
            return 200, {"errno": MISSING, "msg": "missing " + ",".join(missing)}, \
                "signed lookup without " + ",".join(missing)
        kind = params["type"]
        what = {"1": "user-name lookup (type 1)", "2": "chat lookup (type 2)"}.get(kind)
        if what is None:
            return 200, {"errno": BAD_TYPE, "msg": "unknown type"}, "signed lookup of unknown type %r" % kind
        expected = signature(params["platform"], params["gkey"], params["skey"], kind, self.sign_key)
        if params["sign"] != expected:
            return 200, {"errno": BAD_SIGN, "msg": "sign error"}, \
                "%s, skey %s: signature WRONG (the package's sign setting differs from the service's key)" % (
                    what, params["skey"])
        if kind == "1":
            name = player or self.player
            return 200, {"errno": OK, "msg": "ok", "data": {"user_name": name}}, \
                "%s, skey %s: signature ok -> %s" % (what, params["skey"], name)
        gsurl = "%s/chat.html?skey=%s" % (self.base_url, urllib.parse.quote(params["skey"]))
        return 200, {"errno": OK, "msg": "ok", "data": {"gsurl": gsurl}}, \
            "%s, skey %s: signature ok -> %s" % (what, params["skey"], gsurl)

    def server_name(self, number):
        if number == "":
            return 200, {"errno": MISSING, "msg": "no server number"}, \
                "server-name lookup without a server number (the game address had no skey=N&)"
        name = SERVERS.get(number)
        if name is None:
            return 404, {"errno": "404", "msg": "no such server"}, "server-name lookup: no server %r" % number
        return 200, {"servername": name}, "server-name lookup, server %s -> %s" % (number, name)

    def post_chat(self, who, text):
        with self.lock:
            self.chat.append((self.chat[-1][0] + 1, who, text))

    def chat_since(self, since):
        with self.lock:
            return [{"id": i, "who": who, "text": text} for i, who, text in self.chat if i > since]


# ---------------------------------------------------------------- pages

STYLE = """
body{margin:0;font:14px "Microsoft YaHei","SimSun",sans-serif;color:#f6e6c0;
 background:#2a0709;background:linear-gradient(#3a0b0e,#16040a)}
a{color:#ffd878}
h1,h2{margin:0 0 10px;color:#ffd878;font-weight:bold;text-shadow:0 1px 2px #000}
.box{margin:14px;padding:12px 16px;border:1px solid #b88a3c;border-radius:6px;
 background:#4a0c10;background:rgba(90,14,18,.85);box-shadow:inset 0 0 12px #000}
.btn{display:inline-block;margin:4px;padding:6px 14px;border:1px solid #e8c070;border-radius:14px;
 color:#3c1608;text-decoration:none;font-weight:bold;cursor:pointer;
 background:#e8b850;background:linear-gradient(#ffe6a0,#c08a34)}
.btn:hover{background:#ffe6a0}
input{padding:5px;border:1px solid #b88a3c;background:#fff8e6;color:#3c1608}
.muted{color:#c8a070;font-size:12px}
#log{height:120px;overflow:auto;font:12px monospace;background:#1a0406;padding:6px;border:1px solid #7a5424}
"""


def page(title, body, script=""):
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
            "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"
            "<title>%s</title><style>%s</style></head><body>%s"
            "<script type=\"text/javascript\">%s</script></body></html>" % (html.escape(title), STYLE, body, script))


def launcher_page(player, logged_in):
    if not logged_in:
        body = """<div class="box"><h1>幻龙传说 · 登录</h1>
<form method="get" action="/launcher.html">
<p>账号 <input name="user" value="%s" size="18"> 密码 <input name="password" type="password" size="18"></p>
<p><input class="btn" type="submit" value="登录游戏"></p></form>
<p class="muted">演示平台：任意账号密码均可登录。</p></div>""" % html.escape(player)
        return page("幻龙传说", body)
    rows = "".join(
        "<a class=\"btn\" href=\"/game/play.html?sid=%s&amp;skey=%s&amp;from=launcher\">%s服 %s"
        " <span class=\"muted\">%s</span></a>" % (n, n, n, html.escape(name.strip("·")), SERVER_STATE[n])
        for n, name in sorted(SERVERS.items()))
    body = """<div class="box"><h1>欢迎，%s</h1><p>请选择服务器：</p><p>%s</p>
<p class="muted">点击服务器后登录器关闭，游戏窗口打开。<a href="/launcher.html?logout=1">切换账号</a></p></div>""" % (
        html.escape(player), rows)
    return page("幻龙传说 · 选择服务器", body)


GAME_SCRIPT = """
var logBox = document.getElementById('log');
function log(text) {
  var line = document.createElement('div');
  line.appendChild(document.createTextNode(text));
  logBox.insertBefore(line, logBox.firstChild);
}
// The client's actions take the action number as text: a script number
// arrives as a 4-byte integer variant, which the client does not act on.
function client(action, text) {
  try {
    if (text === undefined) window.external.JsCallClient(action);
    else window.external.JsCallClient(action, text);
    log('JsCallClient(' + action + (text === undefined ? '' : ', ' + text) + ')');
  } catch (e) { log('JsCallClient(' + action + ') unavailable: not inside the game client'); }
}
function is360() {
  try { window.external.Is360Game(); log('Is360Game()'); } catch (e) { log('Is360Game() unavailable'); }
}
// Called by the client on every right button press (2) and release (3),
// with the point in page coordinates and the Shift state.
function clientCallJs(kind, x, y, shift) {
  log('clientCallJs(' + kind + ', ' + x + ', ' + y + ', ' + shift + ')' +
      (kind == '2' ? ' right button down' : kind == '3' ? ' right button up' : ''));
  return 1;
}
function isReady() { log('isReady()'); return 1; }
client('4', PAY_URL);
is360();
"""


def game_page(sid, skey, player, base_url):
    server = SERVERS.get(sid, "")
    pay = "%s/site/pay.html?skey=%s&user=%s" % (base_url, urllib.parse.quote(skey),
                                                 urllib.parse.quote(player))
    body = """<div class="box"><h1>幻龙传说 %s服 %s</h1>
<p>玩家：<b>%s</b>　服务器编号 sid=%s，skey=%s</p>
<p><span class="btn" onclick="client('6', '%s服 ' + new Date().toLocaleTimeString())">改标题（动作 6）</span>
<span class="btn" onclick="client('4', PAY_URL)">设置充值链接（动作 4）</span>
<span class="btn" onclick="is360()">Is360Game</span>
<span class="btn" onclick="client('2')">重启客户端（动作 2）</span>
<span class="btn" onclick="client('1')">退出游戏（动作 1）</span></p>
<p class="muted">在游戏区域按下鼠标右键，客户端调用 clientCallJs 和 isReady。</p>
<div id="log"></div></div>""" % (html.escape(sid), html.escape(server.strip("·")), html.escape(player),
                                 html.escape(sid), html.escape(skey), html.escape(sid))
    return page("幻龙传说", body, "var PAY_URL = %s;\n%s" % (json.dumps(pay), GAME_SCRIPT))


CHAT_SCRIPT = """
var lastId = 0, first = true;
function parse(text) { return window.JSON ? JSON.parse(text) : eval('(' + text + ')'); }
function show(m) {
  var line = document.createElement('div');
  line.className = m.who == 'gm' ? 'gm' : 'me';
  line.appendChild(document.createTextNode((m.who == 'gm' ? GM_NAME : '我') + '：' + m.text));
  document.getElementById('log').appendChild(line);
}
function request(url, done) {
  var x = new XMLHttpRequest();
  x.onreadystatechange = function () { if (x.readyState == 4 && x.status == 200) done(parse(x.responseText)); };
  x.open('GET', url + (url.indexOf('?') < 0 ? '?' : '&') + 't=' + new Date().getTime(), true);
  x.send(null);
}
// A GM message that arrives while the page is open makes the client's GM
// button blink.
function poll() {
  request('/chat/poll?since=' + lastId, function (list) {
    var fresh = false;
    for (var i = 0; i < list.length; i++) {
      show(list[i]); lastId = list[i].id;
      if (list[i].who == 'gm') fresh = true;
    }
    if (fresh && !first) { try { window.external.getNewMsg(); } catch (e) {} }
    first = false;
  });
}
function send() {
  var box = document.getElementById('text');
  if (!box.value) return false;
  request('/chat/send?text=' + encodeURIComponent(box.value), function () { poll(); });
  box.value = '';
  return false;
}
try { window.external.getGsName(GM_NAME); } catch (e) {}
poll();
setInterval(poll, 3000);
"""


def chat_page(skey):
    body = """<div class="box" style="margin:6px"><h2>GM 客服 · %s</h2>
<div id="log" style="height:250px"></div>
<form onsubmit="return send()"><input id="text" size="36"> <input class="btn" type="submit" value="发送"></form>
</div>""" % html.escape(skey)
    return page("GM 客服", body, "var GM_NAME = %s;\n%s" % (json.dumps(GM_NAME), CHAT_SCRIPT))


SITE = {
    "/site/home.html": ("幻龙传说官网", "<h1>幻龙传说官方网站</h1><p>新服“玄武门”即将开启，敬请期待！</p>"),
    "/site/forum.html": ("幻龙传说论坛", "<h1>玩家论坛</h1><p>攻略、组队、交易，尽在论坛。</p>"),
    "/site/pay.html": ("幻龙传说充值", "<h1>账号充值</h1><p>演示平台不收取任何费用。</p>"),
}


def index_page(base_url):
    links = "".join("<li><a href=\"%s\">%s</a></li>" % (p, p) for p in (
        "/launcher.html", "/game/play.html?sid=1&amp;skey=1&amp;from=browser", "/chat.html?skey=s1",
        "/platform/1", "/chat/push?text=GM%E6%B6%88%E6%81%AF"))
    return page("幻龙传说 演示平台", "<div class=\"box\"><h1>演示平台 %s</h1><ul>%s</ul></div>" % (
        html.escape(base_url), links))


# ---------------------------------------------------------------- HTTP

def read_crash_report(headers, raw):
    """The fields of a crash report upload: {"prod", "ver", "dump"}, or a
    text saying why it is none."""
    if headers.get("Content-Encoding", "").strip().lower() == "gzip":
        try:
            with gzip.GzipFile(fileobj=io.BytesIO(raw)) as unzipped:
                raw = unzipped.read(MAX_CRASH_BODY + 1)
        except (OSError, EOFError):
            return "the gzip encoding is broken"
        if len(raw) > MAX_CRASH_BODY:
            return "larger than %d bytes unpacked" % MAX_CRASH_BODY
    content_type = headers.get("Content-Type", "")
    if not content_type.lower().startswith("multipart/form-data"):
        return "not multipart/form-data"
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + raw)
    fields = {}
    for part in message.iter_parts():
        name = part.get_param("name", header="content-disposition")
        if name:
            fields[name] = part.get_payload(decode=True) or b""
    if "upload_file_minidump" not in fields:
        return "no upload_file_minidump field"
    dump = fields["upload_file_minidump"]
    if not dump.startswith(b"MDMP"):
        return "upload_file_minidump is no minidump"
    return {"prod": fields.get("prod", b"").decode("utf-8", "replace"),
            "ver": fields.get("ver", b"").decode("utf-8", "replace"), "dump": dump}


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "HlcsDemoPlatform/1.0"

    def log_message(self, fmt, *args):
        pass  # each request is logged once, with what it meant

    def note(self, status, text):
        self.server.log("%s %s %d %s" % (self.command, self.path, status, text))

    def send(self, status, body, content_type, extra=()):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        # Lookups and pages change from run to run; the client's HTTP layer
        # must not answer them from its cache.
        self.send_header("Cache-Control", "no-store, no-cache")
        self.send_header("Pragma", "no-cache")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def send_json(self, status, reply, note):
        self.send(status, json.dumps(reply, ensure_ascii=False), "application/json; charset=utf-8")
        self.note(status, note)

    def send_page(self, body, note="", extra=()):
        self.send(200, body, "text/html; charset=utf-8", extra)
        self.note(200, note)

    def send_release_file(self, name):
        """A file of the release folder by its plain name: nothing above or
        beside the folder, no hidden files."""
        folder = self.server.release_dir
        name = urllib.parse.unquote(name)
        if not folder or not name or name.startswith(".") or "/" in name or "\\" in name \
                or name not in os.listdir(folder):
            self.send(404, "not found\n", "text/plain; charset=utf-8")
            self.note(404, "release: no such file")
            return
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        kind = "application/json" if name.endswith(".json") else "application/octet-stream"
        self.send(200, data, kind)
        self.note(200, "release: %s (%d bytes)" % (name, len(data)))

    def cookie_player(self):
        for part in self.headers.get("Cookie", "").split(";"):
            name, _, value = part.strip().partition("=")
            if name == "demo_user" and value:
                return urllib.parse.unquote(value)
        return None

    def do_HEAD(self):
        self.do_GET()

    def do_POST(self):
        path = self.path.partition("?")[0]
        if path != CRASH_PATH:
            self.send(404, "not found\n", "text/plain; charset=utf-8")
            self.note(404, "not found")
            return
        try:
            length = int(self.headers.get("Content-Length", ""))
        except ValueError:
            length = -1
        if length < 0 or length > MAX_CRASH_REQUEST:
            self.send(413, "a report of at most %d bytes, with its length\n" % MAX_CRASH_REQUEST,
                      "text/plain; charset=utf-8")
            self.note(413, "crash report refused: length %d" % length)
            self.close_connection = True
            return
        report = read_crash_report(self.headers, self.rfile.read(length))
        if isinstance(report, str):
            self.send(400, report + "\n", "text/plain; charset=utf-8")
            self.note(400, "crash report refused: " + report)
            return
        number = self.server.keep_crash(report)
        self.send(200, "CrashID=demo-%d\n" % number, "text/plain; charset=utf-8")
        self.note(200, "crash report %d: %s %s, minidump of %d bytes" % (number, report["prod"], report["ver"],
                                                                         len(report["dump"])))

    def do_GET(self):
        platform = self.server.platform
        path, _, query = self.path.partition("?")
        params = {k: v[0] for k, v in urllib.parse.parse_qs(query).items()}
        if path.startswith(PLATFORM_PATH):
            rest = path[len(PLATFORM_PATH):]
            if query and not rest:
                status, reply, note = platform.lookup(query, self.cookie_player())
            else:
                status, reply, note = platform.server_name(rest)
            self.send_json(status, reply, note)
        elif path == "/launcher.html":
            if params.get("logout"):
                self.send_page(launcher_page(platform.player, False), "launcher: log in",
                               [("Set-Cookie", "demo_user=; Path=/")])
            elif params.get("user", "").strip():
                platform.player = params["user"].strip()[:20]
                cookie = "demo_user=%s; Path=/" % urllib.parse.quote(platform.player)
                self.send_page(launcher_page(platform.player, True),
                               "launcher: %s logged in, choosing a server" % platform.player,
                               [("Set-Cookie", cookie)])
            else:
                self.send_page(launcher_page(self.cookie_player() or platform.player, False), "launcher: log in")
        elif path == "/game/play.html":
            sid, skey = params.get("sid", ""), params.get("skey", "")
            player = self.cookie_player() or platform.player
            self.send_page(game_page(sid, skey, player, self.server.base_url),
                           "game page, server %s, player %s" % (sid or "?", player))
        elif path == "/chat.html":
            self.send_page(chat_page(params.get("skey", "")), "GM chat page")
        elif path == "/chat/poll":
            since = params.get("since", "")
            since = int(since) if since.isdigit() else 0
            messages = platform.chat_since(since)
            self.send(200, json.dumps(messages, ensure_ascii=False), "application/json; charset=utf-8")
            if messages:
                self.note(200, "chat: %d new message(s)" % len(messages))
        elif path in ("/chat/send", "/chat/push"):
            text = params.get("text", "").strip()[:200]
            if text:
                if path == "/chat/send":
                    platform.post_chat("me", text)
                    platform.post_chat("gm", "收到您的留言：“%s”，GM正在处理，请稍候。" % text)
                else:
                    platform.post_chat("gm", text)
            self.send_json(200, {"errno": OK}, "chat: %s %s" % ("player wrote" if path == "/chat/send"
                                                                 else "GM message pushed", text))
        elif path in SITE:
            title, body = SITE[path]
            self.send_page(page(title, "<div class=\"box\">%s</div>" % body), "site page")
        elif path.startswith(RELEASE_PATH):
            self.send_release_file(path[len(RELEASE_PATH):])
        elif path == CRASH_PATH:
            listed = "".join("%d %s %s %d\n" % (n, r["prod"], r["ver"], len(r["dump"]))
                             for n, r in self.server.crash_list())
            self.send(200, listed, "text/plain; charset=utf-8")
        elif path == "/health":
            self.send(200, "ok\n", "text/plain; charset=utf-8")
        elif path in ("/", "/index.html"):
            self.send_page(index_page(self.server.base_url), "index")
        else:
            self.send(404, "not found\n", "text/plain; charset=utf-8")
            self.note(404, "not found")


class Service(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, port, sign_key, log_stream=None, host="127.0.0.1"):
        super().__init__((host, port), Handler)
        self.base_url = "http://%s:%d" % (host, self.server_address[1])
        self.platform = Platform(sign_key, self.base_url)
        self.log_streams = [log_stream or sys.stderr]
        self.log_lock = threading.Lock()
        self.crashes = collections.deque(maxlen=KEPT_CRASHES)
        self.crash_count = 0
        self.crash_dir = None
        self.release_dir = None

    def keep_crash(self, report):
        with self.log_lock:
            self.crash_count += 1
            self.crashes.append((self.crash_count, report))
            number = self.crash_count
        if self.crash_dir:
            with open(os.path.join(self.crash_dir, "crash-%d.dmp" % number), "wb") as out:
                out.write(report["dump"])
        return number

    def crash_list(self):
        with self.log_lock:
            return list(self.crashes)

    def log(self, line):
        line = "%s %s\n" % (time.strftime("%H:%M:%S"), line)
        with self.log_lock:
            for stream in self.log_streams:
                stream.write(line)
                stream.flush()


def main():
    parser = argparse.ArgumentParser(description="The demo game's platform service.")
    parser.add_argument("--port", type=int, default=DEFAULT_PORT)
    parser.add_argument("--sign-key", default=os.environ.get("GC_DEMO_SIGN_KEY", DEFAULT_SIGN_KEY),
                        help="the sign key (default: the demo package's)")
    parser.add_argument("--log", help="also append the log to this file")
    parser.add_argument("--crash-dir", help="also write each crash report's minidump into this folder")
    parser.add_argument("--release-dir", help="serve the release cgpack publish wrote here under %s" % RELEASE_PATH)
    args = parser.parse_args()
    sys.stderr.reconfigure(errors="backslashreplace")
    # Ended by the demo script with SIGTERM: leave through the finally below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        service = Service(args.port, args.sign_key)
    except OSError as e:
        print("demo_service: cannot listen on 127.0.0.1:%d: %s" % (args.port, e.strerror), file=sys.stderr)
        return 1
    service.crash_dir = args.crash_dir
    service.release_dir = args.release_dir
    if args.log:
        service.log_streams.append(open(args.log, "a", encoding="utf-8"))
    service.log("demo platform service on %s (lookups under %s%s)" % (service.base_url, service.base_url,
                                                                       PLATFORM_PATH))
    try:
        service.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        service.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
