#!/usr/bin/env bash
# The browser build's test (tests/web/PageTest.mjs): build/web opened in headless Chromium, Debian's own,
# and compared with the snapshot tool's frames. Installs Chromium and Node.js first where they are missing.
# Usage: web-test.sh [SNAPSHOT_TOOL] (by default the release build's). Prints one line per step; on a
# failure, the step's last lines.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
snapshot=${1:-$repo/build/release/tools/lumivane-snapshot}

steps_name=web-test
# shellcheck source=scripts/lib/steps.sh
source "$here/lib/steps.sh"

missing=()
command -v chromium >/dev/null 2>&1 || missing+=(chromium)
command -v node >/dev/null 2>&1 || missing+=(nodejs)
if [ ${#missing[@]} -gt 0 ]; then
  need_root "installing ${missing[*]}"
  apt_install "${missing[@]}"
fi
[ -f "$repo/build/web/lumivane.wasm" ] || { say "build/web has no lumivane.wasm: run make web first"; exit 1; }
[ -x "$snapshot" ] || { say "no snapshot tool at $snapshot"; exit 1; }
say "$(chromium --version 2>/dev/null || echo chromium), Node.js $(node --version)"
started=$(date +%s)
node "$repo/tests/web/PageTest.mjs" "$repo/build/web" "$snapshot" chromium
say "passed in $(($(date +%s) - started)) s"
