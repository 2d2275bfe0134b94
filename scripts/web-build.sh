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
# shellcheck source=scripts/lib/debian-source.sh
source "$here/lib/debian-source.sh"
# shellcheck source=scripts/lib/cross-build.sh
source "$here/lib/cross-build.sh"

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

# The tarballs, as checked against Debian's signed source index before each build: "SHA256  FILE" a line.
# The build inside the builder root, which has no such index, uses them only while they still match it.
checked=$deps_dir/sources.sha256

# A private apt configuration for Debian's source lists (Debian 13's and testing's), so the machine's own
# sources stay as they are. Testing's Release file in a dated archive has expired: only that suite skips the
# validity check.
source_lists() {
  mkdir -p "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial" "$cache/apt/parts"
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
  (cd "$deps_dir/sources" && sha256sum --quiet -c "$checked") >/dev/null 2>&1 ||
    step_fail "the source tarballs in $deps_dir/sources no longer match Debian's index; run make web again"
  adopt_own "$stamp" "$prefix" "$deps_dir/build" "$deps_dir/src"
  remove_own "$cache" "$prefix" "$deps_dir/build" "$deps_dir/src"
  rm -f "$stamp"
  make_own "$prefix" "$deps_dir/build" "$deps_dir/src"
  printf '%s\n' "$cross" >"$deps_dir/emscripten.cross"
  cross_dir=$deps_dir cross_prefix=$prefix cross_jobs=$jobs
  cross_meson=(--cross-file "$deps_dir/emscripten.cross")
  cross_cmake=(emcmake cmake)
  local entry package version system tarball build_file
  for entry in "${deps[@]}"; do
    read -r package version system <<<"$entry"
    tarball=$(awk -v want="${package}_$version.orig.tar." 'index($2, want) == 1 { print $2; exit }' "$checked")
    [ -n "$tarball" ] || step_fail "no checked source tarball of $package $version; run make web again"
    build_file=meson.build
    [ "$system" = meson ] || build_file=CMakeLists.txt
    local -n patches="patch_$package" options="opts_$package"
    cross_unpack "$package" "$deps_dir/sources/$tarball" "$build_file" "${patches[@]}"
    cross_build "$package" "$system" "${options[@]}"
  done
  printf '%s\n' "$wanted" >"$stamp"
}

build_inside() {
  jobs=${LUMIVANE_WEB_JOBS:-$(nproc)}
  build_deps_inside
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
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

# Every dependency's orig tarball in the cache, checked against the index; the missing or damaged ones
# fetched again. The index is fetched on the first run, and updated when it lacks a package.
fetch_sources() {
  cache_lock "$cache"
  # A new cache is marked as this script's before anything is written in it (see own_cache).
  if [ ! -e "$cache" ] || { [ -d "$cache" ] && [ -z "$(ls -A -- "$cache")" ]; }; then make_own "$cache"; fi
  export APT_CONFIG=$cache/apt/apt.conf
  mirror=$("$here/lib/apt-mirror.sh")
  source_mirror=$mirror
  if [ ! -f "$APT_CONFIG" ]; then
    need_root "fetching Debian's source lists"
    step "Debian's source lists for $builder_release and forky (private apt configuration in $cache/apt)" source_lists
  fi
  local entry package version sums=""
  for entry in "${deps[@]}"; do
    read -r package version _ <<<"$entry"
    source_fetch "$deps_dir/sources" "$package" "$version" orig
    sums+=$(awk '{ print $2 "  " $1 }' <<<"$source_got")$'\n'
  done
  printf '%s' "$sums" >"$checked.new"
  mv "$checked.new" "$checked"
  unset APT_CONFIG
}

if [ "${1:-}" = --sources ]; then
  fetch_sources
  say "the source tarballs in $deps_dir/sources match Debian's index"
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
