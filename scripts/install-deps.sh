#!/usr/bin/env bash
# Installs everything Lumivane needs to build and test on Debian 12: the Debian packages, and SDL3, which
# Debian 12 does not package and which is therefore built once from Debian's own source package of the next
# release. Every step is skipped when its result is already on the machine, so a second run takes seconds.
set -euo pipefail

# Packages the build, the tests and the benchmarks need. DejaVu is pinned because "Sans" must resolve to the
# same font on every machine for the reference images to match.
packages=(
  build-essential cmake pkg-config dpkg-dev
  libcairo2-dev fontconfig fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick valgrind
  # what SDL3 builds its X11, offscreen (EGL on Mesa) and dummy video drivers against
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxfixes-dev libxi-dev libxss-dev libxtst-dev
  libxkbcommon-dev libegl-dev libgles-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
)

sdl_min_version=3.2.0
sdl_prefix=/usr/local
deps_dir=${LUMIVANE_DEPS_DIR:-/var/cache/lumivane-deps}
src_list=/etc/apt/sources.list.d/lumivane-trixie-src.sources

say() { printf 'install-deps: %s\n' "$*"; }

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    say "$1 needs root rights. Run this, then try again:"
    say "  sudo $0"
    exit 1
  fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  need_root "installing ${missing[*]}"
  say "installing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

sdl_ok() {
  PKG_CONFIG_PATH=$sdl_prefix/lib/pkgconfig:$sdl_prefix/lib/x86_64-linux-gnu/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH} \
    pkg-config --atleast-version="$sdl_min_version" sdl3 2>/dev/null
}

if sdl_ok; then
  exit 0
fi

# A future Debian 12 point release or backport may package SDL3; prefer it to a build of our own.
if apt-cache policy libsdl3-dev 2>/dev/null | grep -q 'Candidate: [0-9]'; then
  need_root "installing libsdl3-dev"
  say "installing SDL3 from apt"
  apt-get install -y -qq --no-install-recommends libsdl3-dev >/dev/null
  sdl_ok && exit 0
fi

need_root "building SDL3"

# The next release's sources come through the mirror this machine already uses, as a source-only entry, so
# no binary package of the next release can ever be installed from it.
if [ ! -f "$src_list" ]; then
  mirror=$(grep -hE '^\s*URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' \
             | grep -v -- '-security' | head -n 1 || true)
  if [ -z "$mirror" ]; then
    mirror=$(grep -hE '^\s*deb\s' /etc/apt/sources.list 2>/dev/null | grep -v -- '-security' \
               | sed -E 's/^\s*deb\s+(\[[^]]*\]\s+)?//' | awk '{print $1}' | head -n 1 || true)
  fi
  if [ -z "$mirror" ]; then
    say "no Debian mirror found in the apt sources; cannot fetch the SDL3 source package"
    exit 1
  fi
  say "adding a source-only apt entry for trixie on $mirror"
  cat >"$src_list" <<SRC
Types: deb-src
URIs: $mirror
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  apt-get update -qq
fi

mkdir -p "$deps_dir"
# apt downloads as its own unprivileged user when it may write the folder.
id _apt >/dev/null 2>&1 && chown _apt "$deps_dir"
cd "$deps_dir"
if ! ls -d libsdl3-*/ >/dev/null 2>&1; then
  say "downloading the SDL3 source package (apt verifies the signed index and the hashes)"
  apt-get source -qq --download-only libsdl3 >/dev/null
  dsc=$(ls libsdl3_*.dsc | head -n 1)
  dpkg-source --no-check -x "$dsc" >/dev/null
fi
src=$(ls -d libsdl3-*/ | head -n 1)

wayland=OFF
pkg-config --exists wayland-client wayland-egl wayland-cursor xkbcommon 2>/dev/null && wayland=ON

say "building SDL3 from $src (about two minutes on two cores)"
cmake -S "$src" -B sdl3-build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$sdl_prefix" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST_LIBRARY=OFF \
  -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_X11=ON -DSDL_OFFSCREEN=ON -DSDL_DUMMYVIDEO=ON \
  -DSDL_WAYLAND="$wayland" >sdl3-configure.log 2>&1 || { tail -n 30 sdl3-configure.log; exit 1; }
cmake --build sdl3-build -j"$(nproc)" >sdl3-build.log 2>&1 || { tail -n 30 sdl3-build.log; exit 1; }
cmake --install sdl3-build >sdl3-install.log 2>&1 || { tail -n 30 sdl3-install.log; exit 1; }
ldconfig
sdl_ok || { say "SDL3 was installed but pkg-config does not find it under $sdl_prefix"; exit 1; }
say "SDL3 $(PKG_CONFIG_PATH=$sdl_prefix/lib/pkgconfig pkg-config --modversion sdl3) installed in $sdl_prefix"
