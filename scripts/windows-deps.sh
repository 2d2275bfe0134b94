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
  -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST_LIBRARY=OFF -DSDL_TESTS=OFF
  -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF
  # Debian's repacked source drops SDL's compiled Direct3D shaders (and its own d3d12.h), and Debian has no
  # shader compiler that makes them: the renderers left are OpenGL, OpenGL ES, Vulkan and software.
  -DSDL_RENDER_D3D=OFF -DSDL_RENDER_D3D11=OFF -DSDL_RENDER_D3D12=OFF -DSDL_GPU=OFF
)
png_options=(-DCMAKE_BUILD_TYPE=Release -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_TOOLS=OFF)
pixman_options=(--buildtype=release -Ddefault_library=static -Dtests=disabled -Ddemos=disabled -Dgtk=disabled
                -Dlibpng=disabled -Dopenmp=disabled)
# Cairo's Windows font backend (GDI) needs neither FreeType nor fontconfig.
cairo_options=(--buildtype=release -Ddefault_library=static -Dtests=disabled -Dfreetype=disabled
               -Dfontconfig=disabled -Ddwrite=disabled -Dglib=disabled -Dspectre=disabled -Dlzo=disabled
               -Dxlib=disabled -Dxcb=disabled -Dquartz=disabled -Dsymbol-lookup=disabled -Dpng=enabled
               -Dzlib=enabled)

steps_name=windows-deps
# shellcheck source=scripts/lib/steps.sh
source "$here/lib/steps.sh"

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
if [ ! -f "$trixie_sources_list" ]; then
  add_trixie_sources
  updated=yes
fi

# The upstream tarball of a source package as the signed index names it: "file SHA256" on one line. The
# archive this runs against may lack a package's .dsc or Debian files; its upstream tarball is all that is
# used, and its hash is checked against the index.
tarball_of() {
  local files
  files=$(source_index "$1")
  awk '$1 ~ /\.orig\.tar\.[a-z]+$/ { print; exit }' <<<"$files"
}
declare -A tarball hash
for pkg in "${sources[@]}"; do
  line=$(tarball_of "$pkg")
  if [ -z "$line" ] && [ "$updated" = no ]; then
    need_root "updating apt's package lists"
    step "updating apt's package lists" apt_get update
    updated=yes
    line=$(tarball_of "$pkg")
  fi
  if [ -z "$line" ]; then
    say "apt knows no source package $pkg of trixie (see $trixie_sources_list)"
    exit 1
  fi
  tarball[$pkg]=${line% *}
  hash[$pkg]=${line#* }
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
# One build at a time writes the cache; one that waited may find it current.
cache_lock "$cache"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
  say "the dependencies in $prefix are current"
  exit 0
fi

# Each tarball is checked against the index's SHA-256 before it is used, a downloaded one before it is
# moved into place (see source_files).
mkdir -p "$cache/downloads"
for pkg in "${sources[@]}"; do
  source_files "$cache/downloads" "$pkg" "${tarball[$pkg]}" "${hash[$pkg]}"
done

adopt_own "$stamp" "$prefix"
remove_own "$cache" "$cache/src" "$cache/build" "$prefix"
make_own "$cache/src" "$cache/build" "$prefix"
mkdir -p "$prefix/lib/pkgconfig" "$prefix/share/licenses"
declare -A dir
for pkg in "${sources[@]}"; do
  step "unpacking ${tarball[$pkg]}" tar -xf "$cache/downloads/${tarball[$pkg]}" -C "$cache/src"
  listing=$(tar -tf "$cache/downloads/${tarball[$pkg]}")
  top=${listing%%$'\n'*}
  dir[$pkg]=$cache/src/${top%%/*}
done

# Every library is built static and installed into one prefix, which pkg-config and CMake alone search.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
toolchain=(-DCMAKE_TOOLCHAIN_FILE="$tree/cross/mingw-w64-x86_64.cmake" -DLUMIVANE_WINDOWS_PREFIX="$prefix"
           -DCMAKE_INSTALL_PREFIX="$prefix" -G Ninja)
meson=(meson)
cat >"$cache/build/prefix.meson" <<CROSS
[properties]
pkg_config_libdir = ['$prefix/lib/pkgconfig']
CROSS
cross=(--cross-file "$tree/cross/mingw-w64-x86_64.meson" --cross-file "$cache/build/prefix.meson"
       --prefix "$prefix" --libdir lib --wrap-mode nodownload)
licence() {
  local name=$1
  shift
  mkdir -p "$prefix/share/licenses/$name"
  cp "$@" "$prefix/share/licenses/$name/"
}

# zlib's tarball has no win32/ folder here: its configure script does the cross build.
(
  cd "${dir[zlib]}"
  step "configuring zlib" env CHOST=$host CFLAGS="-O2 -Wp,-U_FORTIFY_SOURCE" ./configure --static --prefix="$prefix"
  step "building zlib" make -j"$jobs"
  step "installing zlib" make install
)
licence zlib "${dir[zlib]}/LICENSE"

step "configuring libpng" cmake -S "${dir[libpng1.6]}" -B "$cache/build/libpng" "${toolchain[@]}" "${png_options[@]}"
step "building libpng" cmake --build "$cache/build/libpng" -j"$jobs"
step "installing libpng" cmake --install "$cache/build/libpng"
licence libpng "${dir[libpng1.6]}/LICENSE"

step "configuring pixman" "${meson[@]}" setup "$cache/build/pixman" "${dir[pixman]}" "${cross[@]}" "${pixman_options[@]}"
step "building pixman" ninja -C "$cache/build/pixman" -j"$jobs"
step "installing pixman" "${meson[@]}" install -C "$cache/build/pixman"
licence pixman "${dir[pixman]}/COPYING"

step "configuring Cairo" "${meson[@]}" setup "$cache/build/cairo" "${dir[cairo]}" "${cross[@]}" "${cairo_options[@]}"
step "building Cairo" ninja -C "$cache/build/cairo" -j"$jobs"
step "installing Cairo" "${meson[@]}" install -C "$cache/build/cairo"
# The users of a static Cairo on Windows must say so, or cairo.h declares its functions as DLL imports;
# Cairo's own build defines it for itself only.
sed -i 's|^Cflags: \(.*\)$|Cflags: \1 -DCAIRO_WIN32_STATIC_BUILD|' "$prefix/lib/pkgconfig/cairo.pc"
licence cairo "${dir[cairo]}/COPYING" "${dir[cairo]}/COPYING-LGPL-2.1" "${dir[cairo]}/COPYING-MPL-1.1"

step "configuring SDL3" cmake -S "${dir[libsdl3]}" -B "$cache/build/sdl3" "${toolchain[@]}" "${sdl_options[@]}"
step "building SDL3" cmake --build "$cache/build/sdl3" -j"$jobs"
step "installing SDL3" cmake --install "$cache/build/sdl3"

# The runtime every program of the build links in: GCC's (libstdc++, libgcc: GPL 3 with the runtime
# library exception) and mingw-w64's (its C runtime start-up and winpthreads).
licence gcc-runtime /usr/share/doc/gcc-mingw-w64-base/copyright /usr/share/common-licenses/GPL-3
licence mingw-w64-runtime /usr/share/doc/mingw-w64-common/copyright
printf '%s\n' "$key" >"$stamp"
remove_own "$cache" "$cache/build" "$cache/src"
say "the dependencies are built and installed in $prefix"
