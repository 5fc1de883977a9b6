#!/usr/bin/env bash
# cgpack.exe preview under Wine beside the Linux preview of the same package:
#   preview_wine.sh CGPACK WORKDIR 32|64
# 64: build/win64/cgpack.exe in the host's Wine; 32: the shipped
# build/win32/cgpack.exe in the 32-bit lane. The pictures have the same names
# and sizes, and every pixel outside the boxes text is drawn in (the title
# band, the user name, the page's label) is the same: frame pieces, logo,
# buttons in their states, the launcher's keyed buttons, the problems' red
# outlines, the hidden buttons' yellow and the page's blue. The findings are
# listed alike. Exits 77 (skipped) without the lane or the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cgpack=$1
work=$2
bits=$3
source "$root/tools/cgpack/wine_cgpack.sh"
fail() { echo "preview_wine $bits: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/pkg/config"
work=$(cd "$work" && pwd)
cp "$exe" "$work/cgpack.exe"

python3 "$root/tools/cgpack/preview_package.py" "$work/pkg/config"
"$cgpack" build "$work/pkg" -o "$work/config.zip" >/dev/null

status=0
"$cgpack" preview "$work/config.zip" -o "$work/linux" > "$work/linux.txt" || status=$?
[ "$status" -eq 1 ] || { cat "$work/linux.txt"; fail "the Linux preview exited $status, not 1 (warnings)"; }
status=0
(cd "$work" && "$wine" cgpack.exe preview config.zip -o windows) > "$work/windows.txt" 2> "$work/windows.err" || status=$?
cat "$work/windows.txt"
[ "$status" -eq 1 ] || { cat "$work/windows.err"; fail "cgpack.exe preview exited $status, not 1 (warnings)"; }

# The same findings, in the same order.
grep -v '^wrote ' "$work/linux.txt" > "$work/linux-findings.txt"
tr -d '\r' < "$work/windows.txt" | grep -v '^wrote ' > "$work/windows-findings.txt"
diff "$work/linux-findings.txt" "$work/windows-findings.txt" || fail "the findings differ"

python3 "$root/tools/cgpack/preview_package.py" --compare "$work/linux" "$work/windows" || fail "the pictures differ"
echo "preview under Wine ($bits-bit): ok"
