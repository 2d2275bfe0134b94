#!/usr/bin/env bash
# The Windows lumivane.exe, a console program, under Wine: a start-up that fails prints exactly its two lines
# on standard error (as the Windows C runtime writes text, with CRLF line ends) and exits with status 1, for
# an unknown video driver and an unknown render driver. Usage: StartUpFailureTest.sh WINE_RUN WINE_DIR EXE
set -euo pipefail
wine_run=$1
wine_dir=$2
exe=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# expect NAME FIRST_LINE_PREFIX VARIABLE=VALUE...
expect() {
  local name=$1 first=$2 status=0
  shift 2
  env "$@" bash "$wine_run" "$wine_dir" "$exe" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 1 ] || fail "$name: status $status, expected 1"
  local err
  err=$(tr -d '\r' <"$work/err")
  mapfile -t lines <<<"$err"
  if [ ${#lines[@]} -ne 2 ] || [[ "${lines[0]}" != "$first"?* ]] || [ "${lines[1]}" != "Failed to initialize application" ]; then
    fail "$name: standard error is not the two lines expected: $err"
  fi
  [ ! -s "$work/out" ] || fail "$name: printed on standard output: $(cat "$work/out")"
}

expect "unknown video driver" "Failed to initialize SDL: " SDL_VIDEO_DRIVER=no-such-driver
expect "unknown render driver" "Failed to create SDL renderer: " SDL_VIDEO_DRIVER=offscreen \
  SDL_RENDER_DRIVER=no-such-driver

[ "$failures" -eq 0 ] || exit 1
echo "both failed start-ups printed their two lines and exited with status 1"
