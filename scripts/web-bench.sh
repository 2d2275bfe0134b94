#!/usr/bin/env bash
# The browser build's figures, not a test (bench/web/PageBench.mjs): first frame and frames a second in
# headless Chromium, and the page's sizes, for build/web, whose frames the browser calls, against
# build/web-desktop-loop, the same program with the desktop's sleeping loop under ASYNCIFY, built here first.
# Usage: web-bench.sh (make web-bench; make web has built build/web and the page test's packages are in).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
[ -f "$repo/build/web/lumivane.wasm" ] || { echo "web-bench: run make web first"; exit 1; }
[ -d "$repo/tests/web/node_modules/playwright-core" ] || { echo "web-bench: run make web-test first (npm ci)"; exit 1; }
LUMIVANE_WEB_VARIANT=desktop-loop "$here/web-build.sh" "$repo/build/release/icons"
node "$repo/bench/web/PageBench.mjs" "rAF=$repo/build/web" "sleeping=$repo/build/web-desktop-loop"
