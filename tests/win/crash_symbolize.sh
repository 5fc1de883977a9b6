#!/usr/bin/env bash
# From a player's crash report to the line: the client under test crashes
# inside a known function (config::ReadDecimal, reached by a thread started
# in it from outside), and cgpack symbolize, given the unstripped program,
# names that function and its file.
# usage: crash_symbolize.sh RUNNER WIN_TESTS.exe CLIENT.exe UNSTRIPPED.exe CGPACK
set -euo pipefail
runner=$1 tests=$2 client=$3 program=$4 cgpack=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $(file -b "$program") in
  *x86-64*) triple=x86_64-w64-mingw32 ;;
  *) triple=i686-w64-mingw32 ;;
esac
function='config::ReadDecimal(char const*)'
symbols=$("$triple-nm" -C "$program")
headers=$("$triple-objdump" -p "$program")
address=$(awk -v f="$function" 'substr($0, 20) == f || substr($0, 12) == f { print $1 }' <<<"$symbols" | head -n 1)
base=$(awk '$1 == "ImageBase" { print $2 }' <<<"$headers" | head -n 1)
if [ -z "$address" ] || [ -z "$base" ]; then
  echo "crash_symbolize: $function or the image base not found in $program" >&2
  exit 1
fi
rva=$(printf '%x' $((16#$address - 16#$base)))

GC_CRASH_AT_RVA=$rva GC_CRASH_REPORT_COPY="Z:${work//\//\\}\\report.txt" GC_CLIENT_EXE="Z:${client//\//\\}" \
  "$runner" "$tests" --gtest_filter=ClientCrashSymbolize.*
"$cgpack" symbolize "$work/report.txt" --program "$program" | tee "$work/symbolized.txt"
# The faulting frame, in the program, named with its file, and its line
# where the program has the line tables of the client's own code (the
# shipped build's unstripped copy; the 64-bit test build has none).
named=$(grep -A1 '^  #0 GameClient.exe+0x' "$work/symbolized.txt" | tail -n 1)
case $named in
  *"in $function at "*SettingsDocument.cpp:*) ;;
  *) echo "crash_symbolize: frame #0 is not named as $function in SettingsDocument.cpp: $named" >&2; exit 1 ;;
esac
if [[ $program == */unstripped/* ]]; then
  case $named in
    *"in $function at "*/config/SettingsDocument.cpp:[0-9]*) ;;
    *) echo "crash_symbolize: frame #0 has no line: $named" >&2; exit 1 ;;
  esac
fi
