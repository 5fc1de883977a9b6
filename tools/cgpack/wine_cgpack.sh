# Sourced by the tests of cgpack.exe under Wine, with $root and $bits set:
# the Wine to run it in ($wine) and the program ($exe), the shipped
# build/win32/cgpack.exe in the 32-bit lane for 32, build/win64/cgpack.exe
# in the host's Wine for 64. Exits 77 (skipped) without the lane or the
# program.
if [ "$bits" = 32 ]; then
  wine=${GC_WINE32:-$root/scripts/wine32}
  exe=${GC_CGPACK32:-$root/build/win32/cgpack.exe}
  [ -x "$wine" ] || { echo "skipped: no 32-bit Wine lane ($wine)"; exit 77; }
else
  wine=$root/scripts/wine-run
  exe=${GC_CGPACK64:-$root/build/win64/cgpack.exe}
fi
[ -f "$exe" ] || { echo "skipped: no $exe; run scripts/build"; exit 77; }
