#!/usr/bin/env bash
# Makes sure the machine has what one make command needs, from two sets: the program's (a C++20 compiler,
# CMake, make, pkg-config, SDL3 with what it needs to open a window, Cairo, fontconfig and a font for
# "Sans"), which is all `make run` asks for, and the test bench's (the test and benchmark frameworks, the X
# servers, compositors, input and screenshot tools, the memory checker and the validators), which
# `make test` and `make bench` add. `package` asks for what scripts/package.sh needs to build the Debian
# package in a fresh root (mmdebstrap, git, and where the release has no SDL3, Debian's SDL3 source package;
# the package's Build-Depends are installed in that root, never here). `arm64` asks for what
# scripts/ci/check-arm64.sh needs besides the program's set: mmdebstrap, arch-test, Debian's arm64 cross
# compiler and qemu-user 10 or later.
# On Debian it installs what is missing with apt: SDL3 from the release where the release packages it
# (Debian 13 and later), or, on Debian 12, SDL3 built once from Debian's own source package of the next
# release (its files checked against apt's signed index, the cache in /var/cache/lumivane-deps written
# under its lock). Elsewhere it only checks: it names what is missing for the command asked for and prints
# the program's install line for each of a few other systems. Every step is skipped when its result is there.
# Usage: install-deps.sh [run|test|bench|build|package|arm64] (the make command it runs for; default test).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

command=${1:-test}
case $command in
  run) sets="program" ;;
  test | bench | build) sets="program bench" ;;
  package) sets="package" ;;
  arm64) sets="program arm64" ;;
  *) echo "usage: install-deps.sh [run|test|bench|build|package|arm64]" >&2; exit 2 ;;
esac
label="make $command"

# The Debian packages of each set. DejaVu is pinned because "Sans" must resolve to the same font on every
# machine for the test bench's reference images to match; the program only needs some font for "Sans".
program_packages=(
  build-essential cmake pkg-config
  libcairo2-dev fontconfig fonts-dejavu-core
  # SDL's GL renderer and its offscreen (EGL) video driver on Mesa
  libegl-mesa0 libgl1-mesa-dri
  # the window's tree for screen readers: ATK, published on the AT-SPI 2 bus by atk-bridge
  libatk1.0-dev libatk-bridge2.0-dev
)
bench_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick valgrind shellcheck clang-format-19
  # the end-to-end tests' window managers (openbox, driven by wmctrl; the tiling i3, whose i3-wm package
  # holds i3 and i3-msg) and headless Wayland compositor (sway, with wayvnc for virtual input devices, grim
  # for screenshots, jq to read its window tree)
  openbox wmctrl i3-wm sway wayvnc grim jq
  # the validators of the desktop entry and AppStream metainfo, and man for the manual page
  desktop-file-utils appstream man-db
  # the accessibility test's private session bus, the AT-SPI bus and registry, and a real AT-SPI client
  dbus-daemon at-spi2-core python3-pyatspi
)
package_packages=(mmdebstrap git xz-utils)
# The arm64 check's, besides the program's set: the root, Debian's cross compiler, and what the arm64 package
# build needs (package.sh). qemu-user is installed on its own, below.
arm64_packages=(mmdebstrap git xz-utils arch-test crossbuild-essential-arm64 file)
# What SDL3 is built against where it is built here: its X11, Wayland (with libdecor window decorations),
# offscreen and dummy video drivers, and the tools that fetch and unpack Debian's source package. They
# belong to the program's set there.
sdl_source_packages=(dpkg-dev)
sdl_build_packages=(
  "${sdl_source_packages[@]}"
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxfixes-dev libxi-dev libxss-dev libxtst-dev
  libxkbcommon-dev libegl-dev libgles-dev libgl-dev
  libwayland-dev libdecor-0-dev
)
# Title bars on compositors that leave decorations to the client (weston, GNOME).
sdl_runtime_packages=(libdecor-0-plugin-1-cairo)

# Elsewhere than Debian, each need of a set as "check|name": the check (tool:PROGRAM on PATH,
# pc:MODULE[>=VERSION] through pkg-config, cmake:VERSION, font:FAMILY for what "Sans" resolves to, any font
# when FAMILY is empty; linux-pc:MODULE and linux-python:MODULE, a pkg-config module or a module of the
# system's Python that only Linux needs) and the name printed when it is missing.
program_needs=(
  "tool:c++|a C++20 compiler" "tool:make|make" "cmake:3.25|CMake >= 3.25" "tool:pkg-config|pkg-config"
  "pc:sdl3>=3.2.0|SDL3 >= 3.2.0" "pc:cairo|Cairo" "tool:fc-match|fontconfig" "font:|a font for \"Sans\""
  "linux-pc:atk|ATK" "linux-pc:atk-bridge-2.0|atk-bridge (AT-SPI 2)"
)
bench_needs=(
  "pc:gtest|GoogleTest" "pc:gmock|GoogleMock" "pc:benchmark|Google Benchmark" "tool:Xvfb|Xvfb" "tool:xdotool|xdotool"
  "tool:xprop|xprop" "tool:import|ImageMagick" "tool:valgrind|valgrind" "tool:shellcheck|ShellCheck"
  "tool:clang-format-19|clang-format 19"
  "tool:openbox|openbox" "tool:wmctrl|wmctrl" "tool:i3|i3" "tool:sway|sway"
  "tool:wayvnc|wayvnc" "tool:grim|grim" "tool:jq|jq" "tool:stdbuf|stdbuf"
  "tool:desktop-file-validate|desktop-file-utils" "tool:appstreamcli|AppStream" "tool:man|man"
  "tool:dbus-daemon|dbus-daemon" "linux-pc:atspi-2|the AT-SPI 2 bus and registry (at-spi2-core)"
  "linux-python:pyatspi|pyatspi (the system Python's)"
  "font:DejaVu|DejaVu fonts (the reference images need \"Sans\" to be DejaVu Sans)"
)
package_needs=("tool:mmdebstrap|mmdebstrap" "tool:git|git")
arm64_needs=("tool:mmdebstrap|mmdebstrap" "tool:arch-test|arch-test" "tool:qemu-aarch64|qemu-user 10 or later")
# The program's set on other systems, one install line each (not tried here: docs/building.md).
other_systems=(
  "Fedora:   sudo dnf install gcc-c++ make cmake pkgconf-pkg-config SDL3-devel cairo-devel fontconfig dejavu-sans-fonts atk-devel at-spi2-atk-devel"
  "openSUSE: sudo zypper install gcc-c++ make cmake pkgconf-pkg-config SDL3-devel cairo-devel fontconfig dejavu-fonts atk-devel at-spi2-atk-devel"
  "Arch:     sudo pacman -S --needed gcc make cmake pkgconf sdl3 cairo fontconfig ttf-dejavu at-spi2-core"
  "macOS:    brew install cmake pkgconf sdl3 cairo"
)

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
# shellcheck source=scripts/lib/debian-source.sh
source "$here/lib/debian-source.sh"

# The multiarch triplet (the lib/ folder that names the machine type) of the libraries CMake installs: the
# compiler's, as CMake asks it; dpkg's where there is no compiler yet. Empty when neither answers.
multiarch=$({ c++ -print-multiarch || dpkg-architecture -qDEB_HOST_MULTIARCH; } 2>/dev/null || true)

# pkg-config as the build sees it, so that an SDL3 in /usr/local is found as CMake finds it.
local_pkg_config() {
  PKG_CONFIG_PATH=$sdl_prefix/lib/pkgconfig${multiarch:+:$sdl_prefix/lib/$multiarch/pkgconfig}${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH} \
    pkg-config "$@" 2>/dev/null
}
sdl_pkg_config() { local_pkg_config "$@" sdl3; }

# version_at_least VERSION MINIMUM: dotted numbers compared field by field.
version_at_least() {
  local have want i h w
  IFS=. read -r -a have <<<"$1"
  IFS=. read -r -a want <<<"$2"
  for ((i = 0; i < ${#want[@]}; i++)); do
    h=${have[i]:-0}
    h=${h%%[!0-9]*}
    w=${want[i]}
    [ "${h:-0}" -gt "$w" ] && return 0
    [ "${h:-0}" -lt "$w" ] && return 1
  done
  return 0
}

# has CHECK: whether this machine meets one need's check.
has() {
  local kind=${1%%:*} what=${1#*:}
  case $kind in
    tool) command -v "$what" >/dev/null 2>&1 ;;
    cmake)
      command -v cmake >/dev/null 2>&1 || return 1
      version_at_least "$(cmake --version 2>/dev/null | sed -n 's/^cmake version //p')" "$what"
      ;;
    pc)
      command -v pkg-config >/dev/null 2>&1 || return 1
      case $what in
        *'>='*) local_pkg_config --atleast-version="${what#*>=}" "${what%%>=*}" ;;
        *) local_pkg_config --exists "$what" ;;
      esac
      ;;
    linux-pc | linux-python)
      # Only a Linux build has the accessibility bridge; elsewhere it needs none of it.
      [ "$(uname -s 2>/dev/null || true)" = Linux ] || return 0
      case $kind in
        linux-pc) local_pkg_config --exists "$what" ;;
        # The system's Python, which the distribution's Python modules are installed for.
        *) /usr/bin/python3 -c "import $what" >/dev/null 2>&1 ;;
      esac
      ;;
    font)
      # Without fontconfig no font can be asked for; fontconfig itself is the need reported then.
      command -v fc-match >/dev/null 2>&1 || return 0
      local found
      found=$(fc-match Sans 2>/dev/null || true)
      [ -n "$found" ] && [[ "$found" == *"$what"* ]]
      ;;
  esac
}

# Elsewhere than Debian: check, never install; name what is missing, and the program's install line of
# each other system. Written for the bash of macOS too (3.2: no mapfile, no empty arrays under set -u).
check_only() {
  local need group missing=""
  for group in $sets; do
    case $group in
      program) set -- "${program_needs[@]}" ;;
      bench) set -- "${bench_needs[@]}" ;;
      package) set -- "${package_needs[@]}" ;;
      arm64) set -- "${arm64_needs[@]}" ;;
    esac
    for need in "$@"; do
      has "${need%%|*}" || missing+="${missing:+, }${need#*|}"
    done
  done
  [ -n "$missing" ] || exit 0
  say "$label needs what is missing here: $missing (the libraries with their development files; docs/building.md)"
  for need in "${other_systems[@]}"; do
    printf '  %s\n' "$need"
  done
  exit 1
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
# Whether the release packages SDL3 at the version needed, by apt's lists as they are now. The policy is
# read whole before it is searched, so that an early exit of the search can never fail the pipeline.
release_has_sdl() {
  local policy candidate
  policy=$(apt-cache policy libsdl3-dev 2>/dev/null || true)
  candidate=$(sed -n 's/^ *Candidate: *//p' <<<"$policy")
  [ -n "$candidate" ] && [ "$candidate" != "(none)" ] && dpkg --compare-versions "$candidate" ge "$sdl_min_version"
}
# What scripts/package.sh takes from the SDL3 source package: its upstream tarball and its copyright file.
sdl_source_fetched() {
  local tarballs copyrights
  tarballs=$(find "$deps_dir" -maxdepth 1 -name 'libsdl3_*.orig.tar.*' 2>/dev/null || true)
  copyrights=$(find "$deps_dir" -maxdepth 3 -path "$deps_dir/libsdl3-*/debian/copyright" 2>/dev/null || true)
  [ -n "$tarballs" ] && [ -n "$copyrights" ]
}

wanted=()
for set in $sets; do
  case $set in
    program) wanted+=("${program_packages[@]}") ;;
    bench) wanted+=("${bench_packages[@]}") ;;
    package) wanted+=("${package_packages[@]}") ;;
    arm64) wanted+=("${arm64_packages[@]}") ;;
  esac
done
mapfile -t missing < <(not_installed "${wanted[@]}")
# For the program: SDL3 itself. For the package: on a release without SDL3, its source package.
need_sdl=no
need_sdl_source=no
if [ "$command" = package ]; then
  sdl_source_fetched || release_has_sdl || need_sdl_source=yes
elif [ "$command" = arm64 ]; then
  # The cross build links the arm64 root's SDL3, never this machine's.
  :
else
  sdl_current || need_sdl=yes
fi

# qemu-user 10 or later, static (Debian 13's, in Debian 12's backports): it runs the arm64 suite about five
# times faster than Debian 12's 7.2. Installed from the backports where the release's own is older; never
# qemu-user-binfmt, which would register the emulator for the whole machine.
need_qemu=no
if [ "$command" = arm64 ]; then
  qemu_version=$(dpkg-query -W -f='${db:Status-Status} ${Version}' qemu-user 2>/dev/null || true)
  if [[ "$qemu_version" != "installed "* ]] || dpkg --compare-versions "${qemu_version#installed }" lt 1:10; then
    need_qemu=yes
  fi
fi

if [ ${#missing[@]} -eq 0 ] && [ "$need_sdl" = no ] && [ "$need_sdl_source" = no ] && [ "$need_qemu" = no ]; then
  exit 0
fi
need_root "installing ${missing[*]:-SDL3 or qemu-user}" "$0 $command"
export DEBIAN_FRONTEND=noninteractive
step "updating apt's package lists" apt_get update

sdl_from_release=no
if [ "$need_sdl" = yes ]; then
  if release_has_sdl; then
    sdl_from_release=yes
    mapfile -t -O "${#missing[@]}" missing < <(not_installed libsdl3-dev "${sdl_runtime_packages[@]}")
  else
    mapfile -t -O "${#missing[@]}" missing < <(not_installed "${sdl_build_packages[@]}" "${sdl_runtime_packages[@]}")
    # The one long step of a first run: say what it is and how long it takes before it starts.
    say "$label: this release has no SDL3, so this first run installs ${#missing[@]} Debian packages and builds SDL3 once from Debian's source package into $sdl_prefix: about 4 minutes on 2 cores; later runs skip it"
  fi
elif [ "$need_sdl_source" = yes ]; then
  if release_has_sdl; then
    need_sdl_source=no
  else
    mapfile -t -O "${#missing[@]}" missing < <(not_installed "${sdl_source_packages[@]}")
  fi
fi

if [ ${#missing[@]} -gt 0 ]; then
  step "installing Debian packages: ${missing[*]}" apt_get install -y --no-install-recommends "${missing[@]}"
fi

if [ "$need_qemu" = yes ]; then
  # shellcheck source=/dev/null
  codename=$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-}")
  qemu="qemu-user"
  policy=$(apt-cache policy qemu-user 2>/dev/null || true)
  [[ "$policy" != *" $codename-backports/"* ]] || qemu=qemu-user/$codename-backports
  step "installing $qemu" apt_get install -y --no-install-recommends "$qemu"
fi

if [ "$need_sdl" = no ] && [ "$need_sdl_source" = no ]; then
  exit 0
fi

# One build at a time writes the SDL3 cache; one that waited may find the work done.
cache_lock "$deps_dir"

if [ "$sdl_from_release" = yes ]; then
  # An SDL3 built here earlier would shadow the release's in /usr/local: remove it.
  if sdl_built_here; then
    step "removing the SDL3 built earlier in $sdl_prefix" \
      remove_listed "$deps_dir/sdl3-build/install_manifest.txt" "$sdl_prefix"
    rm -rf "$deps_dir/sdl3-build" "$sdl_stamp"
    ldconfig
  fi
  sdl_current || { say "libsdl3-dev is installed but pkg-config does not find SDL3 >= $sdl_min_version"; exit 1; }
  say "SDL3 $(sdl_pkg_config --modversion) from the release's package libsdl3-dev"
  exit 0
fi
if [ "$need_sdl" = yes ] && sdl_current; then
  say "SDL3 $(sdl_pkg_config --modversion) is in $sdl_prefix: another build made it meanwhile"
  exit 0
fi

# Debian's SDL3 source package, fetched once into the cache: built below for the program, carried as the
# package's sdl3 component by scripts/package.sh.
add_trixie_sources
mkdir -p "$deps_dir"
cd "$deps_dir"
# Debian's SDL3 source package as trixie's signed index lists it, every file checked against it.
source_fetch "$deps_dir" libsdl3
[ -n "$source_dsc" ] || { say "apt's index lists no .dsc of libsdl3 (see $trixie_sources_list)"; exit 1; }
dsc=$source_dsc
# libsdl3_VERSION.orig.tar.xz unpacks as libsdl3-VERSION.
upstream=${source_orig#libsdl3_}
src=libsdl3-${upstream%.orig.tar.*}
# Another version's files would be taken for this one's by scripts/package.sh.
shopt -s nullglob
for old in libsdl3_* libsdl3-*/; do
  old=${old%/}
  [[ $'\n'"$source_got" == *$'\n'"$old "* ]] || [ "$old" = "$src" ] || rm -rf "$old"
done
shopt -u nullglob
# The unpacked tree counts only when it was unpacked whole from this very .dsc: it is unpacked under a
# temporary name and moved into place with the .dsc's name and hash in it. The hashes were checked against
# apt's index above; the .dsc's own signature would need its uploader's key, which only debian-keyring has.
unpacked_from=$(grep -F "$dsc " <<<"$source_got")
if [ "$(cat "$src/.unpacked-from" 2>/dev/null || true)" != "$unpacked_from" ]; then
  rm -rf "$src" unpack.*
  unpack=$(mktemp -d unpack.XXXXXX)
  step "unpacking $dsc" dpkg-source --no-check -x "$dsc" "$unpack/$src"
  printf '%s\n' "$unpacked_from" >"$unpack/$src/.unpacked-from"
  mv "$unpack/$src" "$src"
  rm -rf "$unpack"
fi
if [ "$need_sdl" = no ]; then
  say "SDL3's source package is in $deps_dir/$src"
  exit 0
fi

if sdl_built_here; then
  step "removing the SDL3 built earlier with other options" \
    remove_listed sdl3-build/install_manifest.txt "$sdl_prefix"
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
step "building SDL3" cmake --build sdl3-build -j"$(nproc)"
step "installing SDL3 into $sdl_prefix" cmake --install sdl3-build
ldconfig
printf '%s\n' "${sdl_options[*]}" >"$sdl_stamp"
sdl_current || { say "SDL3 was installed but pkg-config does not find it under $sdl_prefix"; exit 1; }
say "SDL3 $(sdl_pkg_config --modversion) built from Debian's source package and installed in $sdl_prefix"
