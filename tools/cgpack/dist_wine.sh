#!/usr/bin/env bash
# The players' setup program, end to end, under Wine:
#   dist_wine.sh CGPACK WORKDIR 32|64
# 32: the shipped 32-bit client in the 32-bit lane (scripts/wine32), as
# players get it; 64: the 64-bit build in the host's Wine, as the other
# Windows tests run it.
# cgpack dist refuses a broken package and a name Windows keeps for a device;
# the setup program made from the game variant of the demo package installs
# silently into a folder given with /D=, with shortcuts, an uninstaller entry
# and the document mode for the client's file name; installed again without
# /D= it finds that folder (its name holds "$" and "{"); the client started
# the way the desktop shortcut starts it reads the package and opens its game
# window (its three lookups reach the demo service); the uninstaller removes
# what was installed, but not a document mode someone changed since. Two
# more setup programs: the client under a name of its own with edge mode,
# whose value goes with it, and one that writes no document mode. Two games
# whose programs share a name keep their document mode until both are gone;
# without --exe-name the program takes the game's name, and a release that
# renames it removes the old program and its document mode. Exits 77
# (skipped) without the lane or the client.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cgpack=$1
work=$2
bits=$3
name='幻龙传说 $测试{服}'
# No menu entries on the host.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ "$bits" = 32 ]; then
  wine=${GC_WINE32:-$root/scripts/wine32}
  client=${GC_CLIENT32:-$root/build/win32/GameClient.exe}
  kind='PE32 executable (GUI) Intel 80386'
  port=${GC_DIST_PORT:-8361}
  # The lane's own prefix for this test.
  export GC_WINE32_PREFIX=${GC_WINE32_PREFIX:-$root/build/wine32prefix-dist}
  prefix=$GC_WINE32_PREFIX
  [ -x "$wine" ] || { echo "skipped: no 32-bit Wine lane ($wine)"; exit 77; }
else
  wine=$root/scripts/wine-run
  client=${GC_CLIENT64:-$root/build/win64/GameClient.exe}
  kind='PE32+ executable (GUI) x86-64'
  port=${GC_DIST_PORT:-8362}
  export WINEPREFIX=${GC_DIST_PREFIX:-$root/build/wineprefix-dist64}
  prefix=$WINEPREFIX
  "$root/scripts/wine-prefix" >/dev/null
fi
[ -f "$client" ] || { echo "skipped: no client ($client); run scripts/build"; exit 77; }
[ -n "${DISPLAY:-}" ] || { echo "dist_wine: needs a display (run under scripts/with-display)" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
fail() { echo "dist_wine $bits: $*" >&2; exit 1; }
# Z: is the host's root in every Wine prefix.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

echo "== a broken package is refused"
printf 'not a zip archive' > "$work/broken.zip"
status=0
"$cgpack" dist "$work/broken.zip" -o "$work/Broken.exe" --name "$name" --exe "$client" > "$work/broken.txt" 2>&1 || status=$?
cat "$work/broken.txt"
[ "$status" -eq 2 ] || fail "dist of a broken package exited $status"
grep -q '^broken.zip: error: ' "$work/broken.txt" || fail "no finding of the check for the broken package"
[ ! -e "$work/Broken.exe" ] || fail "a setup program was made from a broken package"

echo "== the setup program"
python3 "$root/scripts/make_demo_package.py" "$work/config.zip" --game --port "$port"
python3 "$root/scripts/make_icon.py" "$work/game.ico"
"$cgpack" dist "$work/config.zip" -o "$work/GameSetup.exe" --name "$name" --exe "$client" --icon "$work/game.ico" \
  --exe-name GameClient.exe
file "$work/GameSetup.exe" | grep -q "$kind" || fail "GameSetup.exe is not a $bits-bit Windows program"

echo "== names Windows cannot use are refused"
status=0
"$cgpack" dist "$work/config.zip" -o "$work/Con.exe" --name con --exe "$client" > "$work/con.txt" 2>&1 || status=$?
cat "$work/con.txt"
[ "$status" -eq 2 ] && grep -q 'device name' "$work/con.txt" || fail "dist took the name con (exit $status)"
[ ! -e "$work/Con.exe" ] || fail "a setup program was made for the name con"

python3 "$root/scripts/demo_service.py" --port "$port" --log "$work/service.log" 2>/dev/null &
service=$!
trap 'kill "$service" 2>/dev/null; wait "$service" 2>/dev/null || true' EXIT

# The prefix's own desktop, not a link to the host's home folder.
(cd "$work" && "$wine" cmd /c exit) >/dev/null 2>&1 || true
for d in Desktop; do
  f="$prefix/drive_c/users/${USER:-root}/$d"
  [ -L "$f" ] && rm "$f" && mkdir "$f"
done

emulation='HKCU\Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION'
# The document mode written for a program's file name, as reg shows a DWORD
# (0x2af8 is 11000), or "none".
document_mode() {
  local out
  # reg writes in the prefix's code page, 936: bytes, not UTF-8.
  out=$( (cd "$work" && "$wine" reg query "$emulation" /v "$1") 2>/dev/null | tr -d '\r' || true)
  out=$(LC_ALL=C sed -n 's/.*REG_DWORD[[:space:]]*\(0x[0-9a-fA-F]*\).*/\1/p' <<<"$out" | head -n1)
  echo "${out:-none}"
}
# Someone else's document mode for a program, as a player's tweak would set it.
set_document_mode() { (cd "$work" && "$wine" reg add "$emulation" /v "$1" /t REG_DWORD /d "$2" /f) >/dev/null 2>&1; }
delete_document_mode() { (cd "$work" && "$wine" reg delete "$emulation" /v "$1" /f) >/dev/null 2>&1 || true; }
delete_document_mode GameClient.exe

echo "== silent install into a folder of our own"
# NSIS reads /D= only unquoted, and Wine quotes an argument with a blank.
install="$work/安装目录"
status=0
(cd "$work" && "$wine" GameSetup.exe /S "/D=$(windows_path "$install")") > "$work/setup.txt" 2>&1 || status=$?
cat "$work/setup.txt"
[ "$status" -eq 0 ] || fail "the setup program ended with status $status"
for f in GameClient.exe config.zip game.ico uninstall.exe; do [ -f "$install/$f" ] || fail "$f was not installed"; done
cmp -s "$install/GameClient.exe" "$client" || fail "the installed GameClient.exe is not the shipped one"
cmp -s "$install/config.zip" "$work/config.zip" || fail "the installed config.zip is not the package"

links=$(find "$prefix/drive_c/users" -name "$name.lnk" 2>/dev/null || true)
echo "$links"
desktop=$(echo "$links" | grep -i '/desktop/' | head -n1)
menu=$(echo "$links" | grep -i "/programs/$name/" | head -n1)
[ -n "$desktop" ] || fail "no desktop shortcut"
[ -n "$menu" ] || fail "no Start-menu shortcut"
(cd "$work" && "$wine" reg query "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$name") > "$work/reg.txt" 2>&1 || true
grep -q 'UninstallString' "$work/reg.txt" || { cat "$work/reg.txt"; fail "no uninstaller entry in Add/Remove Programs"; }

# Where the shortcut starts the client: its working directory, read from the .lnk.
wd=$(python3 - "$desktop" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 20)[0]
pos = 76
if flags & 0x1:  # HasLinkTargetIDList
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
if flags & 0x2:  # HasLinkInfo
    pos += struct.unpack_from("<I", data, pos)[0]
unicode = flags & 0x80
for bit in (0x4, 0x8, 0x10):  # name, relative path, working directory
    if not flags & bit:
        if bit == 0x10: sys.exit("the shortcut has no working directory")
        continue
    count = struct.unpack_from("<H", data, pos)[0]
    size = count * 2 if unicode else count
    text = data[pos + 2:pos + 2 + size].decode("utf-16-le" if unicode else "mbcs")
    pos += 2 + size
    if bit == 0x10: print(text.rstrip("\0"))
PY
)
echo "shortcut working directory: $wd"
[ "$wd" = "$(windows_path "$install")" ] || fail "the shortcut starts the client in '$wd', not in the install folder"
mode=$(document_mode GameClient.exe)
[ "$mode" = 0x2af8 ] || fail "the document mode for GameClient.exe is $mode, not 11000"

echo "== installed again without /D=: into the folder the last install wrote down"
rm "$install/config.zip"
(cd "$work" && "$wine" GameSetup.exe /S) > "$work/setup-again.txt" 2>&1 || { cat "$work/setup-again.txt"; fail "the second install failed"; }
[ -f "$install/config.zip" ] || fail "the second install did not go into $install"
default=$(find "$prefix/drive_c/users" -path "*/AppData/Local/Programs/$name/config.zip" 2>/dev/null)
[ -z "$default" ] || fail "the second install went into the default folder: $default"

echo "== the installed client, started as the shortcut starts it"
(cd "$install" && "$wine" GameClient.exe) > "$work/client.txt" 2>&1 &
client_run=$!
# The game window makes its lookups while it is built; the chat lookup is its last step.
for _ in $(seq 1 240); do
  grep -q 'type=2' "$work/service.log" 2>/dev/null && break
  kill -0 "$client_run" 2>/dev/null || break
  sleep 0.5
done
(cd "$work" && "$wine" taskkill /F /IM GameClient.exe) >/dev/null 2>&1 || true
wait "$client_run" || true
cat "$work/service.log"
grep -q 'GET /platform/?.*type=1.* 200' "$work/service.log" || fail "the installed client made no user-name lookup: it did not read its package"
grep -q 'GET /platform/1 200' "$work/service.log" || fail "no server-name lookup"
grep -q 'GET /platform/?.*type=2.* 200' "$work/service.log" || fail "the game window was not built up to its GM chat window"

echo "== uninstall, after someone changed the document mode"
set_document_mode GameClient.exe 9000
(cd "$work" && "$wine" "$install/uninstall.exe" /S)
for _ in $(seq 1 60); do [ -e "$install" ] || break; sleep 0.5; done
[ ! -e "$install" ] || { ls -la "$install"; fail "the install folder is still there"; }
[ ! -e "$desktop" ] || fail "the desktop shortcut is still there"
[ ! -e "$menu" ] || fail "the Start-menu shortcut is still there"
[ ! -e "$(dirname "$menu")" ] || fail "the Start-menu folder is still there"
status=0
(cd "$work" && "$wine" reg query "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$name") > "$work/reg-after.txt" 2>&1 || status=$?
! grep -q 'UninstallString' "$work/reg-after.txt" || fail "the uninstaller entry is still there"
mode=$(document_mode GameClient.exe)
[ "$mode" = 0x2328 ] || fail "the uninstaller took away a document mode someone else set (now $mode, not 9000)"
delete_document_mode GameClient.exe

# Installs a setup program silently into a folder of its own (no blank in
# it: /D= again), checks it and uninstalls it:
#   FOLDER NAME EXE-NAME EXPECTED-MODE [DIST OPTIONS...]
install_and_uninstall() {
  local folder="$work/$1" game=$2 exe=$3 expected=$4
  shift 4
  delete_document_mode "$exe"
  "$cgpack" dist "$work/config.zip" -o "$work/Other.exe" --name "$game" --exe "$client" "$@" >/dev/null
  (cd "$work" && "$wine" Other.exe /S "/D=$(windows_path "$folder")") > "$work/other.txt" 2>&1 ||
    { cat "$work/other.txt"; fail "$game: the setup program failed"; }
  [ -f "$folder/$exe" ] || fail "$game: no $exe installed"
  [ "$exe" = GameClient.exe ] || [ ! -e "$folder/GameClient.exe" ] || fail "$game: GameClient.exe installed beside $exe"
  cmp -s "$folder/$exe" "$client" || fail "$game: $exe is not the client"
  local link
  link=$(find "$prefix/drive_c/users" -ipath '*/desktop/*' -name "$game.lnk" | head -n1)
  [ -n "$link" ] || fail "$game: no desktop shortcut"
  python3 -c 'import sys; sys.exit(sys.argv[2].encode("utf-16-le") not in open(sys.argv[1], "rb").read())' \
    "$link" "$exe" || fail "$game: the desktop shortcut does not start $exe"
  (cd "$work" && "$wine" reg query "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$game" /v DisplayIcon) \
    > "$work/other-reg.txt" 2>&1 || true
  iconv -f GB18030 -t UTF-8 "$work/other-reg.txt" | grep -q "$exe" ||
    { cat "$work/other-reg.txt"; fail "$game: the uninstall entry's icon is not $exe"; }
  local mode
  mode=$(document_mode "$exe")
  [ "$mode" = "$expected" ] || fail "$game: the document mode for $exe is $mode, not $expected"
  (cd "$work" && "$wine" "$folder/uninstall.exe" /S)
  for _ in $(seq 1 60); do [ -e "$folder" ] || break; sleep 0.5; done
  [ ! -e "$folder" ] || fail "$game: the install folder is still there"
  mode=$(document_mode "$exe")
  [ "$mode" = none ] || fail "$game: the document mode for $exe is still there ($mode)"
}

echo "== the client under a name of its own, in edge mode"
install_and_uninstall 目录B '幻龙传说 B' '幻龙 客户端.exe' 0x2af9 --exe-name '幻龙 客户端.exe' --document-mode 11001
echo "== no document mode"
install_and_uninstall 目录C '幻龙传说 C' GameClient.exe none --exe-name GameClient.exe --document-mode none

# Installs the setup program WORK/SETUP silently into WORK/FOLDER; uninstalls it.
install_into() {
  (cd "$work" && "$wine" "$1" /S "/D=$(windows_path "$work/$2")") > "$work/install.txt" 2>&1 ||
    { cat "$work/install.txt"; fail "$1: the setup program failed"; }
}
uninstall_from() {
  (cd "$work" && "$wine" "$work/$1/uninstall.exe" /S)
  for _ in $(seq 1 60); do [ -e "$work/$1" ] || break; sleep 0.5; done
  [ ! -e "$work/$1" ] || fail "$1 is still there after the uninstaller"
}

echo "== two games under one program name: the document mode stays while one is installed"
delete_document_mode GameClient.exe
for g in E F; do
  "$cgpack" dist "$work/config.zip" -o "$work/Game$g.exe" --name "幻龙传说 $g" --exe "$client" --exe-name GameClient.exe >/dev/null
  install_into "Game$g.exe" "目录$g"
done
[ "$(document_mode GameClient.exe)" = 0x2af8 ] || fail "two games: no document mode for GameClient.exe"
uninstall_from 目录E
mode=$(document_mode GameClient.exe)
[ "$mode" = 0x2af8 ] || fail "uninstalling one game took the document mode the other still needs (now $mode)"
uninstall_from 目录F
mode=$(document_mode GameClient.exe)
[ "$mode" = none ] || fail "the last game's uninstaller left the document mode ($mode)"

echo "== the program is named after the game; a release that renames it leaves nothing behind"
game='幻龙传说 G'
"$cgpack" dist "$work/config.zip" -o "$work/GameG.exe" --name "$game" --exe "$client" > "$work/dist-g.txt"
cat "$work/dist-g.txt"
grep -q "as $game.exe" "$work/dist-g.txt" || fail "the default program name is not the game's"
install_into GameG.exe 目录G
[ -f "$work/目录G/$game.exe" ] || fail "no $game.exe installed"
[ ! -e "$work/目录G/GameClient.exe" ] || fail "GameClient.exe installed beside $game.exe"
[ "$(document_mode "$game.exe")" = 0x2af8 ] || fail "no document mode for $game.exe"
"$cgpack" dist "$work/config.zip" -o "$work/GameG2.exe" --name "$game" --exe "$client" --exe-name G2.exe >/dev/null
install_into GameG2.exe 目录G
[ -f "$work/目录G/G2.exe" ] || fail "the renamed release did not install G2.exe"
[ ! -e "$work/目录G/$game.exe" ] || fail "the renamed release left the old program $game.exe"
mode=$(document_mode "$game.exe")
[ "$mode" = none ] || fail "the renamed release left the old program's document mode ($mode)"
[ "$(document_mode G2.exe)" = 0x2af8 ] || fail "no document mode for G2.exe"
uninstall_from 目录G
[ "$(document_mode G2.exe)" = none ] || fail "the document mode for G2.exe is still there"
echo "dist under Wine ($bits-bit): ok"
