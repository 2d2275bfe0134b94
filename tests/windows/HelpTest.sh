#!/usr/bin/env bash
# The Windows lumivane.exe's --help under Wine: it names the video drivers of the SDL built into it (windows,
# no x11 or wayland) and no Linux display variable, and exits with status 0.
# Usage: HelpTest.sh WINE_RUN WINE_DIR EXE
set -euo pipefail
wine_run=$1
wine_dir=$2
exe=$3
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

status=0
usage=$(bash "$wine_run" "$wine_dir" "$exe" --help | tr -d '\r') || status=$?
[ "$status" -eq 0 ] || fail "--help exited with status $status"
line=$(grep -F 'SDL_VIDEO_DRIVER   the window system SDL uses, one of ' <<<"$usage" || true)
[[ "$line" == *"one of windows"* ]] || fail "the video drivers do not start with windows: '$line'"
for word in x11 wayland DISPLAY; do
  if grep -qw "$word" <<<"$usage"; then fail "--help names $word, which Windows has not"; fi
done
grep -qF 'SDL_RENDER_DRIVER  the 2D renderer SDL uses, one of ' <<<"$usage" || fail "no render drivers in: $usage"

[ "$failures" -eq 0 ] || exit 1
echo "--help names this build's drivers: $line"
