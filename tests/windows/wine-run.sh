#!/usr/bin/env bash
# Runs one Windows program under Wine for the cross-built tests, in the Wine folder the build names: its own
# prefix and its own TMPDIR (where Wine puts its server's socket), no debug output, no Mono or Gecko
# prompts. Whoever comes first makes the prefix; the others wait for it. Usage: wine-run.sh DIR PROGRAM ARGS...
set -euo pipefail
dir=$1
shift
mkdir -p "$dir/tmp"
export WINEPREFIX=$dir/prefix TMPDIR=$dir/tmp WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i >"$dir/wineboot.log" 2>&1 || { tail -n 20 "$dir/wineboot.log" >&2; exit 1; }
      wineserver -w
    fi
  ) 9>"$dir/prefix.lock"
fi
exec wine "$@"
