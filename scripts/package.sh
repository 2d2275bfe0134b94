#!/usr/bin/env bash
# Builds Lumivane's Debian package for a Debian release the way Debian's builders do: the source tree is
# made here from the commit checked out (`git archive` of HEAD, never the working tree's uncommitted edits):
# the commit's files but debian/ as the upstream tarball, the commit's debian/, and, where the release has
# no SDL3, Debian's own SDL3 source as its sdl3 component. The package is built from it with
# dpkg-buildpackage in a fresh root of that release that holds only build-essential and the package's
# Build-Depends (apt-get build-dep), never the install script. Where the sdl3 component is carried, the
# build profile pkg.lumivane.sdl3-component selects it. The release's own lintian then checks the .changes.
# With --host-arch ARCH the package is cross-built for ARCH, as Debian builds for another architecture: the
# root adds ARCH (dpkg --add-architecture), takes the Build-Depends of ARCH (apt-get build-dep -a ARCH) and
# Debian's cross toolchain for it (crossbuild-essential-ARCH), and dpkg-buildpackage -a ARCH builds with the
# build profiles cross and nocheck (the build machine cannot run what it builds); only for a release that
# packages SDL3 for ARCH.
# Usage: package.sh [RELEASE] [--host-arch ARCH] (default: this machine's release and architecture);
# results in build/package (build/package-ARCH for another architecture), or in LUMIVANE_PACKAGE_DIR. Needs
# root and mmdebstrap.
set -euo pipefail
deps_dir=${LUMIVANE_DEPS_DIR:-/var/cache/lumivane-deps}
arguments=("$@")
release=""
host_arch=""
while [ $# -gt 0 ]; do
  case $1 in
    --host-arch) host_arch=${2:?usage: package.sh [RELEASE] [--host-arch ARCH]}; shift 2 ;;
    *) release=$1; shift ;;
  esac
done
[ "$host_arch" != "$(dpkg --print-architecture)" ] || host_arch=""
# shellcheck source=/dev/null
[ -n "$release" ] || release=$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-}")
[ -n "$release" ] || { echo "package: this machine names no release; give one (package.sh RELEASE)" >&2; exit 2; }
steps_name="package [$release${host_arch:+, $host_arch}]"
# shellcheck source=scripts/lib/root-script.sh
source "$(dirname "$0")/lib/root-script.sh" "${arguments[@]}"
out=${LUMIVANE_PACKAGE_DIR:-$repo/build/package${host_arch:+-$host_arch}}
profile=pkg.lumivane.sdl3-component

commit=$(git -C "$repo" rev-parse HEAD)
version=$(git -C "$repo" show HEAD:CMakeLists.txt | sed -n 's/^project(Lumivane VERSION \([0-9.]*\).*/\1/p')
[ -n "$version" ] || { say "no version in the commit's CMakeLists.txt"; exit 1; }
say "the source from commit ${commit:0:12} (git archive of HEAD)"
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  say "warning: the working tree has uncommitted changes; the package leaves them out"
fi
src=$out/lumivane-$version
remove_own "$(dirname "$out")" "$out"
make_own "$out"
mkdir -p "$src"

step_begin "fresh $release build root (mmdebstrap, buildd)"
root_create "$release" buildd
root_run "${host_arch:+dpkg --add-architecture $host_arch && }apt-get update" >>"$step_log" 2>&1 || step_fail
# Where the release has no SDL3 of its own, the package carries Debian's SDL3 source.
policy=$(root_run "apt-cache policy libsdl3-dev${host_arch:+:$host_arch}")
candidate=$(sed -n 's/^ *Candidate: *//p' <<<"$policy")
profiles=""
if [ -z "$candidate" ] || [ "$candidate" = "(none)" ]; then
  profiles=$profile
fi
# A cross build takes the release's SDL3 for the other architecture: the sdl3 component builds natively only.
build_profiles=$profiles
cross_options=""
if [ -n "$host_arch" ]; then
  [ -z "$profiles" ] || step_fail "$release has no libsdl3-dev for $host_arch; a cross build needs it"
  build_profiles=cross,nocheck
  cross_options="-a $host_arch"
fi
step_end

step_begin "source tree${profiles:+ with the sdl3 component}"
{ git -C "$repo" archive --format=tar --prefix="lumivane-$version/" HEAD -- . ':(exclude)debian' |
  xz -c >"$out/lumivane_$version.orig.tar.xz"; } 2>>"$step_log" || step_fail "git archive of HEAD failed"
tar -C "$out" -xf "$out/lumivane_$version.orig.tar.xz"
{ git -C "$repo" archive --format=tar HEAD debian | tar -C "$src" -xf -; } 2>>"$step_log" ||
  step_fail "git archive of HEAD's debian/ failed"
if [ -n "$profiles" ]; then
  # The SDL3 source the install script fetched and verified, as the sdl3 component, built statically by
  # debian/rules.
  shopt -s nullglob
  sdl_orig=("$deps_dir"/libsdl3_*.orig.tar.*)
  sdl_copyright=("$deps_dir"/libsdl3-*/debian/copyright)
  shopt -u nullglob
  sdl_dsc=("$deps_dir"/libsdl3_*.dsc)
  if [ ${#sdl_orig[@]} -eq 0 ] || [ ${#sdl_copyright[@]} -eq 0 ] || [ ${#sdl_dsc[@]} -eq 0 ]; then
    step_fail "$release has no libsdl3-dev and $deps_dir holds no SDL3 source package; run scripts/install-deps.sh first"
  fi
  # The tarball is checked again, against the .dsc the install script checked against apt's index.
  sdl_sum=$(awk -v f="${sdl_orig[0]##*/}" '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 }
    on && $3 == f { print $1 }' "${sdl_dsc[0]}")
  sha256_is "${sdl_orig[0]}" "$sdl_sum" ||
    step_fail "${sdl_orig[0]} does not match its .dsc; run scripts/install-deps.sh again"
  component=$out/lumivane_$version.orig-sdl3.tar.${sdl_orig[0]##*.tar.}
  say "SDL3 component from ${sdl_orig[0]##*/}, built with the profile $profile"
  cp "${sdl_orig[0]}" "$component"
  mkdir -p "$src/sdl3"
  tar -C "$src/sdl3" --strip-components=1 -xf "$component"
  # SDL's own copyright paragraphs, their paths moved under sdl3/, but for its packaging's and the zlib
  # licence text debian/copyright already has.
  printf '\n' >>"$src/debian/copyright"
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       NR == 1 || /^Files: debian\// || /^License: Zlib\n/ { next }
       /^Files:/ {
         n = split($0, lines, "\n"); infiles = 1; text = ""
         for (i = 1; i <= n; i++) {
           line = lines[i]
           if (i > 1 && line ~ /^[A-Za-z-]+:/) infiles = 0
           if (infiles) {
             prefix = (i == 1) ? "Files:" : ""
             body = (i == 1) ? substr(line, 7) : line
             m = split(body, words, /[ \t]+/); rebuilt = prefix
             for (j = 1; j <= m; j++) if (words[j] != "") rebuilt = rebuilt " sdl3/" words[j]
             line = rebuilt
           }
           text = text (i > 1 ? "\n" : "") line
         }
         print text; next
       }
       { print }' "${sdl_copyright[0]}" >>"$src/debian/copyright"
else
  say "SDL3 from $release's libsdl3-dev $candidate; no SDL3 component"
fi
# The build runs as an unprivileged user, as on Debian's builders (Rules-Requires-Root: no).
step_run mkdir -p "$root_dir/build"
step_run cp -a "$out"/. "$root_dir/build/"
root_run "useradd --create-home builder && chown -R builder: /build" >>"$step_log" 2>&1 || step_fail
step_end

step_begin "apt-get build-dep $cross_options${build_profiles:+ -P $build_profiles}"
root_run "DEBIAN_FRONTEND=noninteractive apt-get build-dep -y --no-install-recommends $cross_options ${build_profiles:+-P $build_profiles} /build/lumivane-$version" \
  >>"$step_log" 2>&1 || step_fail
if [ -n "$host_arch" ]; then
  root_run "DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends crossbuild-essential-$host_arch" \
    >>"$step_log" 2>&1 || step_fail
fi
step_end

step_begin "dpkg-checkbuilddeps${build_profiles:+ -P $build_profiles}"
root_run "cd /build/lumivane-$version && runuser -u builder -- dpkg-checkbuilddeps $cross_options ${build_profiles:+-P $build_profiles}" \
  >>"$step_log" 2>&1 || step_fail
step_end

step_begin "dpkg-buildpackage $cross_options (source and binary)"
# --jobs-try=auto: as many parallel jobs as the root sees cores, passed to debian/rules in DEB_BUILD_OPTIONS.
# The whole log is kept beside the results.
if ! root_run "cd /build/lumivane-$version &&
     runuser -u builder -- env ${build_profiles:+DEB_BUILD_PROFILES=$build_profiles} ${host_arch:+DEB_BUILD_OPTIONS=nocheck} dpkg-buildpackage -us -uc --jobs-try=auto $cross_options" \
  >"$out/build.log" 2>&1; then
  cp "$out/build.log" "$step_log"
  step_fail
fi
step_end

shopt -s nullglob
built=("$root_dir"/build/lumivane_*)
shopt -u nullglob
[ ${#built[@]} -gt 0 ] || step_fail "dpkg-buildpackage left no lumivane_* files"
cp "${built[@]}" "$out/"
debs=("$out"/lumivane_*.deb)
changes=("$out"/lumivane_*_"${host_arch:-$(root_run "dpkg --print-architecture")}".changes)
say "built ${debs[0]##*/}: $(du -k "${debs[0]}" | cut -f1) KiB; installed size $(dpkg-deb -f "${debs[0]}" Installed-Size) KiB"
say "Depends: $(dpkg-deb -f "${debs[0]}" Depends)"
say "Recommends: $(dpkg-deb -f "${debs[0]}" Recommends)"

step_begin "lintian over ${changes[0]##*/}"
# Installed after the build, so that it never stands in for a missing Build-Depends.
root_run "DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends lintian" >>"$step_log" 2>&1 ||
  step_fail
lintian_status=0
root_run "cd /build && runuser -u builder -- lintian --info --display-info ${changes[0]##*/}" || lintian_status=$?
[ "$lintian_status" -eq 0 ] || step_fail "lintian reported errors"
step_end

step_begin "tear-down"
root_teardown
step_end
say "lintian: no errors; the package took $(($(date +%s) - started)) s in all"
