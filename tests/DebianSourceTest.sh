#!/usr/bin/env bash
# How the scripts fetch a Debian source package (scripts/lib/debian-source.sh), against an index and a file:
# mirror of the test's own: a file is used only with the SHA-256 the index gives it. A tampered or truncated
# file in the cache is fetched again, a killed run's download folder goes, a download that does not match
# the index is refused and leaves nothing under the file's name, and a version whose files the archive lost
# gives way to the next older one.
# Usage: DebianSourceTest.sh SOURCE_DIR
set -uo pipefail
repo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt may read the mirror as its own unprivileged user.
chmod 755 "$work"
failures=0
pool=pool/main/f/foo
mkdir -p "$work/mirror/$pool"
echo "the 1.0 tarball" >"$work/good-1.0"
echo "the 2.0 tarball" >"$work/good-2.0"
cp "$work/good-1.0" "$work/mirror/$pool/foo_1.0.orig.tar.xz"
sum() { sha256sum <"$1" | cut -d ' ' -f 1; }

# index VERSION...: an index listing foo at each Debian version, each with the hash of the good tarball.
index() {
  local v
  for v in "$@"; do
    printf 'Package: foo\nVersion: %s\nChecksums-Sha256:\n %s 16 foo_%s.orig.tar.xz\nDirectory: %s\n\n' \
      "$v" "$(sum "$work/good-${v%-*}")" "${v%-*}" "$pool"
  done >"$work/index"
}
# fetch: source_fetch into the cache, with the test's index and mirror; its output in $work/log.
fetch() (
  export steps_name=test source_mirror=file://$work/mirror
  # shellcheck source=scripts/lib/steps.sh
  source "$repo/scripts/lib/steps.sh"
  # shellcheck source=scripts/lib/debian-source.sh
  source "$repo/scripts/lib/debian-source.sh"
  apt-cache() { cat "$work/index"; }
  source_fetch "$work/cache" foo "" orig
  echo "got $source_orig"
) >"$work/log" 2>&1

cached=$work/cache/foo_1.0.orig.tar.xz
good=$(sum "$work/good-1.0")
# verdict WHAT STATUS: one row's verdict, with the routine's output when it failed.
verdict() {
  if [ "$2" -eq 0 ]; then
    echo "ok - $1"
  else
    echo "FAIL: $1"
    sed 's/^/  | /' "$work/log"
    failures=$((failures + 1))
  fi
}
whole() { [ -f "$cached" ] && [ ! -L "$cached" ] && [ "$(sum "$cached")" = "$good" ] && ! ls -d "$work/cache"/download.* 2>/dev/null; }

index 1.0-1
fetch && whole && grep -q "got foo_1.0.orig.tar.xz" "$work/log"
verdict "a fresh cache: fetched, a file of its own with the index's hash" $?
before=$(stat -c '%i %Y' "$cached")
fetch && ! grep -q downloading "$work/log" && [ "$(stat -c '%i %Y' "$cached")" = "$before" ]
verdict "a whole file is kept as it is" $?
sed -i 's/the/THE/' "$cached"
fetch && grep -q downloading "$work/log" && whole
verdict "a tampered file (same size) is fetched again" $?
head -c 4 "$work/good-1.0" >"$cached"
fetch && whole
verdict "a truncated file is fetched again" $?
mkdir -p "$work/cache/download.killed" && echo "the 1" >"$work/cache/download.killed/foo_1.0.orig.tar.xz"
fetch && whole
verdict "a killed run's download folder goes" $?

# The mirror's file no longer matches the index: refused, and nothing stays under the name.
rm "$cached"
echo "the 1.0 tarball, changed" >"$work/mirror/$pool/foo_1.0.orig.tar.xz"
! fetch && [ ! -e "$cached" ] && ! ls -d "$work/cache"/download.* 2>/dev/null && grep -q "SHA-256 of apt" "$work/log"
verdict "a download that does not match the index is refused" $?
cp "$work/good-1.0" "$work/mirror/$pool/foo_1.0.orig.tar.xz"

# 2.0-1 is listed but gone from the archive: the next older version, 1.0-1, is taken.
index 2.0-1 1.0-1
fetch && whole && grep -q "got foo_1.0.orig.tar.xz" "$work/log" && [ ! -e "$work/cache/foo_2.0.orig.tar.xz" ]
verdict "a version the archive lost gives way to the next older one" $?
exit $((failures > 0))
