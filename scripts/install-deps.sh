#!/usr/bin/env bash
# Makes sure the machine has everything Lumivane needs to build, test and benchmark, and with --package,
# what scripts/package.sh needs to build its Debian package in a fresh root (mmdebstrap, git; the package's
# Build-Depends are installed in that root, never here). On Debian it installs what is missing with apt:
# SDL3 from the release where the release packages it (Debian 13 and later), or, on Debian 12, SDL3 built
# once from Debian's own source package of the next release (its files checked against apt's signed index,
# the cache in /var/cache/lumivane-deps written under its lock). Elsewhere it only checks and, when something
# is missing, names it. Every step is skipped when its result is there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# Packages the build, the tests and the benchmarks need on every Debian release. DejaVu is pinned because
# "Sans" must resolve to the same font on every machine for the reference images to match.
packages=(
  build-essential cmake pkg-config
  libcairo2-dev fontconfig fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick valgrind shellcheck clang-format
  # the end-to-end tests' window manager (openbox, driven by wmctrl) and headless Wayland compositor (sway,
  # with wayvnc for virtual input devices, grim for screenshots, jq to read its window tree)
  openbox wmctrl sway wayvnc grim jq
  # the validators of the desktop entry and AppStream metainfo, and man for the manual page
  desktop-file-utils appstream man-db
  # SDL's GL renderer and its offscreen (EGL) video driver on Mesa
  libegl-mesa0 libgl1-mesa-dri
)
# What SDL3 is built against where it is built here: its X11, Wayland (with libdecor window decorations),
# offscreen and dummy video drivers, and the tools that fetch and unpack Debian's source package.
sdl_build_packages=(
  dpkg-dev
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxfixes-dev libxi-dev libxss-dev libxtst-dev
  libxkbcommon-dev libegl-dev libgles-dev libgl-dev
  libwayland-dev libdecor-0-dev
)
# Title bars on compositors that leave decorations to the client (weston, GNOME).
sdl_runtime_packages=(libdecor-0-plugin-1-cairo)

sdl_min_version=3.2.0
sdl_prefix=/usr/local
deps_dir=${LUMIVANE_DEPS_DIR:-/var/cache/lumivane-deps}
# The configuration of the SDL3 built here. A build made with other options (an older X11-only one, say)
# is replaced on the next run.
sdl_options=(
  -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_TESTS=OFF
  -DSDL_EXAMPLES=OFF -DSDL_X11=ON -DSDL_WAYLAND=ON -DSDL_WAYLAND_LIBDECOR=ON -DSDL_OFFSCREEN=ON
  -DSDL_DUMMYVIDEO=ON
)
sdl_stamp=$deps_dir/sdl3-options

steps_name=install-deps
# shellcheck source=scripts/lib/steps.sh
source "$here/lib/steps.sh"

# The multiarch triplet (the lib/ folder that names the machine type) of the libraries CMake installs: the
# compiler's, as CMake asks it; dpkg's where there is no compiler yet. Empty when neither answers.
multiarch=$({ c++ -print-multiarch || dpkg-architecture -qDEB_HOST_MULTIARCH; } 2>/dev/null || true)

sdl_pkg_config() {
  PKG_CONFIG_PATH=$sdl_prefix/lib/pkgconfig${multiarch:+:$sdl_prefix/lib/$multiarch/pkgconfig}${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH} \
    pkg-config "$@" sdl3 2>/dev/null
}

# Elsewhere than Debian: check, never install. Tools are looked for on PATH, libraries through pkg-config.
check_only() {
  local missing=() tool module
  for tool in cmake make c++ pkg-config Xvfb xdotool xprop import valgrind fc-match openbox wmctrl sway wayvnc \
    grim jq stdbuf desktop-file-validate appstreamcli man; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  if command -v pkg-config >/dev/null 2>&1; then
    pkg-config --atleast-version="$sdl_min_version" sdl3 2>/dev/null || missing+=("SDL3 >= $sdl_min_version")
    for module in cairo fontconfig gtest gmock benchmark; do
      pkg-config --exists "$module" 2>/dev/null || missing+=("$module")
    done
  fi
  if command -v fc-match >/dev/null 2>&1; then
    local sans
    sans=$(fc-match Sans 2>/dev/null || true)
    [[ "$sans" == *DejaVu* ]] || missing+=("DejaVu fonts (\"Sans\" must be DejaVu Sans)")
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    local list
    list=$(printf '%s, ' "${missing[@]}")
    say "missing: ${list%, }; install them (SDL3 >= 3.2 with its CMake package, Cairo, GoogleTest, Google Benchmark, Xvfb, xdotool, ImageMagick, valgrind, openbox, wmctrl, sway, wayvnc, grim, jq, desktop-file-utils, AppStream, man, DejaVu fonts), or build without this script: cmake --preset release && cmake --build --preset release && ctest --preset release"
    exit 1
  fi
  exit 0
}

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  check_only
fi

# SDL3 counts as present when pkg-config finds it at the version needed, unless it is an SDL3 this script
# built with other options than today's.
sdl_built_here() { [ -f "$deps_dir/sdl3-build/install_manifest.txt" ]; }
sdl_current() {
  sdl_pkg_config --atleast-version="$sdl_min_version" || return 1
  local prefix
  prefix=$(sdl_pkg_config --variable=prefix || true)
  if [ "$prefix" = "$sdl_prefix" ] && sdl_built_here; then
    [ "$(cat "$sdl_stamp" 2>/dev/null || true)" = "${sdl_options[*]}" ] || return 1
  fi
  return 0
}

if [ "${1:-}" = --package ]; then
  packages+=(mmdebstrap git)
fi

mapfile -t missing < <(not_installed "${packages[@]}")
need_sdl=no
sdl_current || need_sdl=yes

if [ ${#missing[@]} -eq 0 ] && [ "$need_sdl" = no ]; then
  exit 0
fi
need_root "installing ${missing[*]:-SDL3}"
export DEBIAN_FRONTEND=noninteractive
step "updating apt's package lists" apt_get update

sdl_from_release=no
if [ "$need_sdl" = yes ]; then
  # The release's own SDL3 where it has one at the version needed; the policy is read whole before it is
  # searched, so that an early exit of the search can never fail the pipeline.
  policy=$(apt-cache policy libsdl3-dev 2>/dev/null || true)
  candidate=$(sed -n 's/^ *Candidate: *//p' <<<"$policy")
  if [ -n "$candidate" ] && [ "$candidate" != "(none)" ] && dpkg --compare-versions "$candidate" ge "$sdl_min_version"; then
    sdl_from_release=yes
    mapfile -t -O "${#missing[@]}" missing < <(not_installed libsdl3-dev "${sdl_runtime_packages[@]}")
  else
    mapfile -t -O "${#missing[@]}" missing < <(not_installed "${sdl_build_packages[@]}" "${sdl_runtime_packages[@]}")
  fi
fi

if [ ${#missing[@]} -gt 0 ]; then
  step "installing Debian packages: ${missing[*]}" apt_get install -y --no-install-recommends "${missing[@]}"
fi

if [ "$need_sdl" = no ]; then
  exit 0
fi

# One build at a time writes the SDL3 cache; one that waited may find the work done.
cache_lock "$deps_dir"

if [ "$sdl_from_release" = yes ]; then
  # An SDL3 built here earlier would shadow the release's in /usr/local: remove it.
  if sdl_built_here; then
    step "removing the SDL3 built earlier in $sdl_prefix" \
      xargs -a "$deps_dir/sdl3-build/install_manifest.txt" -d '\n' rm -f
    rm -rf "$deps_dir/sdl3-build" "$sdl_stamp"
    ldconfig
  fi
  sdl_current || { say "libsdl3-dev is installed but pkg-config does not find SDL3 >= $sdl_min_version"; exit 1; }
  say "SDL3 $(sdl_pkg_config --modversion) from the release's package libsdl3-dev"
  exit 0
fi

if sdl_current; then
  say "SDL3 $(sdl_pkg_config --modversion) is in $sdl_prefix: another build made it meanwhile"
  exit 0
fi

add_trixie_sources

mkdir -p "$deps_dir"
cd "$deps_dir"
# Debian's SDL3 source package as trixie's signed index lists it: every file is checked against its SHA-256
# there, the ones already here included, and a download is moved into place only once it matches.
mapfile -t index < <(source_index libsdl3)
files=()
dsc=""
dsc_hash=""
orig=""
for entry in "${index[@]}"; do
  files+=("${entry% *}" "${entry#* }")
  case ${entry% *} in
    *.dsc) dsc=${entry% *} dsc_hash=${entry#* } ;;
    *.orig.tar.*) orig=${entry% *} ;;
  esac
done
if [ -z "$dsc" ] || [ -z "$orig" ]; then
  say "apt knows no source package libsdl3 with a .dsc and an orig tarball (see $trixie_sources_list)"
  exit 1
fi
source_files "$deps_dir" libsdl3 "${files[@]}"
# libsdl3_VERSION.orig.tar.xz unpacks as libsdl3-VERSION.
upstream=${orig#libsdl3_}
src=libsdl3-${upstream%.orig.tar.*}
# Another version's files would be taken for this one's by scripts/package.sh.
shopt -s nullglob
for old in libsdl3_* libsdl3-*/; do
  old=${old%/}
  [[ " ${files[*]} " == *" $old "* ]] || [ "$old" = "$src" ] || rm -rf "$old"
done
shopt -u nullglob
# The unpacked tree counts only when it was unpacked whole from this very .dsc: it is unpacked under a
# temporary name and moved into place with the .dsc's name and hash in it. The hashes were checked against
# apt's index above; the .dsc's own signature would need its uploader's key, which only debian-keyring has.
unpacked_from="$dsc $dsc_hash"
if [ "$(cat "$src/.unpacked-from" 2>/dev/null || true)" != "$unpacked_from" ]; then
  rm -rf "$src" unpack.*
  unpack=$(mktemp -d unpack.XXXXXX)
  step "unpacking $dsc" dpkg-source --no-check -x "$dsc" "$unpack/$src"
  printf '%s\n' "$unpacked_from" >"$unpack/$src/.unpacked-from"
  mv "$unpack/$src" "$src"
  rm -rf "$unpack"
fi

if sdl_built_here; then
  step "removing the SDL3 built earlier with other options" \
    xargs -a sdl3-build/install_manifest.txt -d '\n' rm -f
fi
rm -rf sdl3-build "$sdl_stamp"
step "configuring SDL3 from $src with X11 and Wayland" \
  cmake -S "$src" -B sdl3-build -G "Unix Makefiles" -DCMAKE_INSTALL_PREFIX="$sdl_prefix" "${sdl_options[@]}"
config=sdl3-build/include-config-release/build_config/SDL_build_config.h
for driver in X11 WAYLAND; do
  if ! grep -q "^#define SDL_VIDEO_DRIVER_$driver 1" "$config"; then
    say "SDL3's configuration left out its $driver video driver (see $deps_dir/sdl3-build/CMakeFiles/CMakeOutput.log)"
    exit 1
  fi
done
step "building SDL3 (about two minutes on two cores)" cmake --build sdl3-build -j"$(nproc)"
step "installing SDL3 into $sdl_prefix" cmake --install sdl3-build
ldconfig
printf '%s\n' "${sdl_options[*]}" >"$sdl_stamp"
sdl_current || { say "SDL3 was installed but pkg-config does not find it under $sdl_prefix"; exit 1; }
say "SDL3 $(sdl_pkg_config --modversion) built from Debian's source package and installed in $sdl_prefix"
