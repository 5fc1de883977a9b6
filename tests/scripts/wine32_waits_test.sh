#!/usr/bin/env bash
# scripts/wine32 returns when its program and the processes that program
# started have ended, with the program's status, and not when the prefix's
# other programs end:
#   1. a program that starts another and exits (cmd ... start) is waited
#      for until the one it started ends too, and it is the first in the
#      prefix (it starts the prefix's server and services);
#   2. while both it and a long program run, a short program returns with
#      its own status;
#   3. once what the first started ends, the first returns with its status,
#      while the long one still runs;
#   4. a stop signal ends the long one's program, and nothing else; so
#      does killing a wine32 outright (SIGKILL).
# Runs in a prefix of its own; exits 77 (skipped) without the lane or root.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-$root/build/wine32-waits}
wine32=$root/scripts/wine32
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root"; exit 77; }
(source "$root/scripts/lib/lane32.sh"; lane32_ready) || { echo "skipped: no 32-bit lane (scripts/lane32-setup)"; exit 77; }
if [ -z "${DISPLAY:-}" ]; then exec "$root/scripts/with-display" bash "$0" "$@"; fi
export GC_WINE32_PREFIX=${GC_WINE32_PREFIX:-$root/build/wine32prefix-waits}
"$root/scripts/wine32-prefix" >/dev/null
mkdir -p "$work"
cd "$work"
# Nothing of an earlier run left in the prefix: the first program here is
# the one that starts its server.
(source "$root/scripts/lib/lane32.sh"; lane32_wine_env; lane32_enter wineserver -k) >/dev/null 2>&1 || true

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
bound=600  # hang guards only: the emulator starts a program in seconds to minutes
running=()
cleanup() {
  local pid
  for pid in "${running[@]}"; do kill -s TERM "$pid" 2>/dev/null || true; done
  for pid in "${running[@]}"; do wait "$pid" 2>/dev/null || true; done
  (source "$root/scripts/lib/lane32.sh"; lane32_wine_env; lane32_enter wineserver -k) >/dev/null 2>&1 || true
}
trap cleanup EXIT

# The Unix process of a ping of this run, by its count: in this prefix, not
# the cmd that starts it. Wherever it is in the process tree: a program's
# children are orphans under Wine.
first_count=$((1000000 + $$ * 3))
long_count=$((first_count + 1))
killed_count=$((first_count + 2))
program_of() {
  local proc
  for proc in /proc/[0-9]*; do
    tr '\0' ' ' 2>/dev/null <"$proc/cmdline" | grep -i -- "ping" | grep -v -i "cmd" | grep -q -- "-n $1 " || continue
    tr '\0' '\n' 2>/dev/null <"$proc/environ" | grep -qx "WINEPREFIX=$GC_WINE32_PREFIX" || continue
    echo "${proc#/proc/}"
    return 0
  done
  return 1
}
await_program() {  # wine32, count: waits until its ping runs
  local i
  for i in $(seq "$bound"); do
    program_of "$2" >/dev/null && return 0
    kill -0 "$1" 2>/dev/null || { fail "the wine32 of ping $2 ended before it ran"; return 1; }
    sleep 1
  done
  fail "ping $2 never ran"
  return 1
}
returned_within() {  # pid, seconds: whether it ended by then
  local i
  for i in $(seq "$2"); do kill -0 "$1" 2>/dev/null || return 0; sleep 1; done
  return 1
}

# 1. The first program starts a ping that outlives it, and ends at once.
"$wine32" 'C:\windows\syswow64\cmd.exe' /c 'start "" /b ping -n '"$first_count"' 127.0.0.1 >nul & exit 5' </dev/null &
first=$!
running+=("$first")
await_program "$first" "$first_count"
# 2. A long program, and a short one while both run.
"$wine32" 'C:\windows\syswow64\ping.exe' -n "$long_count" 127.0.0.1 </dev/null >/dev/null &
long=$!
running+=("$long")
"$wine32" 'C:\windows\syswow64\ping.exe' -n "$killed_count" 127.0.0.1 </dev/null >/dev/null &
killed=$!
running+=("$killed")
await_program "$long" "$long_count"
await_program "$killed" "$killed_count"
status=0
timeout "$bound" "$wine32" 'C:\windows\syswow64\cmd.exe' /c 'exit 3' </dev/null || status=$?
[ "$status" -eq 3 ] || fail "the short program returned $status, not its own 3 (124: it waited for the others)"
kill -0 "$first" 2>/dev/null || fail "the first returned while the ping it started ran"

# 3. The ping the first started ends: the first returns with its own
# status, though the long one, and the server it started, still run.
ping=$(program_of "$first_count") || fail "the first one's ping is gone"
[ -z "${ping:-}" ] || kill -s KILL "$ping"
if returned_within "$first" "$bound"; then
  status=0
  wait "$first" || status=$?
  [ "$status" -eq 5 ] || fail "the first returned $status, not 5"
else
  fail "the first did not return once what it started had ended"
fi
kill -0 "$long" 2>/dev/null || fail "the long program ended with the first"

# 4. A stop signal ends the long program, nothing else: ended within the
# bound, its ping gone.
ping=$(program_of "$long_count") || true
kill -s TERM "$long"
if returned_within "$long" "$bound"; then
  status=0
  wait "$long" || status=$?
  [ "$status" -eq 143 ] || fail "the stopped one returned $status, not 143"
  [ -z "${ping:-}" ] || ! kill -0 "$ping" 2>/dev/null || fail "the stopped one's program still runs"
  program_of "$killed_count" >/dev/null || fail "stopping one ended another one's program"
else
  fail "the stopped one did not return"
fi

# A wine32 killed outright takes its program with it, nothing else.
ping=$(program_of "$killed_count") || true
{ kill -s KILL "$killed"; wait "$killed" || true; } 2>/dev/null
if [ -n "${ping:-}" ]; then
  returned_within "$ping" "$bound" || fail "the program of a killed wine32 still runs"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "wine32: returns with its program and what it started, whatever else runs"
