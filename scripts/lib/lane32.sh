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

# Refuses a lane folder that cannot be one, before anything is made, locked
# or removed in it: a relative path, /, a folder right below / or inside the
# system's own, a path with a colon (binfmt_misc's fields are separated by
# colons) or a control character. Then makes GC_LANE32_DIR and the paths
# below it canonical (links and .. resolved), so that every later check sees
# the folder rm would see.
lane32_check_dir() {
  local dir=$GC_LANE32_DIR canonical
  case $dir in
    /*) ;;
    *) echo "lane32: GC_LANE32_DIR must be an absolute path, not '$dir'" >&2; return 1 ;;
  esac
  canonical=$(realpath -m -- "$dir") || { echo "lane32: GC_LANE32_DIR='$dir' cannot be resolved" >&2; return 1; }
  case $canonical in
    *[[:cntrl:]:]*)
      echo "lane32: GC_LANE32_DIR='$dir' holds a colon or a control character" >&2; return 1 ;;
    /proc/* | /sys/* | /dev/* | /run/* | /boot/* | /etc/* | /usr/* | /bin/* | /sbin/* | /lib/* | /lib32/* | /lib64/* | /libx32/*)
      echo "lane32: GC_LANE32_DIR='$dir' is inside a system folder ($canonical)" >&2; return 1 ;;
  esac
  if [ -z "${canonical%/*}" ]; then
    echo "lane32: GC_LANE32_DIR='$dir' is / or a folder right below it ($canonical); give a folder of its own" >&2
    return 1
  fi
  GC_LANE32_DIR=$canonical
  lane32_tree=$GC_LANE32_DIR/root
  lane32_marker=$GC_LANE32_DIR/.ready-2
}

# Runs a command inside the tree, in a mount namespace of its own so that
# every mount below vanishes with its last process, whatever way it ends.
# The host's own folders (/work, /tmp with the X socket, /root, /home, ...)
# are bound at their own paths, so host paths and the working directory
# mean the same inside; only the system folders (/usr, /etc, /var, ...) are
# the tree's.
lane32_enter() {
  unshare --mount --propagation private -- bash -c "$lane32_mounts" lane32 "$lane32_tree" "$PWD" "$@"
}
# As lane32_enter, in place of the calling (sub)shell, and ends once the
# Windows program it runs and every process that program started have ended;
# not the processes Wine runs for the prefix itself, which every program in
# it shares (lane32_wait.py).
lane32_exec_waiting() {
  exec python3 "$GC_ROOT/scripts/lib/lane32_wait.py" \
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
# machine-wide, and so is binfmt_misc for every container sharing this
# kernel: each lane command registers one of its own, named after its PID
# namespace and its process (gameclient-i386-NAMESPACE-PID), and removes it
# when it ends. Entries whose process is gone (killed by a signal no trap
# sees) are swept at the next registration, but only this namespace's:
# kill -0 cannot see another namespace's processes, so their entries are
# theirs to sweep.
lane32_binfmt_prefix=gameclient-i386-

# This PID namespace's inode number (/proc/self/ns/pid reads pid:[NUMBER]).
lane32_pidns() {
  local ns
  ns=$(readlink /proc/self/ns/pid 2>/dev/null) || ns=
  ns=${ns#pid:[}
  ns=${ns%]}
  case $ns in ''|*[!0-9]*) echo 0 ;; *) echo "$ns" ;; esac
}

lane32_binfmt_sweep() {
  local entry name pid mine
  mine=$(lane32_pidns)
  for entry in "$lane32_binfmt/$lane32_binfmt_prefix"*; do
    [ -e "$entry" ] || continue
    name=${entry##*/"$lane32_binfmt_prefix"}
    case $name in
      "$mine"-*) pid=${name#"$mine"-} ;;
      *-*) continue ;;  # another namespace's
      *)
        # Named by older scripts after the process alone, with no namespace:
        # swept only when it runs this very lane's emulator, so made by a
        # clone sharing this tree; its process is looked for here.
        pid=$name
        [ "$(sed -n 's/^interpreter //p' "$entry" 2>/dev/null)" = "$lane32_tree/usr/bin/qemu-i386" ] || continue ;;
    esac
    case $pid in ''|*[!0-9]*) continue ;; esac
    kill -0 "$pid" 2>/dev/null || echo -1 >"$entry" 2>/dev/null || true
  done
}

# Every signal that ends a shell by default and can be caught, and QUIT
# (which bash ignores, while the programs it runs end by it), each through
# `$1 STATUS` with the status a shell gives for it: the way out is the
# script's own, whether or not the shell runs its EXIT trap when a signal it
# has no trap for ends it (bash 5.2 does). SIGKILL is left to the sweep.
lane32_trap_signals() {
  local sig
  for sig in HUP INT QUIT PIPE ALRM TERM USR1 USR2; do
    # shellcheck disable=SC2064  # the status is fixed now, once
    trap "$1 $((128 + $(kill -l "$sig")))" "$sig"
  done
}

# Registers the caller's entry and removes it on every way out.
lane32_binfmt_on() {
  trap lane32_binfmt_off EXIT
  lane32_trap_signals exit
  [ -e "$lane32_binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$lane32_binfmt"
  lane32_binfmt_sweep
  lane32_binfmt_name=$lane32_binfmt_prefix$(lane32_pidns)-$$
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

# The environment of every Wine run in the lane: as scripts/lib/wine-env.sh
# (Chinese locale unless GC_LOCALE names another), with the lane's own
# prefix (Wine 10 would upgrade the host Wine's one).
lane32_wine_env() {
  export WINEPREFIX=$GC_WINE32_PREFIX
  export WINEARCH=win64
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  export LANG=${GC_LOCALE:-zh_CN.UTF-8}
  export LC_ALL=$LANG
}

# The locales the tests run programs in: the Chinese one every run uses, and
# those of Western, Japanese and Traditional-Chinese systems.
lane32_locales="zh_CN.UTF-8 en_US.UTF-8 ja_JP.UTF-8 zh_TW.UTF-8"
