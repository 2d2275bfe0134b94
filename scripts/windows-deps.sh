#!/usr/bin/env bash
# Builds what the Windows build of Lumivane links (zlib, libpng, pixman, Cairo and SDL3, all static) with
# Debian's MinGW-w64, from the upstream tarballs of Debian 13's source packages, into a cache outside the
# tree; first installs the cross compiler, Wine and the tools of the Windows tests with apt. The build is
# redone only when a version, an option, the compiler or a cross file changes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/.." && pwd)

cache=${LUMIVANE_WINDOWS_DEPS_DIR:-/var/cache/lumivane-windows}
jobs=${LUMIVANE_JOBS:-$(nproc)}
# scripts/windows-package.sh finds the prefix the same way.
prefix=$cache/prefix
stamp=$prefix/lumivane-deps.stamp
host=x86_64-w64-mingw32

# The cross compiler (posix thread model), the build machine's own compiler and Cairo (for the icon tool the
# Windows build runs at build time), Wine and the X server the Windows tests run it in, and the tools of the
# build and of the packaging.
packages=(
  g++-mingw-w64-x86-64-posix g++ libcairo2-dev cmake ninja-build pkg-config python3 xz-utils zip unzip
  googletest wine wine64 xvfb xauth xdotool x11-utils imagemagick openbox wmctrl
)
# The source packages, all from Debian 13 (trixie).
sources=(zlib libpng1.6 pixman cairo libsdl3)
# Cairo 1.18 needs meson 1.3 or later; where the release has an older one (Debian 12 has 1.0), it comes from
# the release's backports.
meson_min_version=1.3
backports_list=/etc/apt/sources.list.d/lumivane-backports.sources

sdl_options=(
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST_LIBRARY=OFF -DSDL_TESTS=OFF
  -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF
  # Debian's repacked source drops SDL's compiled Direct3D shaders (and its own d3d12.h), and Debian has no
  # shader compiler that makes them: the renderers left are OpenGL, OpenGL ES, Vulkan and software.
  -DSDL_RENDER_D3D=OFF -DSDL_RENDER_D3D11=OFF -DSDL_RENDER_D3D12=OFF -DSDL_GPU=OFF
)
png_options=(-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_TOOLS=OFF)
pixman_options=(-Dtests=disabled -Ddemos=disabled -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled)
# Cairo's Windows font backend (GDI) needs neither FreeType nor fontconfig.
cairo_options=(-Dtests=disabled -Dfreetype=disabled -Dfontconfig=disabled -Ddwrite=disabled -Dglib=disabled
               -Dspectre=disabled -Dlzo=disabled -Dxlib=disabled -Dxcb=disabled -Dquartz=disabled
               -Dsymbol-lookup=disabled -Dpng=enabled -Dzlib=enabled)

steps_name=windows-deps
# shellcheck source=scripts/lib/steps.sh
source "$here/lib/steps.sh"
# shellcheck source=scripts/lib/debian-source.sh
source "$here/lib/debian-source.sh"
# shellcheck source=scripts/lib/cross-build.sh
source "$here/lib/cross-build.sh"

if ! command -v apt-get >/dev/null 2>&1; then
  say "this builds on Debian 12 or later only (it takes the compiler and the sources from Debian's archive)"
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
mapfile -t missing < <(not_installed "${packages[@]}")
updated=no
if [ ${#missing[@]} -gt 0 ]; then
  need_root "installing ${missing[*]}"
  step "updating apt's package lists" apt_get update
  updated=yes
  step "installing Debian packages: ${missing[*]}" \
    apt_get install -y --no-install-recommends "${missing[@]}"
fi

meson_current() {
  local version
  version=$(meson --version 2>/dev/null || true)
  [ -n "$version" ] && dpkg --compare-versions "$version" ge "$meson_min_version"
}
if ! meson_current; then
  need_root "installing meson $meson_min_version or later"
  [ "$updated" = yes ] || step "updating apt's package lists" apt_get update
  updated=yes
  policy=$(apt-cache policy meson 2>/dev/null || true)
  candidate=$(sed -n 's/^ *Candidate: *//p' <<<"$policy")
  if [ -n "$candidate" ] && [ "$candidate" != "(none)" ] && dpkg --compare-versions "$candidate" ge "$meson_min_version"; then
    step "installing meson $candidate" apt_get install -y --no-install-recommends meson
  else
    # shellcheck source=/dev/null
    codename=$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-}")
    if [ ! -f "$backports_list" ]; then
      mirror=$("$here/lib/apt-mirror.sh")
      say "adding $codename-backports on $mirror to apt (used only where asked for by name)"
      cat >"$backports_list" <<SRC
Types: deb
URIs: $mirror
Suites: $codename-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
      step "updating apt's package lists" apt_get update
    fi
    step "installing meson from $codename-backports" \
      apt_get install -y --no-install-recommends -t "$codename-backports" meson
  fi
  meson_current || { say "meson $(meson --version 2>/dev/null || echo '(none)') is older than $meson_min_version"; exit 1; }
fi

# Debian 13's sources, through the same source-only entry scripts/install-deps.sh adds on Debian 12.
add_trixie_sources
# One build at a time writes the cache; one that waited may find it current. Each upstream tarball is
# checked against the index's SHA-256 before it is used (see scripts/lib/debian-source.sh).
cache_lock "$cache"
declare -A tarball hash
for pkg in "${sources[@]}"; do
  source_fetch "$cache/downloads" "$pkg" "" orig
  tarball[$pkg]=$source_orig
  hash[$pkg]=${source_got#* }
done

compiler=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
meson_version=$(meson --version)
crt=$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)
cross_files=$(cd "$tree/cross" && sha256sum mingw-w64-x86_64.cmake mingw-w64-x86_64.meson)
key=$(
  for pkg in "${sources[@]}"; do printf '%s %s\n' "${tarball[$pkg]}" "${hash[$pkg]}"; done
  printf 'g++ %s, mingw-w64 %s, meson %s\n%s\n' "$compiler" "$crt" "$meson_version" "$cross_files"
  printf 'sdl3 %s\nlibpng %s\npixman %s\ncairo %s\n' "${sdl_options[*]}" "${png_options[*]}" \
    "${pixman_options[*]}" "${cairo_options[*]}"
)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
  say "the dependencies in $prefix are current"
  exit 0
fi

adopt_own "$stamp" "$prefix"
remove_own "$cache" "$cache/src" "$cache/build" "$prefix"
make_own "$cache/src" "$cache/build" "$prefix"
mkdir -p "$prefix/share/licenses"
cross_dir=$cache cross_prefix=$prefix cross_jobs=$jobs
cross_cmake=(cmake -DCMAKE_TOOLCHAIN_FILE="$tree/cross/mingw-w64-x86_64.cmake" -DLUMIVANE_WINDOWS_PREFIX="$prefix")
cross_meson=(--cross-file "$tree/cross/mingw-w64-x86_64.meson")
licence() {
  local name=$1
  shift
  mkdir -p "$prefix/share/licenses/$name"
  cp "$@" "$prefix/share/licenses/$name/"
}

# zlib's tarball has no win32/ folder here: its configure script does the cross build.
cross_unpack zlib "$cache/downloads/${tarball[zlib]}" configure
(
  cd "$cross_src"
  step "configuring zlib" env CHOST=$host CFLAGS="-O2 -Wp,-U_FORTIFY_SOURCE" ./configure --static --prefix="$prefix"
  step "building zlib" make -j"$jobs"
  step "installing zlib" make install
)
licence zlib "$cross_src/LICENSE"

cross_unpack libpng "$cache/downloads/${tarball[libpng1.6]}" CMakeLists.txt
cross_build libpng cmake "${png_options[@]}"
licence libpng "$cross_src/LICENSE"

cross_unpack pixman "$cache/downloads/${tarball[pixman]}" meson.build
cross_build pixman meson "${pixman_options[@]}"
licence pixman "$cross_src/COPYING"

cross_unpack cairo "$cache/downloads/${tarball[cairo]}" meson.build
cross_build cairo meson "${cairo_options[@]}"
# The users of a static Cairo on Windows must say so, or cairo.h declares its functions as DLL imports;
# Cairo's own build defines it for itself only.
sed -i 's|^Cflags: \(.*\)$|Cflags: \1 -DCAIRO_WIN32_STATIC_BUILD|' "$prefix/lib/pkgconfig/cairo.pc"
licence cairo "$cross_src/COPYING" "$cross_src/COPYING-LGPL-2.1" "$cross_src/COPYING-MPL-1.1"

cross_unpack sdl3 "$cache/downloads/${tarball[libsdl3]}" CMakeLists.txt
cross_build sdl3 cmake "${sdl_options[@]}"

# The runtime every program of the build links in: GCC's (libstdc++, libgcc: GPL 3 with the runtime
# library exception) and mingw-w64's (its C runtime start-up and winpthreads).
licence gcc-runtime /usr/share/doc/gcc-mingw-w64-base/copyright /usr/share/common-licenses/GPL-3
licence mingw-w64-runtime /usr/share/doc/mingw-w64-common/copyright
printf '%s\n' "$key" >"$stamp"
remove_own "$cache" "$cache/build" "$cache/src"
say "the dependencies are built and installed in $prefix"
