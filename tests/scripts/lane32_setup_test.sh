#!/usr/bin/env bash
# scripts/lane32-setup removes a tree only when it made it itself, never
# crosses into a mount, and refuses lane folders that cannot be one. Every
# case runs on decoy folders under /tmp/lane-decoy-*, with stand-ins for the
# commands that would make or remove anything (debootstrap always; rm,
# mkdir and flock too where the script must stop before them), in a mount
# namespace of the test's own. Needs root; exits 77 (skipped) without it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
setup=$root/scripts/lane32-setup
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root"; exit 77; }
if [ -z "${LANE32_SETUP_TEST_INNER:-}" ]; then
  exec env LANE32_SETUP_TEST_INNER=1 unshare --mount --propagation private -- bash "$0" "$@"
fi

scratch=$(mktemp -d /tmp/lane-decoy-XXXXXX)
cleanup() {
  # Whatever a failed case left mounted goes first: rm must not cross it.
  findmnt -rn -o TARGET | grep "^$scratch/" | sort -r | xargs -r -d '\n' umount -l 2>/dev/null || true
  rm -rf --one-file-system -- "$scratch"
}
trap cleanup EXIT

# Stand-ins record how they were called. debootstrap fails, so that a run
# that gets that far stops right after it; the guards fail too, and a case
# that must stop before them checks that none was reached.
reached=$scratch/reached
stand_in() {  # folder, name, status
  mkdir -p "$1"
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit %s\n' "$2" "$reached" "$3" >"$1/$2"
  chmod +x "$1/$2"
}
made=$scratch/bin-made
stand_in "$made" debootstrap 1
early=$scratch/bin-early
for command in debootstrap rm mkdir flock umount mount; do stand_in "$early" "$command" 97; done
guarded=$scratch/bin-guarded
for command in debootstrap rm umount mount; do stand_in "$guarded" "$command" 97; done
stuck=$scratch/bin-stuck
stand_in "$stuck" debootstrap 1
stand_in "$stuck" umount 1

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs the setup with GC_LANE32_DIR=$1 and the stand-ins of folder $2;
# sets status and err.
run_setup() {
  : >"$reached"
  status=0
  err=$(GC_LANE32_DIR=$1 PATH="$2:$PATH" bash "$setup" 2>&1 >/dev/null) || status=$?
}

expect_refused() {  # what, expected text
  [ "$status" -ne 0 ] || fail "$1: not refused"
  case $err in *"$2"*) ;; *) fail "$1: no '$2' in: $err" ;; esac
}

expect_nothing_reached() {
  [ ! -s "$reached" ] || fail "$1: reached $(tr '\n' ';' <"$reached")"
}

# Folders that cannot be a lane's, refused before anything is made, locked
# or removed. None of these runs reaches a command that could.
ln -s / "$scratch/link-to-slash"
ln -s /usr/lib "$scratch/link-to-system"
mkdir -p "$scratch/with:colon"
lock_before=$([ -e /.lock ] && echo yes || echo no)
while IFS='|' read -r dir text; do
  run_setup "$dir" "$early"
  expect_refused "GC_LANE32_DIR=$dir" "$text"
  expect_nothing_reached "GC_LANE32_DIR=$dir"
done <<EOF
relative/lane|must be an absolute path
./lane|must be an absolute path
/|is / or a folder right below it
//|is / or a folder right below it
/.|is / or a folder right below it
/tmp/..|is / or a folder right below it
/tmp|is / or a folder right below it
/root|is / or a folder right below it
$scratch/link-to-slash|is / or a folder right below it
$scratch/link-to-slash/tmp/..|is / or a folder right below it
/usr/lib/lane|inside a system folder
/proc/self/lane|inside a system folder
$scratch/link-to-system/lane|inside a system folder
$scratch/with:colon|colon
EOF
run_setup "$scratch/new
line" "$early"
expect_refused "a folder name with a new line" "control character"
expect_nothing_reached "a folder name with a new line"
[ "$lock_before" = yes ] || [ ! -e /.lock ] || fail "GC_LANE32_DIR=/ made /.lock"

# A folder called root that the setup did not make is left as it is, with
# a message saying what to do, whatever it holds.
foreign=$scratch/foreign
mkdir -p "$foreign/root/home"
echo keep >"$foreign/root/home/precious"
run_setup "$foreign" "$guarded"
expect_refused "a foreign root" "did not make it"
expect_refused "a foreign root" "rm -rf --one-file-system $foreign/root"
expect_nothing_reached "a foreign root"
[ -f "$foreign/root/home/precious" ] || fail "a foreign root was emptied"

# A root that is a link: the folder it names is not touched.
linked=$scratch/linked
mkdir -p "$linked" "$scratch/elsewhere"
echo keep >"$scratch/elsewhere/precious"
ln -s "$scratch/elsewhere" "$linked/root"
run_setup "$linked" "$guarded"
expect_refused "a root that is a link" "is not a folder"
expect_nothing_reached "a root that is a link"
[ -f "$scratch/elsewhere/precious" ] || fail "the folder a linked root names was emptied"

# A finished tree of the older scripts has no owner mark: it keeps working,
# and nothing runs (once it has what later scripts add, each with its marker).
finished=$scratch/finished
mkdir -p "$finished/root/usr"
echo keep >"$finished/root/usr/precious"
touch "$finished/.ready-2" "$finished/.xinput-1" "$finished/.locales-1"
run_setup "$finished" "$guarded"
[ "$status" -eq 0 ] || fail "a finished tree: status $status: $err"
expect_nothing_reached "a finished tree"
[ -f "$finished/root/usr/precious" ] || fail "a finished tree was touched"

# A tree the setup made: made with its owner mark, and made again from the
# start when it is found unfinished, after what an interrupted debootstrap
# left mounted in it is unmounted. The mounts here are binds of a folder of
# the same file system, which rm --one-file-system alone would cross.
own=$scratch/own
run_setup "$own" "$made"
expect_refused "a new tree" "debootstrap failed"
grep -qx "debootstrap --variant=minbase trixie $own/root .*" "$reached" || fail "a new tree: $(cat "$reached")"
mark=$(find "$own/root" -mindepth 1 -maxdepth 1)
[ -n "$mark" ] && [ -f "$mark" ] || fail "a new tree has no owner mark: $(ls -A "$own/root")"
outside=$scratch/outside
mkdir -p "$outside/sub" "$own/root/proc" "$own/root/dev/pts" "$own/root/etc"
echo keep >"$outside/precious"
echo junk >"$own/root/etc/junk"
mount --bind "$outside" "$own/root/proc"
mount --bind "$outside/sub" "$own/root/dev/pts"
run_setup "$own" "$made"
expect_refused "an unfinished own tree" "debootstrap failed"
[ -f "$outside/precious" ] || fail "the removal crossed into a bind mount"
[ ! -e "$own/root/etc/junk" ] || fail "an unfinished own tree was not removed"
[ -z "$(findmnt -rn -o TARGET | grep "^$own/root/" || true)" ] || fail "mounts left below the tree"
[ -f "$own/root/$(basename "$mark")" ] || fail "the tree made again has no owner mark"

# When a mount below the tree cannot be unmounted, nothing is removed.
mkdir -p "$own/root/etc" "$own/root/sys"
echo junk >"$own/root/etc/junk"
mount --bind "$outside" "$own/root/sys"
run_setup "$own" "$stuck"
expect_refused "a tree with a mount that stays" "could not unmount"
[ -f "$outside/precious" ] && [ -f "$own/root/etc/junk" ] || fail "a tree with a mount that stays was emptied"
grep -q '^debootstrap' "$reached" && fail "a tree with a mount that stays was made again"
umount "$own/root/sys"

# Nor is a tree the setup made somewhere else: the mark names its place.
moved=$scratch/moved
mkdir -p "$moved"
mv "$own/root" "$moved/root"
run_setup "$moved" "$guarded"
expect_refused "a tree moved from elsewhere" "did not make it"
expect_nothing_reached "a tree moved from elsewhere"
[ -f "$moved/root/etc/junk" ] || fail "a tree moved from elsewhere was emptied"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "lane32-setup: every refusal and decoy case passed"
