#!/usr/bin/env bash
# The browser build's source step (scripts/web-build.sh --sources) after a tarball in its cache was damaged:
# truncated, tampered with at the same size, or left half-downloaded by a killed run. Each time the step must
# refuse the file, fetch the tarball again, succeed, and leave a file that matches the SHA-256 in Debian's
# source index (read here from the step's own apt lists); a tarball that is whole is left as it is.
# Usage: SourcesTest.sh WEB_BUILD_SCRIPT [CACHE_TO_SEED_FROM]; needs root rights and Debian's archive.
set -euo pipefail
build=$1
seed=${2:-/var/cache/lumivane-web}
work=$(mktemp -d /var/tmp/lumivane-sources-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
sources=$work/deps/sources
mkdir -p "$sources"
failures=0
# Seeded with the cache's tarballs where it has them, so that only what the test cuts is downloaded; a
# seeded file that does not match the index is fetched again like any other.
if [ -d "$seed/deps/sources" ]; then
  find "$seed/deps/sources" -maxdepth 1 -name '*.orig.tar.*' ! -name '*.sha256' -exec cp -p {} "$sources/" \;
fi
run() { LUMIVANE_WEB_CACHE=$work "$build" --sources >"$work/log" 2>&1; }
run || { echo "FAIL: the source step on a fresh cache"; cat "$work/log"; exit 1; }

tarball=$(find "$sources" -maxdepth 1 -name 'pixman_*.orig.tar.*')
whole=$(find "$sources" -maxdepth 1 -name 'cairo_*.orig.tar.*')
indexed=$(APT_CONFIG=$work/apt/apt.conf apt-cache showsrc pixman |
  awk -v f="${tarball##*/}" '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && $3 == f { print $1; exit }')
if [ -z "$tarball" ] || [ -z "$whole" ] || [ -z "$indexed" ]; then
  echo "FAIL: no tarballs after a run, or none the index lists"
  exit 1
fi
untouched=$(stat -c '%i %Y' "$whole")

# plant CASE: damages the pixman tarball as CASE says.
plant() {
  case $1 in
  truncated) head -c 1000 "$tarball" >"$work/cut" && mv "$work/cut" "$tarball" ;;
  "tampered, same size") printf 'X' | dd of="$tarball" bs=1 seek=5000 conv=notrunc status=none ;;
  "a killed download's folder") mkdir -p "$sources/download.killed" &&
    head -c 1000 "$tarball" >"$sources/download.killed/${tarball##*/}" && rm "$tarball" ;;
  esac
}
for case in truncated "tampered, same size" "a killed download's folder"; do
  plant "$case"
  if ! run; then
    echo "FAIL: $case: the source step failed"
    tail -n 20 "$work/log"
    failures=$((failures + 1))
  elif ! grep -q 'downloading pixman' "$work/log" || [ "$(sha256sum <"$tarball" | cut -d ' ' -f 1)" != "$indexed" ]; then
    echo "FAIL: $case: the tarball was not fetched again whole"
    failures=$((failures + 1))
  elif [ -e "$sources/download.killed" ]; then
    echo "FAIL: $case: the killed download's folder is still there"
    failures=$((failures + 1))
  else
    echo "ok - $case: refused, fetched again and checked"
  fi
done
if [ "$(stat -c '%i %Y' "$whole")" = "$untouched" ]; then
  echo "ok - a whole tarball is left as it is"
else
  echo "FAIL: a whole tarball was fetched again"
  failures=$((failures + 1))
fi
exit $((failures > 0))
