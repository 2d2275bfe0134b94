#!/usr/bin/env bash
# Builds Lumivane's Debian package in build/package: the source package (the tree's tracked files as the
# upstream tarball, plus, where the release has no SDL3, Debian's own SDL3 source as its sdl3 component)
# and lumivane_<version>-1_<arch>.deb, with dpkg-buildpackage; then runs lintian over the .changes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
deps_dir=${LUMIVANE_DEPS_DIR:-/var/cache/lumivane-deps}
say() { printf 'package: %s\n' "$*"; }
started=$(date +%s)

version=$(sed -n 's/^project(Lumivane VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
[ -n "$version" ] || { say "no version in CMakeLists.txt"; exit 1; }
out=$repo/build/package
src=$out/lumivane-$version
rm -rf "$out"
mkdir -p "$src"

say "upstream tarball lumivane_$version.orig.tar.xz from the tracked files"
files=()
while IFS= read -r -d '' f; do
  [[ "$f" == debian/* ]] || [ ! -e "$repo/$f" ] || files+=("$f")
done < <(git -C "$repo" ls-files -z)
tar -C "$repo" --transform "s,^,lumivane-$version/," --owner=0 --group=0 --numeric-owner \
  -cJf "$out/lumivane_$version.orig.tar.xz" "${files[@]}"
tar -C "$out" -xf "$out/lumivane_$version.orig.tar.xz"
cp -r "$repo/debian" "$src/"

# The release's own SDL3 where it has one; otherwise the SDL3 source the install script fetched and
# verified, as the sdl3 component, built statically by debian/rules.
sdl_prefix=$(pkg-config --variable=prefix sdl3 2>/dev/null || true)
if [ "$sdl_prefix" = /usr ]; then
  say "SDL3 from the release's package (libsdl3-dev); no SDL3 component"
else
  shopt -s nullglob
  sdl_orig=("$deps_dir"/libsdl3_*.orig.tar.*)
  if [ ${#sdl_orig[@]} -eq 0 ]; then
    say "no SDL3 source package in $deps_dir; run scripts/install-deps.sh first"
    exit 1
  fi
  component=$out/lumivane_$version.orig-sdl3.tar.${sdl_orig[0]##*.tar.}
  say "SDL3 component from ${sdl_orig[0]##*/}"
  cp "${sdl_orig[0]}" "$component"
  mkdir -p "$src/sdl3"
  tar -C "$src/sdl3" --strip-components=1 -xf "$component"
  # SDL's own copyright paragraphs, their paths moved under sdl3/, but for its packaging's and the zlib
  # licence text debian/copyright already has.
  sdl_copyright=("$deps_dir"/libsdl3-*/debian/copyright)
  printf '\n' >>"$src/debian/copyright"
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       NR == 1 || /^Files: debian\// || /^License: Zlib\n/ { next }
       /^Files:/ {
         n = split($0, lines, "\n"); infiles = 1; text = ""
         for (i = 1; i <= n; i++) {
           line = lines[i]
           if (i > 1 && line ~ /^[A-Za-z-]+:/) infiles = 0
           if (infiles) {
             prefix = (i == 1) ? "Files:" : ""
             body = (i == 1) ? substr(line, 7) : line
             m = split(body, words, /[ \t]+/); rebuilt = prefix
             for (j = 1; j <= m; j++) if (words[j] != "") rebuilt = rebuilt " sdl3/" words[j]
             line = rebuilt
           }
           text = text (i > 1 ? "\n" : "") line
         }
         print text; next
       }
       { print }' "${sdl_copyright[0]}" >>"$src/debian/copyright"
fi

say "dpkg-buildpackage (source and binary; the log is build/package/build.log)"
build_start=$(date +%s)
# --jobs-try=auto: as many parallel jobs as the machine has cores, passed to debian/rules in DEB_BUILD_OPTIONS.
if ! (cd "$src" && dpkg-buildpackage -us -uc --jobs-try=auto) >"$out/build.log" 2>&1; then
  say "dpkg-buildpackage failed; its last lines:"
  tail -n 40 "$out/build.log"
  exit 1
fi
say "dpkg-buildpackage took $(($(date +%s) - build_start)) s"

shopt -s nullglob
debs=("$out"/lumivane_*.deb)
changes=("$out"/lumivane_*.changes)
say "built ${debs[0]##*/}: $(du -k "${debs[0]}" | cut -f1) KiB; installed size $(dpkg-deb -f "${debs[0]}" Installed-Size) KiB"
say "Depends: $(dpkg-deb -f "${debs[0]}" Depends)"
say "Recommends: $(dpkg-deb -f "${debs[0]}" Recommends)"
say "lintian over ${changes[0]##*/}:"
lintian_status=0
lintian --info --display-info "${changes[0]}" || lintian_status=$?
[ "$lintian_status" -eq 0 ] || { say "lintian reported errors"; exit 1; }
say "lintian: no errors; make package took $(($(date +%s) - started)) s in all"
