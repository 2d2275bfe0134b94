#!/usr/bin/env bash
# The browser build's source step (scripts/web-build.sh --sources) after downloads cut short: a truncated file
# under a tarball's name, with and without the hash an earlier good download recorded beside it, and the
# partial file a killed download leaves. Each time the step must fetch the tarball again, succeed, and leave a
# file that matches its recorded SHA-256; a tarball that is whole is left as it is.
# Usage: SourcesTest.sh WEB_BUILD_SCRIPT [CACHE_TO_SEED_FROM]; needs root rights and Debian's archive.
set -euo pipefail
build=$1
seed=${2:-/var/cache/lumivane-web}
work=$(mktemp -d /var/tmp/lumivane-sources-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
sources=$work/deps/sources
mkdir -p "$sources"
failures=0
# Seeded with the cache's tarballs where it has them, so that only what the test cuts is downloaded.
if [ -d "$seed/deps/sources" ]; then
  find "$seed/deps/sources" -maxdepth 1 -name '*.orig.tar.*' -exec cp -p {} "$sources/" \;
fi
run() { LUMIVANE_WEB_CACHE=$work "$build" --sources >"$work/log" 2>&1; }
run || { echo "FAIL: the source step on a fresh cache"; cat "$work/log"; exit 1; }

tarball=$(find "$sources" -maxdepth 1 -name 'pixman_*.orig.tar.*' ! -name '*.sha256')
whole=$(find "$sources" -maxdepth 1 -name 'cairo_*.orig.tar.*' ! -name '*.sha256')
if [ -z "$tarball" ] || [ ! -f "$tarball.sha256" ] || [ -z "$whole" ]; then
  echo "FAIL: no checked tarballs after a run"
  exit 1
fi
untouched=$(stat -c '%i %Y' "$whole")

# plant CASE: damages the pixman tarball as CASE says.
plant() {
  case $1 in
  "truncated, its hash kept") head -c 1000 "$tarball" >"$work/cut" && mv "$work/cut" "$tarball" ;;
  "truncated, no hash") head -c 1000 "$tarball" >"$work/cut" && mv "$work/cut" "$tarball" && rm "$tarball.sha256" ;;
  "a killed download's partial file") mkdir -p "$sources/partial" && head -c 1000 "$tarball" >"$sources/partial/${tarball##*/}" &&
    rm "$tarball" ;;
  esac
}
for case in "truncated, its hash kept" "truncated, no hash" "a killed download's partial file"; do
  plant "$case"
  if ! run; then
    echo "FAIL: $case: the source step failed"
    tail -n 20 "$work/log"
    failures=$((failures + 1))
  elif ! grep -q 'downloading pixman' "$work/log" ||
    [ "$(sha256sum <"$tarball" | cut -d ' ' -f 1)" != "$(cat "$tarball.sha256")" ]; then
    echo "FAIL: $case: the tarball was not fetched again whole"
    failures=$((failures + 1))
  elif [ -e "$sources/partial/${tarball##*/}" ]; then
    echo "FAIL: $case: the partial file is still there"
    failures=$((failures + 1))
  else
    echo "ok - $case: fetched again and checked"
  fi
done
if [ "$(stat -c '%i %Y' "$whole")" = "$untouched" ]; then
  echo "ok - a whole tarball is left as it is"
else
  echo "FAIL: a whole tarball was fetched again"
  failures=$((failures + 1))
fi
exit $((failures > 0))
