# Sourced: the environment every Wine run of the project uses.
# A prefix of the build's own, Chinese locale (system code page 936) unless
# GC_LOCALE names another (en_US.UTF-8: code page 1252, ja_JP.UTF-8: 932,
# zh_TW.UTF-8: 950), no debug chatter, and no Mono or Gecko install prompts.
# Wine takes each process's code page from its own LANG/LC_ALL when it
# starts, so one prefix serves every locale; a program started by a Windows
# program has its parent's.
GC_ROOT=${GC_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
export WINEPREFIX=${WINEPREFIX:-$GC_ROOT/build/wineprefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export LANG=${GC_LOCALE:-zh_CN.UTF-8}
export LC_ALL=$LANG
