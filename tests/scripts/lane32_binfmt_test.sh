#!/usr/bin/env bash
# The lane's binfmt_misc entries (scripts/lib/lane32.sh): a lane command
# ended by any signal a shell can catch takes its entry with it, entries are
# named after their PID namespace and their process, and the sweep removes
# only this namespace's entries whose process is gone (and entries of the
# older scripts, named after the process alone, only when they run this
# lane's own emulator). Runs in a user namespace of its own with a
# binfmt_misc instance of its own, so no entry of the machine is touched;
# exits 77 (skipped) where the kernel gives none.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
lib=$root/scripts/lib/lane32.sh
if [ -z "${LANE32_BINFMT_TEST_INNER:-}" ]; then
  unshare --user --map-root-user true 2>/dev/null || { echo "skipped: no user namespaces"; exit 77; }
  exec env LANE32_BINFMT_TEST_INNER=1 unshare --user --map-root-user --mount --propagation private -- bash "$0" "$@"
fi

scratch=$(mktemp -d /tmp/lane-binfmt-XXXXXX)
trap 'umount "$scratch/binfmt_misc" 2>/dev/null || true; rm -rf --one-file-system -- "$scratch"' EXIT
binfmt=$scratch/binfmt_misc
mkdir "$binfmt"
mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || { echo "skipped: no binfmt_misc of a user namespace's own"; exit 77; }
# The lane's emulator, opened when an entry is registered; nothing here
# ever runs an i386 program.
export GC_LANE32_DIR=$scratch/lane
mkdir -p "$GC_LANE32_DIR/root/usr/bin" "$scratch/elsewhere"
cp /bin/true "$GC_LANE32_DIR/root/usr/bin/qemu-i386"
cp /bin/true "$scratch/elsewhere/qemu-i386"
ns=$(readlink /proc/self/ns/pid)
ns=${ns#pid:[}
ns=${ns%]}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A lane command that registers its entry and then waits, as scripts/wine32
# waits for its program. env --default-signal: a background job of a script
# starts with INT and QUIT ignored, and a shell cannot trap what it started
# with ignored.
for sig in HUP INT QUIT PIPE ALRM TERM USR1 USR2; do
  rm -f "$scratch/started"
  env --default-signal bash -c '
    source "$1"
    lane32_binfmt=$2
    lane32_binfmt_on
    sleep 600 &
    echo "$lane32_binfmt_name $!" >"$3"
    wait' lane "$lib" "$binfmt" "$scratch/started" &
  command=$!
  for _ in $(seq 100); do [ -s "$scratch/started" ] && break; sleep 0.1; done
  read -r name sleeper <"$scratch/started" || { fail "SIG$sig: the command never registered"; continue; }
  [ "$name" = "gameclient-i386-$ns-$command" ] || fail "SIG$sig: the entry is called $name"
  [ -e "$binfmt/$name" ] || fail "SIG$sig: $name was not registered"
  kill -s "$sig" "$command"
  status=0
  wait "$command" || status=$?
  kill "$sleeper" 2>/dev/null || true
  [ "$status" -eq $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig: ended with status $status"
  [ ! -e "$binfmt/$name" ] || fail "SIG$sig left $name behind"
done

# The sweep. A process that is gone, and one that runs (this test).
true &
gone=$!
wait "$gone"
true &
gone2=$!
wait "$gone2"
register() {  # name, emulator
  printf ':%s:M::\\x7fGCTEST::%s:F' "$1" "$2" >"$binfmt/register"
}
other=$((ns + 1))
register "gameclient-i386-$other-$gone" "$scratch/elsewhere/qemu-i386"
register "gameclient-i386-$ns-$gone" "$scratch/elsewhere/qemu-i386"
register "gameclient-i386-$ns-$$" "$scratch/elsewhere/qemu-i386"
register "gameclient-i386-$gone" "$GC_LANE32_DIR/root/usr/bin/qemu-i386"
register "gameclient-i386-$gone2" "$scratch/elsewhere/qemu-i386"
register "gameclient-i386-$$" "$GC_LANE32_DIR/root/usr/bin/qemu-i386"
bash -c 'source "$1"; lane32_binfmt=$2; lane32_binfmt_sweep' lane "$lib" "$binfmt"
while read -r entry expected why; do
  if [ -e "$binfmt/$entry" ]; then present=stays; else present=swept; fi
  [ "$present" = "$expected" ] || fail "$entry ($why): $present"
done <<EOF
gameclient-i386-$other-$gone stays another-namespace's,-whose-processes-kill-cannot-see
gameclient-i386-$ns-$gone swept this-namespace's,-its-process-gone
gameclient-i386-$ns-$$ stays this-namespace's,-its-process-running
gameclient-i386-$gone swept older-name,-this-lane's-emulator,-its-process-gone
gameclient-i386-$gone2 stays older-name,-another-lane's-emulator
gameclient-i386-$$ stays older-name,-its-process-running
EOF

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "lane32 binfmt entries: every signal and sweep case passed"
