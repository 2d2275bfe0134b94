#!/usr/bin/env bash
# The browser build's test (tests/web/PageTest.mjs): build/web opened in headless Chromium, Debian's own,
# and compared with the snapshot tool's frames. Installs Chromium and Node.js first where they are missing.
# Usage: web-test.sh [SNAPSHOT_TOOL] (by default the release build's). Prints one line per step; on a
# failure, the step's last lines.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
snapshot=${1:-$repo/build/release/tools/lumivane-snapshot}

say() { printf 'web-test: %s\n' "$*"; }

missing=()
command -v chromium >/dev/null 2>&1 || missing+=(chromium)
command -v node >/dev/null 2>&1 || missing+=(nodejs)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    say "installing ${missing[*]} needs root rights; run: sudo $0"
    exit 1
  fi
  say "installing ${missing[*]} (after updating apt's package lists)"
  log=$(mktemp)
  if ! { apt-get -o DPkg::Lock::Timeout=900 update &&
    apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    say "failed: installing ${missing[*]}; the last lines of its output:"
    tail -n 40 "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
fi
[ -f "$repo/build/web/lumivane.wasm" ] || { say "build/web has no lumivane.wasm: run make web first"; exit 1; }
[ -x "$snapshot" ] || { say "no snapshot tool at $snapshot"; exit 1; }
say "$(chromium --version 2>/dev/null || echo chromium), Node.js $(node --version)"
started=$(date +%s)
node "$repo/tests/web/PageTest.mjs" "$repo/build/web" "$snapshot" chromium
say "passed in $(($(date +%s) - started)) s"
