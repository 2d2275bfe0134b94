#!/usr/bin/env bash
# Counts the instructions of one 800x600 frame with valgrind's callgrind and compares them with the
# figures recorded in docs/performance.md, so that a change that adds work to the frame shows at once.
# `draw` is the drawing alone; `frame` adds the upload and present on SDL's software renderer. Single runs
# differ by up to about 0.1 %, so each figure is the median of three. Builds the Release helper first.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f build/release/CMakeCache.txt ]; then
  cmake --preset release >/dev/null
fi
cmake --build --preset release --target lumivane-frame-instructions -- --no-print-directory >/dev/null

# 12345678 -> 12,345,678
grouped() { echo "$1" | sed -e ':a' -e 's/\B[0-9]\{3\}\>/,&/' -e 'ta'; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for mode in draw frame; do
  counts=()
  for run in 1 2 3; do
    frames=$(valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$work/$mode.$run.out" \
               build/release/bench/lumivane-frame-instructions "$mode" 2>/dev/null)
    total=$(awk '/^totals:/ {print $2}' "$work/$mode.$run.out")
    counts+=($((total / frames)))
  done
  per_frame=$(printf '%s\n' "${counts[@]}" | sort -n | sed -n 2p)
  # The recorded figure is the table row that starts with the mode's name in backquotes.
  recorded=$(awk -F'|' -v row="| \`$mode\` |" \
               'index($0, row) == 1 { gsub(/[ ,]/, "", $3); print $3; exit }' docs/performance.md 2>/dev/null || true)
  if [ -n "$recorded" ]; then
    ratio=$(awk -v n="$per_frame" -v r="$recorded" 'BEGIN { printf "%.4f", n / r }')
    printf '%-6s %12s instructions per frame; recorded %s; ratio %s\n' "$mode" \
      "$(grouped "$per_frame")" "$(grouped "$recorded")" "$ratio"
  else
    printf '%-6s %12s instructions per frame; nothing recorded in docs/performance.md\n' "$mode" \
      "$(grouped "$per_frame")"
  fi
done
