#!/usr/bin/env bash
# Lumivane for the browser: builds the program for WebAssembly with Emscripten into build/web (index.html, its
# icons, and the program's .js, .wasm and .data, each compressible one beside its .gz and .br), any static
# web server can serve it. SDL3, pixman, FreeType, expat, fontconfig and Cairo are built once from Debian's
# source packages into a cache, and again only when their versions or build options change. Where the
# release's Emscripten is too old to build SDL3 (Debian 12's 3.1.6 lacks EM_JS_DEPS), everything is built
# inside a Debian 13 root kept in the same cache.
# The cache is /var/cache/lumivane-web unless LUMIVANE_WEB_CACHE names another. Needs root rights for
# whatever the machine still lacks. Prints one line per step; on a failure, the step's last lines.
# Usage: web-build.sh [ICON_FOLDER] (the native build's icons, by default build/release/icons);
# web-build.sh --sources only fetches and checks the dependencies' source tarballs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
cache=${LUMIVANE_WEB_CACHE:-/var/cache/lumivane-web}
steps_name=web
# shellcheck source=scripts/lib/release-root.sh
source "$here/lib/release-root.sh"

# EM_JS_DEPS, which SDL3 uses, came with Emscripten 3.1.24.
emscripten_min=3.1.24
builder_release=trixie
# What the build needs besides Emscripten: the dependencies' build systems, gperf for fontconfig, fonttools
# to cut the font down to what the program writes, and brotli for the page's precompressed files.
builder_packages=(emscripten cmake meson ninja-build pkgconf python3 xz-utils gperf fonttools brotli)
builder_root=$cache/$builder_release-root
# Sources, builds and the wasm prefix; the builder root sees this folder at the same path.
deps_dir=$cache/deps

# The dependencies in build order: Debian source package, upstream version, build system. Each is built from
# Debian's orig tarball of that version, as a static library in the wasm prefix.
deps=(
  "libsdl3 3.2.10+ds cmake"
  "pixman 0.44.0 meson"
  "freetype 2.13.3+dfsg meson"
  "expat 2.8.3 cmake"
  "fontconfig 2.15.0 meson"
  "cairo 1.18.4 meson"
)
# Their options and patches are read through namerefs (opts_NAME, patch_NAME).
# shellcheck disable=SC2034
{
# Their options: only what the program uses. Of SDL, video, the 2D renderer over WebGL (OpenGL ES) and events:
# no audio, joystick, HID, haptic, sensor, camera, power, dialog or GPU subsystem, and no video driver but
# the browser's. SDL_LEAN_AND_MEAN leaves out its optimised blitters, RLE, YUV and image conversions: the
# program's texture has the surface's own format, so nothing is converted. Its software renderer stays, for
# a browser without WebGL (it copies with SDL's generic blitter).
# Cairo draws text through FreeType and fontconfig (without them it falls back to its built-in stroke font);
# nothing reads or writes PNG or compressed data.
opts_libsdl3=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_EXAMPLES=OFF
  -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HIDAPI=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_CAMERA=OFF
  -DSDL_POWER=OFF -DSDL_DIALOG=OFF -DSDL_GPU=OFF -DSDL_VULKAN=OFF -DSDL_OPENGL=OFF -DSDL_OFFSCREEN=OFF
  -DSDL_DUMMYVIDEO=OFF "-DCMAKE_C_FLAGS=-DSDL_LEAN_AND_MEAN=1 -DSDL_VIDEO_RENDER_SW=1")
opts_pixman=(-Dtests=disabled -Ddemos=disabled -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled)
opts_freetype=(-Dzlib=disabled -Dpng=disabled -Dbzip2=disabled -Dbrotli=disabled -Dharfbuzz=disabled
  -Dtests=disabled)
opts_expat=(-DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF
  -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF)
opts_fontconfig=(-Ddoc=disabled -Dtests=disabled -Dtools=disabled -Dcache-build=disabled -Dnls=disabled)
opts_cairo=(-Dfontconfig=enabled -Dfreetype=enabled -Dpng=disabled -Dzlib=disabled -Dxlib=disabled
  -Dxcb=disabled -Dglib=disabled -Dtests=disabled -Dlzo=disabled -Dspectre=disabled -Dsymbol-lookup=disabled
  -Dgtk2-utils=disabled)
# Meson links a library that uses threads with -pthread for Emscripten, and the program then fails to link
# against SDL's objects, built without atomics ("--shared-memory is disallowed"). A page without threads
# needs no cross-origin isolation either, so pixman and fontconfig are built without them:
# FILE|LINE|REPLACEMENT, checked to match before the build.
patch_pixman=("meson.build|dep_threads = dependency('threads')|dep_threads = null_dep")
patch_fontconfig=("meson.build|  thread_dep = dependency('threads')|  thread_dep = dependency('', required: false)")
# FreeType reads one font, a TrueType one, with slight hinting, which FreeType does with its auto-hinter for
# TrueType: its TrueType and SFNT drivers, the auto-hinter and the greyscale rasteriser, none of its other
# font formats, hinters, compressed-stream readers or caches.
patch_freetype=()
for module in FONT_MODULES+=type1 FONT_MODULES+=cff FONT_MODULES+=cid FONT_MODULES+=pfr FONT_MODULES+=type42 \
  FONT_MODULES+=winfonts FONT_MODULES+=pcf FONT_MODULES+=bdf HINTING_MODULES+=pshinter \
  RASTER_MODULES+=raster RASTER_MODULES+=svg RASTER_MODULES+=sdf AUX_MODULES+=cache AUX_MODULES+=gzip \
  AUX_MODULES+=lzw AUX_MODULES+=bzip2 AUX_MODULES+=psaux AUX_MODULES+=psnames; do
  patch_freetype+=("modules.cfg|${module/+=/ += }|# ${module/+=/ += }")
done
patch_libsdl3=() patch_expat=() patch_cairo=()
}

wasm_build=$repo/build/wasm
out=$repo/build/web
# The program's link: the browser calls its frames (emscripten_set_main_loop in main), so nothing needs to
# unwind its stack; the end of the program ends the runtime, so the page can say so. The font and its
# configuration are preloaded into the page's file system.
link_flags=(-sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=web "--pre-js=$repo/web/pre.js")
link_flags+=("--preload-file=$wasm_build/preload@/fonts")
# The page's files that are worth compressing; the icons' PNG data is compressed already.
compressible=(index.html lumivane.js lumivane.wasm lumivane.data favicon.svg)
# The icons' file names, as the native build's icon tool writes them.
app_id=$(sed -n 's/^set(LUMIVANE_APP_ID \(.*\))$/\1/p' "$repo/CMakeLists.txt")
prefix=$deps_dir/prefix
stamp=$deps_dir/stamp

# A download is written under sources/partial and moved into sources only once its SHA-256 matches Debian's
# signed source index; FILE.sha256 beside it records that hash. A file is used only while it still matches
# it, so a download cut short, or a file damaged since, is fetched again rather than failing every build.

# verified FILE: FILE is there and matches the SHA-256 recorded when it was downloaded.
verified() {
  [ -f "$1" ] && [ -f "$1.sha256" ] && [ "$(sha256sum <"$1" | cut -d ' ' -f 1)" = "$(cat "$1.sha256")" ]
}

# orig_of PACKAGE VERSION: the path of the verified orig tarball in the cache, or nothing.
orig_of() {
  local file
  file=$(find "$deps_dir/sources" -maxdepth 1 -name "${1}_$2.orig.tar.*" ! -name '*.asc' ! -name '*.sha256' \
    -print -quit 2>/dev/null || true)
  if [ -n "$file" ] && verified "$file"; then
    printf '%s\n' "$file"
  fi
}

# The orig tarball of PACKAGE at upstream VERSION, from whichever listed Debian version of it the archive
# still holds (some .dsc files and versions are gone from it), checked against the listing's SHA-256.
fetch_orig() {
  local package=$1 version=$2 candidates url sha
  candidates=$(APT_CONFIG=$cache/apt/apt.conf apt-cache showsrc "$package" | awk -v want="${package}_$version.orig.tar." '
      /^Directory:/ { dir = $2 }
      /^Checksums-Sha256:/ { sums = 1; next }
      /^[A-Za-z-]+:/ { sums = 0 }
      sums && index($3, want) == 1 && $3 !~ /\.asc$/ { file = $3; sha = $1 }
      /^$/ { if (file != "") print dir "/" file, sha; file = "" }
      END { if (file != "") print dir "/" file, sha }')
  [ -n "$candidates" ] || { echo "no Debian version of $package is $version upstream"; return 1; }
  # Whatever an earlier run left under this package's names failed its check, or was never checked.
  rm -f "$deps_dir/sources/${package}_$version.orig.tar."* "$deps_dir/sources/partial/${package}_$version.orig.tar."*
  local name partial
  while read -r url sha; do
    name=${url##*/}
    partial=$deps_dir/sources/partial/$name
    echo "trying $mirror/$url"
    # apt-helper checks the hash, but a killed run leaves the partial file: it is checked again here.
    if /usr/lib/apt/apt-helper download-file "$mirror/$url" "$partial" "SHA256:$sha" &&
      [ "$(sha256sum <"$partial" | cut -d ' ' -f 1)" = "$sha" ]; then
      mv "$partial" "$deps_dir/sources/$name"
      printf '%s\n' "$sha" >"$deps_dir/sources/$name.sha256"
      return 0
    fi
    rm -f "$partial"
  done <<<"$candidates"
  echo "none of the listed tarballs of $package $version could be downloaded"
  return 1
}

# A private apt configuration for Debian's source lists (Debian 13's and testing's), so the machine's own
# sources stay as they are. Testing's Release file in a dated archive has expired: only that suite skips the
# validity check.
source_lists() {
  mkdir -p "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial" "$cache/apt/parts" \
    "$deps_dir/sources/partial"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  cat >"$cache/apt/sources.list" <<EOF
deb-src [signed-by=$keyring] $mirror $builder_release main
deb-src [signed-by=$keyring check-valid-until=no] $mirror forky main
EOF
  cat >"$cache/apt/apt.conf" <<EOF
Dir::Etc::SourceList "$cache/apt/sources.list";
Dir::Etc::SourceParts "$cache/apt/parts";
Dir::State::Lists "$cache/apt/lists";
Dir::Cache "$cache/apt/cache";
EOF
  APT_CONFIG=$cache/apt/apt.conf apt-get update
}

# The Emscripten on PATH, when it is new enough to build SDL3.
emscripten_usable() {
  local version
  version=$(emcc -dumpversion 2>/dev/null) || return 1
  dpkg --compare-versions "$version" ge "$emscripten_min"
}

# The files preloaded into the page: the machine's DejaVu Sans, the font "Sans" resolves to on the desktop
# and in the reference images (cut down inside the build, see cut_font), and a fonts.conf with the
# desktop's rendering settings.
stage_preload() {
  local font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  if [ ! -f "$font" ]; then
    need_root "installing fonts-dejavu-core"
    apt_install fonts-dejavu-core
  fi
  mkdir -p "$wasm_build/preload" "$wasm_build/font"
  cp -p "$font" "$wasm_build/font/"
  cp "$repo/web/fonts.conf" "$wasm_build/preload/"
}

# The program writes printable ASCII alone: the font keeps those glyphs, with their outlines, metrics and
# hinting bytecode as they are, so that they render as the whole font's do.
cut_font() {
  pyftsubset "$wasm_build/font/DejaVuSans.ttf" --unicodes=U+0020-007E \
    --output-file="$wasm_build/preload/DejaVuSans.ttf"
}

# ---- the build proper, with a new enough Emscripten on PATH ----

build_deps_inside() {
  local cross
  cross="[binaries]
c = 'emcc'
cpp = 'em++'
ar = 'emar'
ranlib = 'emranlib'
pkg-config = 'pkg-config'

[properties]
needs_exe_wrapper = true
pkg_config_libdir = ['$prefix/lib/pkgconfig']

[host_machine]
system = 'emscripten'
cpu_family = 'wasm32'
cpu = 'wasm32'
endian = 'little'"
  local wanted
  wanted=$(
    echo "emscripten $(emcc -dumpversion)"
    echo "$cross"
    for entry in "${deps[@]}"; do
      local -n o="opts_${entry%% *}" p="patch_${entry%% *}"
      echo "$entry ${o[*]} ${p[*]}"
    done
  )
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ] && [ -f "$prefix/lib/pkgconfig/cairo.pc" ]; then
    say "the wasm dependencies in $prefix are up to date"
    return 0
  fi
  adopt_own "$stamp" "$prefix" "$deps_dir/build" "$deps_dir/src"
  remove_own "$cache" "$prefix" "$deps_dir/build" "$deps_dir/src"
  rm -f "$stamp"
  make_own "$prefix" "$deps_dir/build" "$deps_dir/src"
  printf '%s\n' "$cross" >"$deps_dir/emscripten.cross"
  local entry package version system tarball src
  for entry in "${deps[@]}"; do
    read -r package version system <<<"$entry"
    tarball=$(orig_of "$package" "$version")
    [ -n "$tarball" ] || step_fail "the source tarball of $package $version is missing or damaged; run make web again"
    src=$deps_dir/src/$package
    mkdir -p "$src"
    step "unpacking ${tarball##*/}" tar -xf "$tarball" -C "$src"
    # Tarballs differ in their folder levels (expat's has an extra one): take the folder with the build file.
    local build_file=meson.build
    [ "$system" = cmake ] && build_file=CMakeLists.txt
    local found
    found=$(find "$src" -maxdepth 3 -name "$build_file" -printf '%d %p\n')
    src=$(dirname "$(awk 'NR == 1 || $1 < depth { depth = $1; path = $2 } END { print path }' <<<"$found")")
    local -n patches="patch_$package" options="opts_$package"
    local patch file line replacement
    for patch in "${patches[@]}"; do
      IFS='|' read -r file line replacement <<<"$patch"
      grep -qxF "$line" "$src/$file" || step_fail "$package's $file no longer has the line '$line'"
      sed -i "s|^$line\$|$replacement|" "$src/$file"
      say "$package: $file: '$line' -> '$replacement'"
    done
    local build=$deps_dir/build/$package
    if [ "$system" = meson ]; then
      step "$package $version: configuring (meson)" meson setup "$build" "$src" --cross-file "$deps_dir/emscripten.cross" \
        --prefix "$prefix" --libdir lib --buildtype release --default-library static --wrap-mode nodownload \
        "${options[@]}"
      step "$package $version: building" ninja -C "$build" -j "$jobs"
      step "$package $version: installing" meson install -C "$build" --no-rebuild
    else
      step "$package $version: configuring (cmake)" emcmake cmake -S "$src" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib "${options[@]}"
      step "$package $version: building" cmake --build "$build" --parallel "$jobs"
      step "$package $version: installing" cmake --install "$build"
    fi
  done
  printf '%s\n' "$wanted" >"$stamp"
}

build_inside() {
  jobs=${LUMIVANE_WEB_JOBS:-$(nproc)}
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
  build_deps_inside
  # pkg-config --static: Cairo's own dependencies come from its Requires.private. emcmake points pkg-config at
  # Emscripten's sysroot, and its toolchain finds libraries only under the find roots: the wasm prefix is
  # added to both.
  local configure=(emcmake cmake -S "$repo" -B "$wasm_build" -G Ninja -DCMAKE_BUILD_TYPE=Release
    -DLUMIVANE_BUILD_TESTS=OFF -DLUMIVANE_BUILD_BENCHMARKS=OFF -DLUMIVANE_WERROR=ON
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DSDL3_DIR="$prefix/lib/cmake/SDL3" -DPKG_CONFIG_ARGN=--static
    -DCMAKE_EXE_LINKER_FLAGS="${link_flags[*]}")
  # Configured again whenever the configuration differs from the one the build folder was made with.
  if [ ! -f "$wasm_build/CMakeCache.txt" ] || [ "$(cat "$wasm_build/configured-with" 2>/dev/null)" != "${configure[*]}" ]; then
    rm -f "$wasm_build/CMakeCache.txt"
    step "configuring the wasm build in ${wasm_build#"$repo"/}" "${configure[@]}"
    printf '%s\n' "${configure[*]}" >"$wasm_build/configured-with"
  fi
  step "cutting DejaVu Sans down to printable ASCII (pyftsubset)" cut_font
  # The preloaded files and the page's start-up script are link inputs CMake does not know of.
  local inputs
  inputs=$(cat "$wasm_build"/preload/* "$repo/web/pre.js" | sha256sum)
  if [ "$(cat "$wasm_build/link-inputs" 2>/dev/null)" != "$inputs" ]; then
    rm -f "$wasm_build/lumivane.js"
    printf '%s\n' "$inputs" >"$wasm_build/link-inputs"
  fi
  # The icon tool and the tests' link seam do not fit a wasm build: the program alone.
  step "building lumivane (wasm)" cmake --build "$wasm_build" --parallel "$jobs" --target lumivane
  adopt_own "$out/lumivane.wasm" "$out"
  remove_own "$repo/build" "$out"
  make_own "$out"
  cp "$repo/web/index.html" "$wasm_build/lumivane.js" "$wasm_build/lumivane.wasm" "$wasm_build/lumivane.data" \
    "$wasm_build"/icons/* "$out/"
  step "compressing the page's files (gzip, brotli)" compress_page
  say "$(cd "$out" && du -cb "${compressible[@]}" favicon.png | awk -v out="${out#"$repo"/}" 'END { printf "%s: %.0f kB", out, $1 / 1e3 }')" \
    "$(cd "$out" && du -cb "${compressible[@]/%/.gz}" favicon.png | awk 'END { printf "(%.0f kB as gzip sends it)", $1 / 1e3 }')"
}

# Each compressible file of the page gets a .gz and a .br beside it, which a server can send as they are.
# They are kept in the build folder with a copy of what they were made from (written last), and made again
# only when the file has changed: brotli's best level takes seconds on the wasm.
compress_page() {
  local file made=$wasm_build/compressed
  mkdir -p "$made"
  for file in "${compressible[@]}"; do
    if ! cmp -s "$out/$file" "$made/$file"; then
      rm -f "$made/$file"
      gzip -9 -n -c "$out/$file" >"$made/$file.gz"
      brotli -q 11 -c "$out/$file" >"$made/$file.br"
      cp "$out/$file" "$made/$file"
    fi
    cp "$made/$file.gz" "$made/$file.br" "$out/"
  done
}

# ---- on the machine ----

if [ "${1:-}" = --inside ]; then
  build_inside
  exit 0
fi

# Every dependency's orig tarball in the cache, checked; the missing or damaged ones fetched again.
fetch_sources() {
  local missing=() entry package version
  for entry in "${deps[@]}"; do
    read -r package version _ <<<"$entry"
    [ -n "$(orig_of "$package" "$version")" ] || missing+=("$package:$version")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  need_root "fetching Debian's source lists"
  mirror=$("$here/lib/apt-mirror.sh")
  step "Debian's source lists for $builder_release and forky (private apt configuration in $cache/apt)" source_lists
  for entry in "${missing[@]}"; do
    step "downloading ${entry%%:*} ${entry#*:} (orig tarball)" fetch_orig "${entry%%:*}" "${entry#*:}"
  done
}

if [ "${1:-}" = --sources ]; then
  fetch_sources
  say "the source tarballs in $deps_dir/sources match their SHA-256"
  exit 0
fi

started=$(date +%s)
# One build at a time writes the cache, on this machine's side (the builder root has a /var/cache of its own).
cache_lock "$cache"
icons=${1:-$repo/build/release/icons}
[ -f "$icons/hicolor/scalable/apps/$app_id.svg" ] || {
  say "no icons in $icons: build them first (make web does, with the native build's lumivane-icons)"
  exit 1
}
fetch_sources
stage_preload
mkdir -p "$wasm_build/icons"
cp "$icons/hicolor/scalable/apps/$app_id.svg" "$wasm_build/icons/favicon.svg"
cp "$icons/hicolor/32x32/apps/$app_id.png" "$wasm_build/icons/favicon.png"

if emscripten_usable; then
  say "Emscripten $(emcc -dumpversion) on PATH"
  tools=()
  command -v pyftsubset >/dev/null 2>&1 || tools+=(fonttools)
  command -v brotli >/dev/null 2>&1 || tools+=(brotli)
  if [ ${#tools[@]} -gt 0 ]; then
    need_root "installing ${tools[*]}"
    apt_install "${tools[@]}"
  fi
  "$0" --inside
else
  candidate=$(apt-cache policy emscripten 2>/dev/null | awk '/Candidate:/ { print $2 }')
  if [ -n "$candidate" ] && [ "$candidate" != "(none)" ] && dpkg --compare-versions "$candidate" ge "$emscripten_min"; then
    need_root "installing Emscripten"
    apt_install "${builder_packages[@]}"
    "$0" --inside
  else
    say "this release's Emscripten (${candidate:-none}) is older than $emscripten_min: building in a $builder_release root"
    need_root "a $builder_release root"
    if ! command -v mmdebstrap >/dev/null 2>&1; then
      apt_install mmdebstrap
    fi
    own_cache "$cache" "$builder_root.made"
    root_cached "$builder_root" "$builder_release" apt "$(IFS=,; echo "${builder_packages[*]}")"
    mkdir -p "$deps_dir"
    # The tree goes in read-only; the build's output (build/ and the dependencies' cache) read-write.
    root_enter "$builder_root" "$repo/scripts/web-build.sh --inside" "$repo" "rw:$repo/build" "rw:$deps_dir"
  fi
fi
say "${out#"$repo"/} written in $(($(date +%s) - started)) s; serve it with: make web-serve"
