#!/usr/bin/env bash
# The libraries a cross build links (pixman, Cairo, SDL3 and what they need), each built static from its
# source tarball into one prefix, which pkg-config alone searches: for the Windows build (MinGW-w64) and the
# browser build (Emscripten). Sourced after steps.sh; the caller sets
#   cross_dir     the folder of the sources and the builds (src/ and build/, made and removed by the caller)
#   cross_prefix  the prefix every library is installed into
#   cross_meson   meson's cross options (--cross-file FILE...)
#   cross_cmake   CMake with its toolchain (cmake -DCMAKE_TOOLCHAIN_FILE=FILE, or emcmake cmake)
#   cross_jobs    the build's parallel jobs
# shellcheck disable=SC2154 # cross_dir, cross_prefix, cross_meson, cross_cmake, cross_jobs: the caller's.

# cross_unpack NAME TARBALL BUILD_FILE [FILE|LINE|REPLACEMENT...]: TARBALL unpacked into cross_dir/src/NAME;
# sets cross_src to its shallowest folder with BUILD_FILE (tarballs differ in their folder levels). Each
# patch replaces a whole LINE of FILE, and stops the build when that line is no longer there.
cross_unpack() {
  local name=$1 tarball=$2 build_file=$3 found patch file line replacement
  shift 3
  mkdir -p "$cross_dir/src/$name"
  step "unpacking ${tarball##*/}" tar -xf "$tarball" -C "$cross_dir/src/$name"
  found=$(find "$cross_dir/src/$name" -maxdepth 3 -name "$build_file" -printf '%d %p\n')
  [ -n "$found" ] || step_fail "${tarball##*/} holds no $build_file"
  cross_src=$(dirname "$(awk 'NR == 1 || $1 < depth { depth = $1; path = $2 } END { print path }' <<<"$found")")
  for patch in "$@"; do
    IFS='|' read -r file line replacement <<<"$patch"
    grep -qxF "$line" "$cross_src/$file" || step_fail "$name's $file no longer has the line '$line'"
    sed -i "s|^$line\$|$replacement|" "$cross_src/$file"
    say "$name: $file: '$line' -> '$replacement'"
  done
}

# cross_build NAME meson|cmake OPTION...: configures, builds and installs the library unpacked last, as a
# static release build.
cross_build() {
  local name=$1 system=$2 build=$cross_dir/build/$1
  shift 2
  export PKG_CONFIG_LIBDIR=$cross_prefix/lib/pkgconfig PKG_CONFIG_PATH=
  mkdir -p "$cross_dir/build" "$cross_prefix/lib/pkgconfig"
  if [ "$system" = meson ]; then
    printf "[properties]\npkg_config_libdir = ['%s']\n" "$PKG_CONFIG_LIBDIR" >"$cross_dir/build/prefix.meson"
    step "$name: configuring (meson)" meson setup "$build" "$cross_src" "${cross_meson[@]}" \
      --cross-file "$cross_dir/build/prefix.meson" --prefix "$cross_prefix" --libdir lib --buildtype release \
      --default-library static --wrap-mode nodownload "$@"
    step "$name: building" ninja -C "$build" -j "$cross_jobs"
    step "$name: installing" meson install -C "$build" --no-rebuild
  else
    step "$name: configuring (cmake)" "${cross_cmake[@]}" -S "$cross_src" -B "$build" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$cross_prefix" -DCMAKE_INSTALL_LIBDIR=lib "$@"
    step "$name: building" cmake --build "$build" --parallel "$cross_jobs"
    step "$name: installing" cmake --install "$build"
  fi
}
