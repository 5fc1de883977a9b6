#!/usr/bin/env bash
# Releases published by either build of cgpack verify in the other, each
# with the key file either made:
#   publish_wine.sh CGPACK WORKDIR 32|64
# 64: build/win64/cgpack.exe in the host's Wine; 32: the shipped
# build/win32/cgpack.exe in the 32-bit lane. For a key made by cgpack.exe
# and one made by this cgpack, three releases go into one folder in turn:
# this cgpack, cgpack.exe, this cgpack. Each carries on the sequence only
# from a document it verified with the same key, so sequence 3 means
# cgpack.exe (CNG, what the client verifies with) took the OpenSSL signature
# and OpenSSL took CNG's; OpenSSL's own command line checks cgpack.exe's
# signature once more, apart from our code. Exits 77 (skipped) without the
# lane or the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cgpack=$(realpath "$1")
work=$2
bits=$3
source "$root/tools/cgpack/wine_cgpack.sh"
fail() { echo "publish_wine $bits: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
cp "$exe" "$work/cgpack.exe"
cd "$work"
windows() { "$wine" cgpack.exe "$@" 2>windows.err | tr -d '\r'; }
printf 'MZ%01000d' 0 > GameClient.exe

windows keygen windows.key > windows.pub || { cat windows.err; fail "cgpack.exe keygen failed"; }
"$cgpack" keygen linux.key > linux.pub 2>/dev/null
[ "$(wc -c < windows.pub)" -eq 89 ] || fail "cgpack.exe keygen printed $(cat windows.pub)"
status=0
windows keygen windows.key > /dev/null || status=$?
[ "$status" -eq 2 ] || fail "cgpack.exe keygen overwrote a key file (exit $status)"

for maker in windows linux; do
  key=$(cat $maker.pub)
  mkdir -p $maker
  for version in 1.0.1 1.0.2 1.0.3; do
    python3 "$root/scripts/make_demo_package.py" $maker/config-$version.zip --update-key "$key" --version $version
  done
  "$cgpack" publish --key $maker.key --package $maker/config-1.0.1.zip --exe GameClient.exe --out $maker/out >/dev/null
  windows publish --key $maker.key --package $maker/config-1.0.2.zip --exe GameClient.exe --out $maker/out \
    > $maker/windows.txt || { cat $maker/windows.txt windows.err; fail "cgpack.exe publish after cgpack ($maker key)"; }
  # cgpack.exe's document, checked by OpenSSL's command line.
  python3 - $maker/out/version.json "$key" $maker <<'PY'
import base64, json, sys
document = json.load(open(sys.argv[1], encoding="utf-8"))
point = base64.b64decode(sys.argv[2])
signature = base64.b64decode(document["signature"])
def integer(b):
    b = b.lstrip(b"\0") or b"\0"
    if b[0] & 0x80: b = b"\0" + b
    return b"\x02" + bytes([len(b)]) + b
body = integer(signature[:32]) + integer(signature[32:])
open(sys.argv[3] + "/signature.der", "wb").write(b"\x30" + bytes([len(body)]) + body)
# SubjectPublicKeyInfo of a P-256 point.
open(sys.argv[3] + "/public.der", "wb").write(
    bytes.fromhex("3059301306072a8648ce3d020106082a8648ce3d030107034200") + point)
open(sys.argv[3] + "/release.txt", "wb").write(document["release"].encode("utf-8"))
PY
  openssl dgst -sha256 -keyform DER -verify $maker/public.der -signature $maker/signature.der $maker/release.txt \
    || fail "OpenSSL refuses cgpack.exe's signature ($maker key)"
  "$cgpack" publish --key $maker.key --package $maker/config-1.0.3.zip --out $maker/out >/dev/null \
    || fail "cgpack after cgpack.exe ($maker key)"
  python3 - $maker/out/version.json <<'PY' || fail "the release after both ($maker key)"
import json, sys
release = json.loads(json.load(open(sys.argv[1], encoding="utf-8"))["release"])
assert (release["version"], release["sequence"]) == ("1.0.3", 3), release
PY
done

# A package whose updateKey is another key is refused by cgpack.exe too.
status=0
windows publish --key windows.key --package linux/config-1.0.3.zip --out windows/out > /dev/null || status=$?
[ "$status" -eq 2 ] && grep -q 'is not the public key of' windows.err || fail "cgpack.exe published with another key"
echo "publish under Wine ($bits-bit): ok"
