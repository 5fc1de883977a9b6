# Sourced: the 32-bit Windows lane.
#
# This machine's kernel runs no 32-bit code, so the shipped i686 program
# cannot run under the host's Wine. The lane is a Debian trixie tree
# (debootstrap, minbase) holding Wine with its classic 32-bit half
# (wine32:i386) and qemu 10's user-mode emulator: the i386 ELF parts of
# Wine run under qemu-i386, registered with binfmt_misc only while a lane
# command runs. The host's own packages stay as they are.
#
#   GC_LANE32_DIR     where the tree lives (default build/lane32; may be
#                     shared between work trees)
#   GC_WINE32_PREFIX  the lane's Wine prefix (default build/wine32prefix, or
#                     build/wine32prefix-x11 with GC_WINE_DESKTOP=x11: see
#                     scripts/lib/wine-env.sh; …-dpiN for GC_DPI=N other than 96)
GC_ROOT=${GC_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
GC_LANE32_DIR=${GC_LANE32_DIR:-$GC_ROOT/build/lane32}
case ${GC_WINE_DESKTOP:-virtual} in
  virtual) lane32_prefix=$GC_ROOT/build/wine32prefix ;;
  x11) lane32_prefix=$GC_ROOT/build/wine32prefix-x11 ;;
  *) echo "GC_WINE_DESKTOP must be virtual or x11, not $GC_WINE_DESKTOP" >&2; return 2 ;;
esac
if [ -n "${GC_DPI:-}" ] && [ "$GC_DPI" != 96 ]; then lane32_prefix=$lane32_prefix-dpi$GC_DPI; fi
GC_WINE32_PREFIX=${GC_WINE32_PREFIX:-$lane32_prefix}
lane32_tree=$GC_LANE32_DIR/root
lane32_marker=$GC_LANE32_DIR/.ready-2
lane32_binfmt=/proc/sys/fs/binfmt_misc

lane32_ready() { [ -f "$lane32_marker" ]; }

# Runs a command inside the tree, in a mount namespace of its own so that
# every mount below vanishes with its last process, whatever way it ends.
# The host's own folders (/work, /tmp with the X socket, /root, /home, ...)
# are bound at their own paths, so host paths and the working directory
# mean the same inside; only the system folders (/usr, /etc, /var, ...) are
# the tree's.
lane32_enter() {
  unshare --mount --propagation private -- bash -c "$lane32_mounts" lane32 "$lane32_tree" "$PWD" "$@"
}
lane32_mounts='
set -e
tree=$1 cwd=$2; shift 2
for d in /*; do
  [ -d "$d" ] && [ ! -L "$d" ] || continue
  case $d in
    /bin|/boot|/dev|/etc|/lib|/lib32|/lib64|/libx32|/proc|/run|/sbin|/sys|/usr|/var|/lost+found) continue ;;
  esac
  mkdir -p "$tree$d"
  mount --bind "$d" "$tree$d"
done
mount --rbind /dev "$tree/dev"
mount --rbind /sys "$tree/sys"
mount -t proc proc "$tree/proc"
exec chroot "$tree" /usr/bin/env PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin \
  bash -c "cd \"\$1\" 2>/dev/null || cd /; shift; exec \"\$@\"" lane32 "$cwd" "$@"
'

# binfmt_misc: i386 ELF programs run by the tree's qemu-i386. The entry is
# machine-wide, so each lane command registers one of its own (named after
# its process) and removes it when it ends; entries whose process is gone
# (killed without its traps) are swept at the next registration.
lane32_binfmt_sweep() {
  local entry pid
  for entry in "$lane32_binfmt"/gameclient-i386-*; do
    [ -e "$entry" ] || continue
    pid=${entry##*-}
    kill -0 "$pid" 2>/dev/null || echo -1 >"$entry" 2>/dev/null || true
  done
}

# Registers the caller's entry and removes it on every way out: bash runs no
# EXIT trap when a signal it has no trap for ends it.
lane32_binfmt_on() {
  trap lane32_binfmt_off EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  [ -e "$lane32_binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$lane32_binfmt"
  lane32_binfmt_sweep
  lane32_binfmt_name=gameclient-i386-$$
  [ -e "$lane32_binfmt/$lane32_binfmt_name" ] && return 0
  # qemu's own magic and mask for i386 executables and shared objects; F
  # opens the emulator now (it need not exist inside the tree's chroot view
  # at the same path), P keeps argv[0] as the program gave it.
  printf '%s' ":$lane32_binfmt_name:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$lane32_tree/usr/bin/qemu-i386:FP" \
    >"$lane32_binfmt/register"
}

lane32_binfmt_off() {
  [ -n "${lane32_binfmt_name:-}" ] || return 0
  [ -e "$lane32_binfmt/$lane32_binfmt_name" ] && echo -1 >"$lane32_binfmt/$lane32_binfmt_name"
  lane32_binfmt_name=""
}

# The environment of every Wine run in the lane: as scripts/lib/wine-env.sh,
# with the lane's own prefix (Wine 10 would upgrade the host Wine's one).
lane32_wine_env() {
  export WINEPREFIX=$GC_WINE32_PREFIX
  export WINEARCH=win64
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  export LANG=zh_CN.UTF-8
  export LC_ALL=zh_CN.UTF-8
}
