#!/usr/bin/env bash
# The browser build's tests: the source step with downloads cut short (tests/web/SourcesTest.sh), the page's
# server (tests/web/ServeTest.mjs), and the page in headless Chromium, Debian's own, against the snapshot
# tool's frames (tests/web/PageTest.mjs). Installs Chromium, Node.js and npm first where they are missing, and
# the page test's npm packages, pinned by tests/web/package-lock.json, with npm ci.
# Usage: web-test.sh [SNAPSHOT_TOOL] (by default the release build's). Prints one line per step; on a
# failure, the step's last lines.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
snapshot=${1:-$repo/build/release/tools/lumivane-snapshot}
tests=$repo/tests/web

steps_name=web-test
# shellcheck source=scripts/lib/steps.sh
source "$here/lib/steps.sh"
# shellcheck source=scripts/lib/checked-runs.sh
source "$here/lib/checked-runs.sh"

missing=()
command -v chromium >/dev/null 2>&1 || missing+=(chromium)
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  need_root "installing ${missing[*]}"
  apt_install "${missing[@]}"
fi
# playwright-core needs Node.js 20 or later (Debian 13 has it).
if [ "$(node -p 'process.versions.node.split(".")[0]')" -lt 20 ]; then
  say "Node.js $(node --version) is older than 20, which the page test's playwright-core needs"
  exit 1
fi
[ -f "$repo/build/web/lumivane.wasm" ] || { say "build/web has no lumivane.wasm: run make web first"; exit 1; }
[ -x "$snapshot" ] || { say "no snapshot tool at $snapshot"; exit 1; }

# The packages, installed again whenever the lock file differs from the one they were installed from.
lock=$(sha256sum <"$tests/package-lock.json")
if [ "$(cat "$tests/node_modules/.installed-from" 2>/dev/null)" != "$lock" ]; then
  step "installing the page test's npm packages (npm ci in tests/web)" npm ci --prefix "$tests" --no-audit --no-fund
  printf '%s\n' "$lock" >"$tests/node_modules/.installed-from"
fi

say "$(chromium --version 2>/dev/null || echo chromium), Node.js $(node --version)"
started=$(date +%s)
if [ "$(id -u)" -eq 0 ]; then
  bash "$tests/SourcesTest.sh" "$here/web-build.sh"
else
  # In CI a skip must be one the list expects.
  skip_is_expected "Web.SourceStepRefetchesCutDownloads" || exit 1
fi
node "$tests/ServeTest.mjs" "$repo/build/web"
node "$tests/PageTest.mjs" "$repo/build/web" "$snapshot" chromium
say "passed in $(($(date +%s) - started)) s"
