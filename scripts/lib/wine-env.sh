# Sourced: the environment every Wine run of the project uses.
# A prefix of the build's own, Chinese locale (system code page 936),
# no debug chatter, and no Mono or Gecko install prompts. GC_DPI other than
# 96 picks a prefix of its own whose display has that many dots per inch
# (scripts/wine-prefix makes it).
GC_ROOT=${GC_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
if [ -n "${GC_DPI:-}" ] && [ "$GC_DPI" != 96 ]; then
  export WINEPREFIX=${WINEPREFIX:-$GC_ROOT/build/wineprefix-dpi$GC_DPI}
else
  export WINEPREFIX=${WINEPREFIX:-$GC_ROOT/build/wineprefix}
fi
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export LANG=zh_CN.UTF-8
export LC_ALL=zh_CN.UTF-8
