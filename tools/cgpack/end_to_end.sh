#!/usr/bin/env bash
# Packs a folder made here with cgpack build, then checks, shows and previews
# the package: a clean package passes, the same folder packed without
# conversion (UTF-8 with its byte-order mark) passes too, read as UTF-8, and
# a GBK document behind a byte-order mark trips over the mark, and dist
# refuses it. The config folder itself, its cg.txt saved as UTF-16 and
# litter beside it, packs to the same clean package; the README's sample
# cg.txt, with pictures of the sizes it names, checks clean; preview lists
# what check lists.
set -euo pipefail
cgpack=$1
work=$2
readme=$(cd "$(dirname "$0")/../.." && pwd)/README.md
rm -rf "$work"
mkdir -p "$work/pkg/config"

# png.py FOLDER NAME:WIDTHxHEIGHT...
cat > "$work/png.py" <<'PY'
import struct, sys, zlib
def png(path, width, height):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
    raw = b"".join(b"\0" + b"\x10\x20\x30\xff" * width for _ in range(height))
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    open(path, "wb").write(data)
for spec in sys.argv[2:]:
    name, size = spec.split(":")
    width, height = size.split("x")
    png(sys.argv[1] + "/" + name, int(width), int(height))
PY
python3 "$work/png.py" "$work/pkg/config" main1.png:40x30 style.png:100x100 logo.png:8x8 1_n.png:10x10 1_d.png:10x10 \
  1_o.png:10x10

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

# The config folder itself, as Notepad saves "Unicode", with an editor's
# backup (holding the sign secret) and the system's litter beside it.
cp -r "$work/pkg/config" "$work/flat"
{ printf '\xff\xfe'; tail -c +4 "$work/pkg/config/cg.txt" | iconv -f UTF-8 -t UTF-16LE; } > "$work/flat/cg.txt"
printf 'sign=secret\n' > "$work/flat/cg.txt.bak"
printf 'x' > "$work/flat/.DS_Store"
printf 'x' > "$work/flat/Thumbs.db"
"$cgpack" build "$work/flat" -o "$work/flat.zip" 2> "$work/flat-err.txt" | tee "$work/flat-out.txt"
cat "$work/flat-err.txt"
grep -q 'the folder is the config folder itself (cg.txt at its top); its files are packed under config/' "$work/flat-out.txt"
grep -q '^left out (system and editor litter): .DS_Store Thumbs.db cg.txt.bak$' "$work/flat-out.txt"
grep -q 'saved as UTF-16 little-endian' "$work/flat-err.txt"
"$cgpack" check "$work/flat.zip" | tee "$work/flat-check.txt"
grep -q '^0 error(s), 0 warning(s)$' "$work/flat-check.txt"
"$cgpack" show "$work/flat.zip" | grep -q '^title=游戏客户端$'

# The README's sample cg.txt, as an operator copies it.
mkdir -p "$work/sample/config"
awk '/^### A sample `cg.txt`/ { found = 1 } found && /^```$/ && copying { exit } copying { print } found && /^```ini$/ { copying = 1 }' \
  "$readme" > "$work/sample/config/cg.txt"
grep -q '^\[gamebutton1\]' "$work/sample/config/cg.txt"
python3 "$work/png.py" "$work/sample/config" main1.png:720x480 style.png:52x110 logo.png:24x24 2_n.png:30x30 \
  2_d.png:30x30 2_o.png:30x30
"$cgpack" build "$work/sample" -o "$work/sample.zip"
"$cgpack" check "$work/sample.zip" | tee "$work/sample-check.txt"
grep -q '^0 error(s), 0 warning(s)$' "$work/sample-check.txt"

# One verdict: what check warns about, preview lists the same.
cp -r "$work/pkg" "$work/pkg-colour"
sed -i 's/^title=游戏客户端$/title=游戏客户端\ntitleColor=gold/' "$work/pkg-colour/config/cg.txt"
"$cgpack" build "$work/pkg-colour" -o "$work/colour.zip"
status=0
"$cgpack" check "$work/colour.zip" > "$work/colour-check.txt" || status=$?
cat "$work/colour-check.txt"
[ "$status" -eq 1 ]
finding=$(grep "titleColor" "$work/colour-check.txt")
grep -q "colour 'titleColor' in \[global\] is 'gold' and reads as 0, black; a colour is a decimal number" <<<"$finding"
status=0
"$cgpack" preview "$work/colour.zip" -o "$work/colour-preview" > "$work/colour-preview.txt" || status=$?
[ "$status" -eq 1 ]
grep -qxF "$finding" "$work/colour-preview.txt"

status=0
"$cgpack" dist "$work/marked.zip" -o "$work/GameSetup.exe" --name 游戏 > "$work/dist.txt" 2>&1 || status=$?
cat "$work/dist.txt"
[ "$status" -eq 2 ]
grep -q '^marked.zip: error: \|^config/cg.txt:1: error: the document starts with a UTF-8 byte-order mark' "$work/dist.txt"
[ ! -e "$work/GameSetup.exe" ]
echo "end to end: ok"
