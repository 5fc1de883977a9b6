#!/usr/bin/env python3
"""Packages made by the zip tools operators use, in each method and form
they offer, checked by cgpack and read by the client's own package store.

  zip_tools.py --work DIR [--cgpack CGPACK]
               [--client-tests WIN_TESTS.EXE --runner WINE_RUNNER]

Every package a tool makes in Store or Deflate, whatever records it writes
(data descriptors, zip64), must check clean and open in the client; every
other must be refused, with its cause named by check and the client's own
start-up box. The packages are made here, from one small valid package.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

OK = None
PASSWORD = "protected by a password: the client reads no encrypted entry"
NOT_ZIP = "not a zip archive the client can open"


def compressed_with(name, number):
    return "compressed with %s (method %d): the client reads only Deflate (8) and Store (0)" % (name, number)


def infozip(*options, stream=False):
    return ["zip", "-q", "-r", *options, "-" if stream else "{out}", "config"], stream


def sevenzip(*options):
    return ["7zz", "a", "-tzip", "-bso0", "-bsp0", *options, "{out}", "config"], False


def bsdtar(*options, stream=False):
    return ["bsdtar", "-c", "-f", "-" if stream else "{out}", "--format", "zip", *options, "config"], stream


def python_zipfile(method, stream=False, zip64=False):
    return ("python", method, stream, zip64), stream


# name, how it is made, what check says of config/cg.txt (OK: the package
# checks clean; NOT_ZIP: of the package itself), what the tool must have
# written for the row to mean anything: cg.txt's method, data descriptors,
# zip64 fields, a password.
TOOLS = [
    ("infozip-deflate", infozip(), OK, dict(method=8)),
    ("infozip-store", infozip("-0"), OK, dict(method=0)),
    ("infozip-descriptors", infozip("-fd"), OK, dict(method=8, descriptors=True)),
    ("infozip-stream", infozip(stream=True), OK, dict(method=8, descriptors=True)),
    ("infozip-zip64", infozip("-fz"), OK, dict(method=8, zip64="directory")),
    # With data descriptors (a pipe, or -fd) zip 3.0 writes no zip64 end
    # record, yet its end record points to one: neither its own unzip nor
    # 7-Zip nor bsdtar opens the result.
    ("infozip-zip64-stream", infozip("-fz", stream=True), NOT_ZIP, None),
    ("infozip-bzip2", infozip("-Z", "bzip2"), compressed_with("BZip2", 12), dict(method=12)),
    ("infozip-password", infozip("-P", "secret"), PASSWORD, dict(method=8, encrypted=True)),
    ("7zip-copy", sevenzip("-mm=Copy"), OK, dict(method=0)),
    ("7zip-deflate", sevenzip("-mm=Deflate"), OK, dict(method=8)),
    ("7zip-deflate64", sevenzip("-mm=Deflate64"), compressed_with("Deflate64", 9), dict(method=9)),
    ("7zip-bzip2", sevenzip("-mm=BZip2"), compressed_with("BZip2", 12), dict(method=12)),
    ("7zip-lzma", sevenzip("-mm=LZMA"), compressed_with("LZMA", 14), dict(method=14)),
    ("7zip-ppmd", sevenzip("-mm=PPMd"), compressed_with("PPMd", 98), dict(method=98)),
    ("7zip-zipcrypto", sevenzip("-psecret", "-mem=ZipCrypto"), PASSWORD, dict(method=8, encrypted=True)),
    ("7zip-aes256", sevenzip("-psecret", "-mem=AES256"), PASSWORD, dict(method=99, encrypted=True)),
    ("bsdtar-deflate", bsdtar(), OK, dict(method=8, descriptors=True)),
    ("bsdtar-store", bsdtar("--options", "zip:compression=store"), OK, dict(method=0)),
    ("bsdtar-zip64", bsdtar("--options", "zip:zip64"), OK, dict(method=8, zip64="local")),
    ("bsdtar-stream", bsdtar(stream=True), OK, dict(method=8, descriptors=True)),
    ("bsdtar-zipcrypt", bsdtar("--options", "zip:encryption=zipcrypt", "--passphrase", "secret"), PASSWORD,
     dict(method=8, encrypted=True)),
    ("bsdtar-aes256", bsdtar("--options", "zip:encryption=aes256", "--passphrase", "secret"), PASSWORD,
     dict(method=99, encrypted=True)),
    ("python-stored", python_zipfile(zipfile.ZIP_STORED), OK, dict(method=0)),
    ("python-deflated", python_zipfile(zipfile.ZIP_DEFLATED), OK, dict(method=8)),
    ("python-stream", python_zipfile(zipfile.ZIP_DEFLATED, stream=True), OK, dict(method=8, descriptors=True)),
    ("python-zip64", python_zipfile(zipfile.ZIP_DEFLATED, zip64=True), OK, dict(method=8, zip64="local")),
    ("python-bzip2", python_zipfile(zipfile.ZIP_BZIP2), compressed_with("BZip2", 12), dict(method=12)),
    ("python-lzma", python_zipfile(zipfile.ZIP_LZMA), compressed_with("LZMA", 14), dict(method=14)),
]

DOCUMENT = """[global]
gameheader=/game/
linkCount=2
title=Client
titleColor=16777215
titlex=10
titley=4
titleWidth=300
titleHeight=20
picCount=2
edgeImage1=1
edgeImage2=1
edgeImage3=1
edgeImage4=1
edgeImage5=1
edgeImage6=1
edgeImage7=1
edgeImage8=1
gameButtonCount=1
closeMsg=Close the game?
[link1]
url=http://127.0.0.1/home
x=4
y=4
width=10
height=10
type=1
[link2]
url=http://127.0.0.1/login
x=0
y=0
width=40
height=20
type=4
[gamePic1]
x=0
y=0
width=20
height=20
[gamePic2]
x=20
y=0
width=10
height=10
interval=2
[gamebutton1]
x=-30
y=2
type=3
image=2
title=Close
"""


def png(width, height, seed):
    """A picture with a different colour in every pixel, so that it is not
    all one run of bytes."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
    rows = []
    for y in range(height):
        row = bytearray(b"\0")
        for x in range(width):
            row += bytes(((x * 7 + seed) & 255, (y * 5 + seed) & 255, (x * y + seed) & 255, 255))
        rows.append(bytes(row))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def make_folder(folder):
    config = os.path.join(folder, "config")
    os.makedirs(config)
    files = {
        "cg.txt": DOCUMENT.replace("\n", "\r\n").encode("ascii"),
        "main1.png": png(60, 40, 1),
        "style.png": png(100, 100, 2),
        "logo.png": png(16, 16, 3),
        "1_n.png": png(10, 10, 4),
        "1_d.png": png(10, 10, 5),
        "1_o.png": png(10, 10, 6),
    }
    for name, data in files.items():
        with open(os.path.join(config, name), "wb") as f:
            f.write(data)
    return sorted("config/" + name for name in files)


class Unseekable:
    """A stream that only takes bytes, as a pipe does."""
    def __init__(self):
        self.data = bytearray()

    def write(self, data):
        self.data += data
        return len(data)

    def flush(self):
        pass


def make_with_python(folder, names, out, method, stream, zip64):
    target = Unseekable() if stream else open(out, "wb")
    with zipfile.ZipFile(target, "w", compression=method) as archive:
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = method
            with archive.open(info, "w", force_zip64=zip64) as entry:
                entry.write(data)
    if stream:
        with open(out, "wb") as f:
            f.write(target.data)
    else:
        target.close()


def make(row, folder, names, out):
    (how, stream) = row[1]
    if how[0] == "python":
        make_with_python(folder, names, out, how[1], how[2], how[3])
        return
    command = [part.replace("{out}", out) for part in how]
    done = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE if stream else subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr.decode()))
    if stream:
        with open(out, "wb") as f:
            f.write(done.stdout)


def extra_ids(extra):
    ids, pos = set(), 0
    while pos + 4 <= len(extra):
        kind, size = struct.unpack_from("<HH", extra, pos)
        ids.add(kind)
        pos += 4 + size
    return ids


def written(path):
    """What the tool wrote for each file entry: method, flags and where zip64
    fields stand."""
    with open(path, "rb") as f:
        data = f.read()
    facts = {}
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            if info.filename.endswith("/"):
                continue
            offset = info.header_offset
            _, _, _, _, _, _, _, _, _, name_length, extra_length = struct.unpack_from("<IHHHHHIIIHH", data, offset)
            local_extra = data[offset + 30 + name_length:offset + 30 + name_length + extra_length]
            facts[info.filename] = dict(
                method=info.compress_type,
                descriptors=bool(info.flag_bits & 8),
                encrypted=bool(info.flag_bits & 1),
                zip64_directory=1 in extra_ids(info.extra),
                zip64_local=1 in extra_ids(local_extra),
            )
    return facts


def check_written(name, facts, names, wants):
    problems = []
    if sorted(facts) != names:
        problems.append("entries %s" % sorted(facts))
    document = facts.get("config/cg.txt", {})
    if document.get("method") != wants["method"]:
        problems.append("config/cg.txt in method %s, not %s" % (document.get("method"), wants["method"]))
    for entry, fact in sorted(facts.items()):
        if wants.get("descriptors") and not fact["descriptors"]:
            problems.append("%s without a data descriptor" % entry)
        if wants.get("encrypted") and not fact["encrypted"]:
            problems.append("%s without a password" % entry)
        if wants.get("zip64") == "directory" and not fact["zip64_directory"]:
            problems.append("%s without zip64 fields in the directory" % entry)
        if wants.get("zip64") == "local" and not (fact["zip64_local"] or fact["zip64_directory"]):
            problems.append("%s without zip64 fields" % entry)
    if problems:
        raise AssertionError("%s did not write what its row is for: %s" % (name, "; ".join(problems)))


def run_check(cgpack, path, says):
    done = subprocess.run([cgpack, "check", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = done.stdout.decode("utf-8", "replace")
    lines = output.splitlines()
    if says is OK:
        if done.returncode != 0 or lines[-1:] != ["0 error(s), 0 warning(s)"]:
            return "should check clean, got status %d:\n%s" % (done.returncode, output)
        return None
    errors = [line for line in lines if ": error: " in line]
    if done.returncode != 2:
        return "should be refused (status 2), got %d:\n%s" % (done.returncode, output)
    entry = os.path.basename(path) if says == NOT_ZIP else "config/cg.txt"
    if not any(line.startswith("%s: error: %s" % (entry, says)) for line in errors):
        return "%s should be refused with %r:\n%s" % (entry, says, output)
    # Every entry refused is refused for the cause the tool gave it, never
    # as damage.
    wrong = [line for line in errors if says.split(":")[0] not in line]
    if wrong:
        return "refused for another cause:\n%s" % "\n".join(wrong)
    return None


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_client_tests(runner, tests, packages):
    env = dict(os.environ, GC_TOOL_PACKAGES=windows_path(packages))
    done = subprocess.run([runner, tests, "--gtest_filter=ToolPackages.*"], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    output = done.stdout.decode("utf-8", "replace")
    print(output)
    if done.returncode != 0 or "[  PASSED  ] 1 test" not in output or "SKIPPED" in output:
        return "the client's package store did not read them as it should (status %d)" % done.returncode
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--cgpack")
    parser.add_argument("--client-tests")
    parser.add_argument("--runner")
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    folder = os.path.join(args.work, "folder")
    packages = os.path.join(args.work, "packages")
    os.makedirs(packages)
    names = make_folder(folder)

    failures = []
    manifest = []
    for row in TOOLS:
        name, _, says, wants = row
        out = os.path.join(packages, name + ".zip")
        make(row, folder, names, out)
        if wants is not None:
            check_written(name, written(out), names, wants)
        # The client's start-up box for the Windows test: none, "OpenZip失败"
        # or "读取ini文件失败".
        box = "ok" if says is OK else "archive" if says == NOT_ZIP else "document"
        manifest.append("%s.zip\t%s\n" % (name, box))
        if args.cgpack:
            problem = run_check(args.cgpack, out, says)
            print("%-22s %s" % (name, "clean" if says is OK else "refused: " + says.split(":")[0]) +
                  ("" if problem is None else "  FAILED"))
            if problem is not None:
                failures.append("%s: %s" % (name, problem))
    with open(os.path.join(packages, "packages.txt"), "w", encoding="ascii") as f:
        f.writelines(manifest)

    if args.client_tests:
        problem = run_client_tests(args.runner, args.client_tests, packages)
        if problem is not None:
            failures.append(problem)

    for failure in failures:
        print("FAILED " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
