#!/usr/bin/env bash
# scripts/lane32-setup removes a tree only when it made it itself, never
# crosses into a mount, refuses lane folders that cannot be one, and makes a
# tree from the mirror the machine's apt sources name, or says what to set. Every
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

# The machine's apt configuration is never read: every run sees a decoy one
# (APT_CONFIG) whose sources folder a case fills, by default one mirror.
unset GC_LANE32_MIRROR
apt_decoy() {  # name; prints the decoy's apt.conf
  local dir=$scratch/apt-$1
  mkdir -p "$dir/apt.conf.d" "$dir/sources.list.d"
  printf 'Dir::Etc "%s/";\n' "$dir" >"$dir/apt.conf"
  printf '%s\n' "$dir/apt.conf"
}
export APT_CONFIG
APT_CONFIG=$(apt_decoy default)
echo "deb http://mirror.invalid/debian trixie main" >"${APT_CONFIG%/apt.conf}/sources.list"

# Runs the setup with GC_LANE32_DIR=$1, the stand-ins of folder $2 and the
# environment settings after them; sets status and err.
run_setup() {
  : >"$reached"
  status=0
  err=$(env "${@:3}" GC_LANE32_DIR="$1" PATH="$2:$PATH" bash "$setup" 2>&1 >/dev/null) || status=$?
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
touch "$finished/.ready-2" "$finished/.xinput-1" "$finished/.locales-1" "$finished/.gnutls-1"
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

# The mirror a new tree is made from: GC_LANE32_MIRROR, else the first
# Debian mirror among apt's binary-package sources, in apt's order
# (sources.list, then sources.list.d by name), one-line or deb822; deb-src,
# disabled, commented and security entries do not count.
expect_mirror() {  # what, mirror
  grep -qx "debootstrap --variant=minbase trixie $scratch/mirror-lane/root $2" "$reached" ||
    fail "$1: not made from $2: $(tr '\n' ';' <"$reached") $err"
}
deb822=$(apt_decoy deb822)
cat >"${deb822%/apt.conf}/sources.list.d/debian.sources" <<EOF
# deb http://commented.invalid/debian
Types: deb-src
URIs: http://sources-only.invalid/debian
Suites: trixie
Components: main

Types: deb
URIs: http://disabled.invalid/debian
Suites: trixie
Components: main
Enabled: no

Types: deb deb-src
URIs: http://security.invalid/debian-security
Suites: trixie-security
Components: main

types: deb-src deb
uris: http://first.invalid/debian/
 http://second.invalid/debian
Suites: trixie
Components: main
EOF
oneline=$(apt_decoy oneline)
cat >"${oneline%/apt.conf}/sources.list" <<EOF
#deb http://commented.invalid/debian trixie main
deb-src http://sources-only.invalid/debian trixie main
deb http://security.invalid/debian-security trixie-security main
deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] http://first.invalid/debian trixie main # the main one
deb http://second.invalid/debian trixie main
EOF
# sources.list comes before sources.list.d, *.list files as well as *.sources.
both=$(apt_decoy both)
echo "deb [arch=amd64] http://first.invalid/debian trixie main" >"${both%/apt.conf}/sources.list"
echo "deb http://second.invalid/debian trixie main" >"${both%/apt.conf}/sources.list.d/a.list"
printf 'Types: deb\nURIs: http://third.invalid/debian\nSuites: trixie\nComponents: main\n' \
  >"${both%/apt.conf}/sources.list.d/0.sources"
listed=$(apt_decoy listed)
printf '# mirrors\nhttp://first.invalid/debian\tpriority:1\nhttp://second.invalid/debian\n' >"$scratch/mirrors.list"
printf 'Types: deb\nURIs: mirror+file:%s\nSuites: trixie\nComponents: main\n' "$scratch/mirrors.list" \
  >"${listed%/apt.conf}/sources.list.d/debian.sources"
while IFS='|' read -r what config mirror; do
  rm -rf "$scratch/mirror-lane"
  if [ "$what" = GC_LANE32_MIRROR ]; then
    run_setup "$scratch/mirror-lane" "$made" APT_CONFIG="$config" GC_LANE32_MIRROR="$mirror"
  else
    run_setup "$scratch/mirror-lane" "$made" APT_CONFIG="$config"
  fi
  expect_refused "$what" "debootstrap failed"
  expect_mirror "$what" "$mirror"
done <<EOF
deb822 sources|$deb822|http://first.invalid/debian/
one-line sources|$oneline|http://first.invalid/debian
sources.list before sources.list.d|$both|http://first.invalid/debian
a mirror+file list|$listed|http://first.invalid/debian
GC_LANE32_MIRROR|$deb822|http://chosen.invalid/debian
EOF

# No mirror anywhere: the setup says what to set, before it makes anything.
none=$(apt_decoy none)
echo "deb http://security.invalid/debian-security trixie-security main" >"${none%/apt.conf}/sources.list"
printf 'Types: deb-src\nURIs: http://sources-only.invalid/debian\nSuites: trixie\nComponents: main\n' \
  >"${none%/apt.conf}/sources.list.d/debian.sources"
rm -rf "$scratch/mirror-lane"
run_setup "$scratch/mirror-lane" "$made" APT_CONFIG="$none"
expect_refused "no mirror" "Set GC_LANE32_MIRROR"
expect_nothing_reached "no mirror"
[ ! -e "$scratch/mirror-lane/root" ] || fail "no mirror: a tree was started"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "lane32-setup: every refusal and decoy case passed"
