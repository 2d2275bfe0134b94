#!/usr/bin/env bash
# Lumivane on 64-bit ARM (Debian's arm64) without ARM hardware: a Debian 13 (trixie) arm64 root kept in a
# cache outside the tree, the Release build cross-built on this machine with Debian's cross compiler against
# that root as its sysroot (cross/<triplet>.cmake), then the Release suite run inside the root under
# qemu-user, its windowed rows against the X servers and compositors the tests start there themselves.
# Debian 13 is the first release that packages SDL3 for arm64 (3.2), so the root's SDL3 is Debian's own.
# With --package, also the arm64 .deb, cross-built as Debian builds for another architecture
# (scripts/package.sh trixie --host-arch arm64), installed on a fresh arm64 root and used there by the
# cross-built end-to-end tests. Usage: check-arm64.sh [--package] [--only REGEX] (--only: the suite's tests
# whose names match, as ctest -R takes them, for a quick loop on a few tests). Needs root, qemu-user 10 or later,
# arch-test, mmdebstrap and the cross compiler (scripts/install-deps.sh arm64 installs them). The cache is
# /var/cache/lumivane-arm64, or LUMIVANE_ARM64_DIR; the build is build/arm64, the package build/package-arm64.
set -euo pipefail
arguments=("$@")
package=no
only=""
while [ $# -gt 0 ]; do
  case $1 in
    --package) package=yes ;;
    --only) only=${2:?--only needs a regular expression}; shift ;;
    *) echo "check-arm64: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
steps_name="check-arm64"
# shellcheck source=scripts/lib/root-script.sh
source "$(dirname "$0")/../lib/root-script.sh" "${arguments[@]}"

release=trixie
root_arch=arm64
# The Raspberry Pi 4's core, ARMv8.0 like Debian's arm64 baseline. qemu's default CPU has every extension
# since, and emulating two of them costs most: pointer authentication, which Debian 13's arm64 packages use
# in every function, and SVE, which glibc's string functions pick where it exists. This one runs the suite
# in half the time.
root_qemu_cpu=cortex-a72
# Under emulation the program, its X server and its compositor all run several times slower, and the more
# so when tests run side by side: the harness's time-outs are stretched (harness/Patience.h).
export LUMIVANE_TIMEOUT_SCALE=${LUMIVANE_TIMEOUT_SCALE:-3}
cache=${LUMIVANE_ARM64_DIR:-/var/cache/lumivane-arm64}
root=$cache/root
build=$repo/build/arm64
triplet=$(dpkg-architecture -a"$root_arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
toolchain=$repo/cross/$triplet.cmake
[ -f "$toolchain" ] || { say "no toolchain file $toolchain"; exit 1; }
command -v "$triplet-g++" >/dev/null || { say "$triplet-g++ is missing (scripts/install-deps.sh arm64)"; exit 1; }

# The root: the cross build's sysroot (the -dev packages, with the C++ runtime its C++ libraries were built
# against; the benchmarks are not built) and the suite's test bench (the X server, window manager,
# compositor and the tools the tests drive them with; ctest and the validators the install test calls).
# Made again only when this list changes.
root_packages=(
  libc6-dev libstdc++-14-dev libsdl3-dev libcairo2-dev libatk1.0-dev libatk-bridge2.0-dev libfontconfig-dev
  libgtest-dev libgmock-dev
  cmake pkgconf fontconfig fonts-dejavu-core
  xvfb xauth x11-utils xdotool imagemagick openbox wmctrl sway wayvnc grim jq
  desktop-file-utils appstream man-db dbus-daemon at-spi2-core python3-pyatspi
  libegl-mesa0 libgl1-mesa-dri libdecor-0-plugin-1-cairo
)
include=$(IFS=,; printf '%s' "${root_packages[*]}")

# One run at a time uses or remakes the cache (its lock, $cache.lock, beside it).
cache_lock "$cache"
own_cache "$cache" "$cache/root.made"

root_cached "$root" "$release" minbase "$include"

# The triplet's toolchain file, with the root as the sysroot; warnings are errors, as in the presets. The
# benchmarks are left out: they need valgrind's headers and are measured on the build machine. The build's paths are the tree's own, and the tree is bound into the root at the same path, so the tests
# find the programs and data they were built to find.
jobs=$(nproc)
step_begin "cross build, Release, for $root_arch (${toolchain#"$repo"/})"
if [ ! -f "$build/CMakeCache.txt" ] || ! grep -qxF "LUMIVANE_SYSROOT:PATH=$root" "$build/CMakeCache.txt"; then
  adopt_own "$build/CMakeCache.txt" "$build"
  remove_own "$repo/build" "$build"
  make_own "$build"
  step_run env LUMIVANE_SYSROOT="$root" cmake -S "$repo" -B "$build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_WERROR=ON \
    -DLUMIVANE_BUILD_TESTS=ON -DLUMIVANE_BUILD_BENCHMARKS=OFF
fi
step_run cmake --build "$build" --parallel "$jobs"
step_end
say "built $(file -b "$build/lumivane" | cut -d, -f1-2)"

# Emulated, the suite runs the rows that can fail because of the processor: the unit rows (the drawing's
# pixels, the presenter, the application, the tools) and, against the installed package below, the window
# under X11, openbox and Wayland (the label installed; without --package, against the build tree here).
# The other end-to-end rows and the slow ones give way: they exercise window-system behaviour and timing
# that the x86_64 passes of make test check on the same code, or only measure how long a loop takes (the
# steady-state loop took 134 s emulated, against 7 s natively, and depends on no processor). What cannot
# run under qemu-user at all carries the label no-emulation, with a second label that says why
# (tests/CMakeLists.txt).
# The labels go in through the environment, as the command below is quoted whole by root_enter; --only
# picks by name alone.
if [ -n "$only" ]; then
  export LUMIVANE_SUITE_LABELS=""
elif [ "$package" = yes ]; then
  export LUMIVANE_SUITE_LABELS='^unit$'
else
  export LUMIVANE_SUITE_LABELS='^(unit|installed)$'
fi
# Every command in the root (run by root_enter) gets a /tmp of its own, in memory, so that what the tests
# leave there goes with it and two runs never share one; HOME and the caches live there. The tree is bound
# in read-only but for the build's output.
private_tmp="export HOME=/tmp/home XDG_CACHE_HOME=/tmp/home/.cache && mkdir -p /tmp/home"
# GoogleTest's tests are listed when ctest starts, by a script of this machine's CMake modules: they are
# bound into the root at the same path as the tree.
cmake_modules=$(sed -n 's/^CMAKE_ROOT:INTERNAL=//p' "$build/CMakeCache.txt")
left_out=$(root_enter "$root" "$private_tmp && cd '$build' && ctest -N -V -L no-emulation" "$repo" "rw:$build" "$cmake_modules" |
  awk '/^Labels:/ { why = ""; for (i = 2; i <= NF; i++)
         if ($i !~ /^(no-emulation|unit|e2e|slow|x11|openbox|wayland|installed)$/) why = why (why ? " " : "") $i }
       /^ *Test +#[0-9]+: / { print $NF " (" why ")" }' | paste -sd, | sed 's/,/, /g')
say "left out under emulation (ctest -LE no-emulation): ${left_out:-nothing}"
say "the suite's rows here: ctest ${LUMIVANE_SUITE_LABELS:+-L $LUMIVANE_SUITE_LABELS }-LE no-emulation${only:+ -R $only}"

step_begin "the Release suite in the $release $root_arch root under qemu-user"
# HOME and the caches live in the run's /tmp, so the cached root stays as made.
# The last run's test times are kept in the cache, so that ctest starts the longest tests first. One test
# per core: under emulation the windowed rows' sessions need a core each to start within their time-outs.
costs=$build/Testing/Temporary/CTestCostData.txt
mkdir -p "${costs%/*}"
[ ! -f "$cache/CTestCostData.txt" ] || cp "$cache/CTestCostData.txt" "$costs"
status=0
LUMIVANE_ONLY=$only root_enter "$root" "$private_tmp &&
  cd '$build' && '$repo/scripts/ci/run-ctest.sh' \${LUMIVANE_SUITE_LABELS:+-L \"\$LUMIVANE_SUITE_LABELS\"} -LE no-emulation \${LUMIVANE_ONLY:+-R \"\$LUMIVANE_ONLY\"} --output-on-failure --parallel $jobs --timeout 600" \
  "$repo" "rw:$build" "$cmake_modules" >>"$step_log" 2>&1 || status=$?
[ -n "$only" ] || [ ! -f "$costs" ] || cp "$costs" "$cache/CTestCostData.txt"
say "$(grep -E '^[0-9]+% tests passed' "$step_log" || echo "ctest printed no summary")"
# A failed suite is reported with its failing tests, and the package check still runs; the script fails at
# the end.
suite_failed=no
if [ "$status" -ne 0 ]; then
  suite_failed=yes
  say "failed: the Release suite under qemu-user; its failed tests and their output:"
  sed -n '/The following tests FAILED/,$p' "$step_log" >&2
  grep -B2 -A25 -E '^\[  FAILED  \]' "$step_log" | head -n 200 >&2
  rm -f "$step_log"
else
  step_end
fi

if [ "$package" = yes ]; then
  step_begin "the $root_arch package, cross-built in a fresh $release root of its Build-Depends"
  package_dir=$repo/build/package-$root_arch
  LUMIVANE_PACKAGE_DIR=$package_dir "$repo/scripts/package.sh" "$release" --host-arch "$root_arch" >>"$step_log" 2>&1 ||
    step_fail
  grep -E '^package \[[a-z]+, [a-z0-9]+\]: (fresh|built|Depends|apt-get build-dep|dpkg-checkbuilddeps|dpkg-buildpackage|lintian)' \
    "$step_log" | while IFS= read -r line; do say "$line"; done
  step_end
  debs=("$package_dir"/lumivane_*_"$root_arch".deb)
  deb=${debs[0]}
  [ -f "$deb" ] || step_fail "package.sh left no $root_arch .deb in $package_dir"

  # A fresh root for the package: a minimal one (essential packages and apt) with what apt installs
  # beside the package on a user's machine, its Depends and Recommends (the first of each set of
  # alternatives, versions left to the archive), made by mmdebstrap and cached under that list, so that
  # the slowest step under emulation, unpacking those libraries, is done once for each list. apt installs
  # the package into a copy of it with no package lists (mmdebstrap removes them), so it can fetch
  # nothing: a dependency missing there fails the install.
  wants=$(dpkg-deb -f "$deb" Depends Recommends | sed 's/^[A-Za-z-]*: //' | tr ',' '\n' |
    sed 's/|.*//; s/(.*)//; s/[[:space:]]//g' | grep . | sort -u | paste -sd,)
  # The layout before the list was cached: a bare minimal root that apt filled on every run.
  adopt_own "$cache/minbase.made" "$cache/minbase"
  remove_own "$cache" "$cache/minbase"
  rm -f "$cache/minbase.made"
  root_cached "$cache/installed" "$release" minbase "apt-utils,$wants"
  step_begin "apt-get install ./${deb##*/} in a fresh $release $root_arch root holding its dependencies"
  # The copy lives in the cache's runs/ folder. root_isolate removes it when the run ends, however it
  # ends; one left by a run whose every process was killed outright goes at the start of the next, since
  # the folder is emptied under the lock.
  remove_own "$cache" "$cache/runs"
  make_own "$cache/runs"
  fresh=$(mktemp -d "$cache/runs/package.XXXXXX")
  printf '%s\n' "$fresh" >>"$root_list"
  step_run cp -a "$cache/installed" "$fresh/fs"
  step_run cp "$deb" "$fresh/fs/root/"
  root_enter "$fresh/fs" "DEBIAN_FRONTEND=noninteractive apt-get install -y /root/${deb##*/}" \
    >>"$step_log" 2>&1 || step_fail
  missing=$(root_enter "$fresh/fs" "ldd /usr/bin/lumivane" | grep 'not found' || true)
  [ -z "$missing" ] || step_fail "libraries the program links are not installed: $missing"
  step_end

  # The cross-built end-to-end tests in the cached root, with their X servers and compositors there, start
  # the installed program in the fresh root (bound into the cached one at the same path), so that the
  # pixels expected are drawn by the same Cairo as the program's. (This machine's tests would draw them
  # with Debian 12's Cairo, which places a circle centred on a half pixel differently.) The rows are those
  # that show what an installed program adds to the one the suite has just tested from the build tree: its
  # libraries, its font and data found where the package put them, the window drawn right under X11,
  # openbox and Wayland, the button, and a clean end by Escape and by the close request; run by ctest, a
  # test per core. The count of rows is checked first: a filter that picked fewer would pass on what it left out.
  step_begin "end-to-end tests against the installed $root_arch program"
  fs=$fresh/fs
  # The command and the rows go in through the environment (root_enter keeps the LUMIVANE_ variables):
  # root_enter quotes its command in single quotes, where a quoted value with spaces or a shell's special
  # characters would come apart.
  LUMIVANE_PROGRAM_COMMAND="/usr/sbin/chroot $fs /usr/bin/lumivane" \
    LUMIVANE_INSTALLED_LABEL='^installed$' LUMIVANE_INSTALLED_COUNT=19 LUMIVANE_LISTED_TEST='^ *Test +#[0-9]+: ' \
    root_enter "$root" "$private_tmp &&
    mount --rbind /proc '$fs/proc' && mount --rbind /dev '$fs/dev' && mount --rbind /tmp '$fs/tmp' &&
    cd '$build' && rows=\$(ctest -N -L \"\$LUMIVANE_INSTALLED_LABEL\" | grep -cE \"\$LUMIVANE_LISTED_TEST\") &&
    { [ \"\$rows\" -eq \"\$LUMIVANE_INSTALLED_COUNT\" ] || { echo \"the installed rows are \$rows, not \$LUMIVANE_INSTALLED_COUNT\"; exit 1; }; } &&
    '$repo/scripts/ci/run-ctest.sh' -L \"\$LUMIVANE_INSTALLED_LABEL\" --output-on-failure --parallel $jobs --timeout 600" \
    "$repo" "rw:$build" "$fs" "$cmake_modules" >>"$step_log" 2>&1 || step_fail
  say "$(grep -E '^[0-9]+% tests passed' "$step_log")"
  step_end
fi
[ "$suite_failed" = no ] || { say "failed: the Release suite under qemu-user (above)"; exit 1; }
say "passed in $(($(date +%s) - started)) s"
