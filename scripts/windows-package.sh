#!/usr/bin/env bash
# `make windows`: cross-builds Lumivane and lumivane-snapshot for 64-bit Windows against the dependencies
# of scripts/windows-deps.sh and writes build/windows/lumivane-<version>-windows-x86_64.zip: the two
# programs (static, importing only Windows' own DLLs), the project's licence, the licences of everything
# linked in, and a README.txt. With --tests it also builds the tests that run under Wine (make test-windows).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/.." && pwd)
jobs=${LUMIVANE_JOBS:-$(nproc)}
build=$tree/build/windows/cross
tests=no
[ "${1:-}" = --tests ] && tests=yes

steps_name=windows
# shellcheck source=scripts/lib/steps.sh
source "$here/lib/steps.sh"

"$here/windows-deps.sh"
prefix=${LUMIVANE_WINDOWS_DEPS_DIR:-/var/cache/lumivane-windows}/prefix

version=$(sed -n 's/^project(Lumivane VERSION \([0-9.]*\).*/\1/p' "$tree/CMakeLists.txt")
[ -n "$version" ] || { say "no version in CMakeLists.txt's project()"; exit 1; }
name=lumivane-$version-windows-x86_64

# Configured again when the dependencies moved; otherwise only built. The tests are always configured, so
# that `make windows` and `make test-windows` share one build.
wanted=$prefix
if [ ! -f "$build/CMakeCache.txt" ] || [ "$(cat "$build/lumivane-configured" 2>/dev/null || true)" != "$wanted" ]; then
  rm -rf "$build"
  step "configuring the Windows build in ${build#"$tree"/}" \
    cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$tree/cross/mingw-w64-x86_64.cmake" \
      -DLUMIVANE_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_WERROR=ON \
      -DLUMIVANE_BUILD_TESTS=ON -DLUMIVANE_BUILD_BENCHMARKS=OFF
  printf '%s\n' "$wanted" >"$build/lumivane-configured"
fi
targets=(lumivane lumivane-snapshot)
[ "$tests" = yes ] && targets=(all)
step "building ${targets[*]} for Windows" cmake --build "$build" -j"$jobs" --target "${targets[@]}"

stage=$tree/build/windows/$name
rm -rf "$stage" "$stage.zip"
# The build's own install rules lay out the folder: both programs, stripped, and LICENSE.txt.
step "installing the programs into ${stage#"$tree"/}" cmake --install "$build" --prefix "$stage" --strip
mkdir -p "$stage/licenses"
# One folder per library or runtime that is linked in, as windows-deps.sh collected them.
cp -r "$prefix/share/licenses/." "$stage/licenses/"
# The README names the tarballs the dependencies were built from, as the cache's stamp records them.
sources=$(sed -n 's/\.orig\.tar\.[a-z]* .*//p' "$prefix/lumivane-deps.stamp" | paste -s -d, - | sed 's/,/, /g')
sed -e "s/@VERSION@/$version/g" -e "s/@SOURCES@/$sources/" "$tree/data/windows/README.txt" | sed 's/$/\r/' \
  >"$stage/README.txt"
zip_stage() { (cd "$(dirname "$stage")" && zip -q -r -X "$name.zip" "$name"); }
step "writing ${stage#"$tree"/}.zip" zip_stage
say "wrote build/windows/$name.zip ($(du -k "$stage.zip" | cut -f1) KiB)"
