#!/usr/bin/env python3
"""Makes the demo's config.zip: demo/cg.txt stored in GBK with CRLF line ends,
and every picture the client reads, drawn from the settings' own numbers.

  make_demo_package.py OUT.zip [--game] [--port N] [--bad-sign] [--update-key KEY] [--update-url URL]
                       [--version V]

--game       the game variant: firstUrl names a game page of the demo
             service, so the client opens the game window at once.
--port N     the demo service's port in every address (default 8321).
--bad-sign   a sign key the service does not know, to show what a wrong
             `sign` setting looks like: every signed lookup is refused.
--update-key KEY
             updateKey (as cgpack keygen prints it) and versionUrl naming
             the demo service's release (RELEASE_PATH): the client updates.
--update-url URL
             versionUrl elsewhere than the demo service (with --update-key).
--version V  the release's version, also shown in the title ("幻龙传说 V").
"""
import argparse
import os
import re
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# No byte-code caches in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import demo_skin  # noqa: E402

DEFAULT_PORT = 8321
SOURCE = os.path.join(ROOT, "demo", "cg.txt")
# Server 1, reached without the launcher. skey must be followed by another
# parameter: the client takes the server number only from "skey=N&".
GAME_PATH = "/game/play.html?sid=1&skey=1&from=client"
BAD_SIGN = "not-the-platform-key"
# Where the demo service serves the release cgpack publish wrote.
RELEASE_PATH = "/release/version.json"
DEFAULT_VERSION = "1.0.0"


def set_global(text, key, value):
    """The document with `key` of section global set to `value` (the line is
    replaced where it is, so comments and order stay)."""
    pattern = re.compile(r"^(%s)[ \t]*=.*$" % re.escape(key), re.MULTILINE | re.IGNORECASE)
    if not pattern.search(text):
        raise ValueError("cg.txt has no %s line" % key)
    return pattern.sub(lambda m: "%s=%s" % (m.group(1), value), text, count=1)


def settings_text(port=DEFAULT_PORT, game=False, bad_sign=False, update_key=None, version=None, source=SOURCE,
                  update_url=None):
    with open(source, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("127.0.0.1:%d" % DEFAULT_PORT, "127.0.0.1:%d" % port)
    text = re.sub(r"^port=.*$", "port=%d" % port, text, count=1, flags=re.MULTILINE)
    if game:
        text = set_global(text, "firstUrl", "http://127.0.0.1:%d%s" % (port, GAME_PATH))
    if bad_sign:
        text = set_global(text, "sign", BAD_SIGN)
    if update_key:
        text = set_global(text, "updateKey", update_key)
        text = set_global(text, "versionUrl", update_url or "http://127.0.0.1:%d%s" % (port, RELEASE_PATH))
    if version and version != DEFAULT_VERSION:
        text = set_global(text, "version", version)
        title = re.search(r"^title=(.*)$", text, re.MULTILINE).group(1)
        text = set_global(text, "title", "%s %s" % (title, version))
    return text


def build(out, port=DEFAULT_PORT, game=False, bad_sign=False, update_key=None, version=None, update_url=None):
    text = settings_text(port, game, bad_sign, update_key, version, update_url=update_url)
    pictures = demo_skin.package_pictures(demo_skin.Settings(text))
    # The client reads the document in the system code page, GBK on a Chinese
    # system; no byte-order mark, which would hide the first section.
    document = text.replace("\r\n", "\n").replace("\n", "\r\n").encode("gbk")
    entries = [("config/cg.txt", document)] + sorted(pictures.items())
    with zipfile.ZipFile(out, "w") as z:
        for name, data in entries:
            # A fixed date, so that the same sources make the same package.
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--game", action="store_true")
    parser.add_argument("--port", type=int, default=DEFAULT_PORT)
    parser.add_argument("--bad-sign", action="store_true")
    parser.add_argument("--update-key")
    parser.add_argument("--update-url")
    parser.add_argument("--version")
    args = parser.parse_args()
    build(args.out, args.port, args.game, args.bad_sign, args.update_key, args.version, args.update_url)


if __name__ == "__main__":
    main()
