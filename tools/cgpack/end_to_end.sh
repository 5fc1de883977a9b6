#!/usr/bin/env bash
# Packs a folder made here with cgpack build, then checks, shows and previews
# the package: a clean package passes, the same folder packed without
# conversion (UTF-8 with its byte-order mark) passes too, read as UTF-8, and
# a GBK document behind a byte-order mark trips over the mark, and dist
# refuses it.
set -euo pipefail
cgpack=$1
work=$2
rm -rf "$work"
mkdir -p "$work/pkg/config"

python3 - "$work/pkg/config" <<'PY'
import struct, sys, zlib
def png(path, width, height):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
    raw = b"".join(b"\0" + b"\x10\x20\x30\xff" * width for _ in range(height))
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    open(path, "wb").write(data)
folder = sys.argv[1]
png(folder + "/main1.png", 40, 30)
png(folder + "/style.png", 100, 100)
png(folder + "/logo.png", 8, 8)
for state in "ndo":
    png(folder + "/1_%s.png" % state, 10, 10)
PY

# Saved by an editor that writes a byte-order mark.
printf '\xef\xbb\xbf[global]\ngameheader=/game/\nlinkCount=2\ntitle=游戏客户端\npicCount=1\n'\
'edgeImage1=1\nedgeImage2=1\nedgeImage3=1\nedgeImage4=1\nedgeImage5=1\nedgeImage6=1\nedgeImage7=1\nedgeImage8=1\n'\
'gameButtonCount=1\n[link1]\nurl=http://example.com/\ntype=1\n[link2]\nurl=http://example.com/login\ntype=4\n'\
'width=300\nheight=200\n[gamePic1]\nx=0\ny=0\nwidth=20\nheight=20\ninterval=2\n[gamebutton1]\nx=-30\ntype=3\nimage=1\n'\
'title=关闭\n' > "$work/pkg/config/cg.txt"

"$cgpack" build "$work/pkg" -o "$work/config.zip"
"$cgpack" check "$work/config.zip" | tee "$work/check.txt"
grep -q '^0 error(s), 0 warning(s)$' "$work/check.txt"
"$cgpack" show "$work/config.zip" > "$work/show.txt"
grep -q '^title=游戏客户端$' "$work/show.txt"
grep -q '^title=关闭$' "$work/show.txt"

grep -q '^config/cg.txt: the client reads its texts as code page 936 (GBK, Simplified Chinese)$' "$work/check.txt"

"$cgpack" build "$work/pkg" -o "$work/raw.zip" --encoding none
"$cgpack" check "$work/raw.zip" | tee "$work/raw.txt"
grep -q '^config/cg.txt: the client reads its texts as UTF-8 (its byte-order mark skipped)$' "$work/raw.txt"
grep -q '^0 error(s), 0 warning(s)$' "$work/raw.txt"
"$cgpack" show "$work/raw.zip" > "$work/raw-show.txt"
grep -q '^title=游戏客户端$' "$work/raw-show.txt"

# A GBK document behind the mark an editor left: the mark hides [global].
cp -r "$work/pkg" "$work/pkg-gbk"
{ printf '\xef\xbb\xbf'; tail -c +4 "$work/pkg/config/cg.txt" | iconv -f UTF-8 -t GBK; } > "$work/pkg-gbk/config/cg.txt"
"$cgpack" build "$work/pkg-gbk" -o "$work/marked.zip" --encoding none
status=0
"$cgpack" check "$work/marked.zip" > "$work/marked.txt" || status=$?
cat "$work/marked.txt"
[ "$status" -eq 2 ]
grep -q '^config/cg.txt:1: error: the document starts with a UTF-8 byte-order mark but is not UTF-8' "$work/marked.txt"
# The title has no rectangle (titleWidth and titleHeight are left out) and
# the page is larger than the 40 x 30 launcher picture, over the button: the
# preview draws everything and lists those problems the way check lists.
status=0
"$cgpack" preview "$work/config.zip" -o "$work/preview" > "$work/preview.txt" || status=$?
cat "$work/preview.txt"
[ "$status" -eq 1 ]
for picture in launcher game game-restored game-hover; do
  file "$work/preview/$picture.png" | grep -q 'PNG image data'
done
grep -q '^config/cg.txt:[0-9]*: warning: the title with a server name ("游戏客户端双线1区", .*) does not fit its rectangle titleWidth x titleHeight = 0 x 0' "$work/preview.txt"
grep -q '^config/cg.txt:18: warning: the page of \[link2\] at (0,0)-(300,200) reaches beyond config/main1.png (40 x 30)' "$work/preview.txt"
grep -q '^0 error(s), 3 warning(s)$' "$work/preview.txt"

status=0
"$cgpack" dist "$work/marked.zip" -o "$work/GameSetup.exe" --name 游戏 > "$work/dist.txt" 2>&1 || status=$?
cat "$work/dist.txt"
[ "$status" -eq 2 ]
grep -q '^marked.zip: error: \|^config/cg.txt:1: error: the document starts with a UTF-8 byte-order mark' "$work/dist.txt"
[ ! -e "$work/GameSetup.exe" ]
echo "end to end: ok"
