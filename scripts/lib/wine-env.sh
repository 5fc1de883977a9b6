# Sourced: the environment every Wine run of the project uses.
# A prefix of the build's own, Chinese locale (system code page 936) unless
# GC_LOCALE names another (en_US.UTF-8: code page 1252, ja_JP.UTF-8: 932,
# zh_TW.UTF-8: 950), no debug chatter, and no Mono or Gecko install prompts.
# Wine takes each process's code page from its own LANG/LC_ALL when it
# starts, so one prefix serves every locale; a program started by a Windows
# program has its parent's.
#
# GC_WINE_DESKTOP=x11 runs the programs without Wine's virtual desktop, each
# window an X window of the display's own, placed by its window manager and
# blended by its compositing manager (scripts/with-compositor), as on a
# player's Linux desktop. Wine takes that choice from the prefix, so such runs
# get a prefix of their own (build/wineprefix-x11) and the project's prefix,
# with every test on it, keeps its virtual desktop.
#
# GC_DPI other than 96 picks a prefix of its own too (…-dpiN), whose display
# has that many dots per inch (scripts/wine-prefix makes it).
GC_ROOT=${GC_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
case ${GC_WINE_DESKTOP:-virtual} in
  virtual) gc_prefix=$GC_ROOT/build/wineprefix ;;
  x11) gc_prefix=$GC_ROOT/build/wineprefix-x11 ;;
  *) echo "GC_WINE_DESKTOP must be virtual or x11, not $GC_WINE_DESKTOP" >&2; return 2 ;;
esac
if [ -n "${GC_DPI:-}" ] && [ "$GC_DPI" != 96 ]; then gc_prefix=$gc_prefix-dpi$GC_DPI; fi
export WINEPREFIX=${WINEPREFIX:-$gc_prefix}
unset gc_prefix
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export LANG=${GC_LOCALE:-zh_CN.UTF-8}
export LC_ALL=$LANG
