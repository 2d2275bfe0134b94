#!/usr/bin/env bash
# Installs the Debian package on a clean machine and uses it there: a fresh minimal Debian 12 root file
# system, `apt-get install ./lumivane_*.deb`, then the end-to-end tests run against the installed
# /usr/bin/lumivane inside the root (under Xvfb, with and without a window manager, and under headless
# sway: the window, its pixels, the button, resizes, Escape and the close request), then
# `apt-get remove --purge`, after which none of the package's files may be left. Builds the package first
# (scripts/package.sh) when build/package holds none. Usage: check-package.sh [RELEASE] (default bookworm).
set -euo pipefail
release=${1:-bookworm}
steps_name="check-package [$release]"
# shellcheck source=scripts/lib/root-script.sh
source "$(dirname "$0")/../lib/root-script.sh" "$@"

shopt -s nullglob
debs=("$repo"/build/package/lumivane_*.deb)
if [ ${#debs[@]} -eq 0 ]; then
  step_begin "make package"
  (cd "$repo" && make package) >>"$step_log" 2>&1 || step_fail
  step_end
  debs=("$repo"/build/package/lumivane_*.deb)
fi
deb=${debs[0]}

step_begin "the end-to-end tests, built on this machine"
(cd "$repo" && scripts/install-deps.sh test && { [ -f build/release/CMakeCache.txt ] || cmake --preset release; } &&
  cmake --build --preset release --target end_to_end_test) >>"$step_log" 2>&1 || step_fail
step_end

step_begin "fresh $release root (mmdebstrap, variant minbase)"
root_create "$release" minbase
# The test's X servers and compositors keep their sockets, cookies and runtime folders in folders of
# their own, made under TMPDIR: one folder for them all, and that alone, is bound into the root at the same
# path, so the program inside reaches them and nothing else of this machine's /tmp (a bind in the run's own
# mount namespace: see root_isolate).
sessions=$(mktemp -d /tmp/lumivane-sessions.XXXXXX)
# Others may pass through to a session's own folder (sway runs as nobody in its), not list it.
chmod 711 "$sessions"
printf '%s\n' "$sessions" >>"$root_list"
step_run mkdir -p "$root_dir$sessions"
step_run mount --bind "$sessions" "$root_dir$sessions"
step_end

step_begin "apt-get install ./${deb##*/}"
step_run cp "$deb" "$root_dir/root/"
root_run "apt-get update && apt-get install -y /root/${deb##*/}" >>"$step_log" 2>&1 || step_fail
missing=$(root_run "ldd /usr/bin/lumivane" | grep 'not found' || true)
[ -z "$missing" ] || step_fail "libraries the program links are not installed: $missing"
root_run "dpkg-query -L lumivane" >"$root_dir/root/lumivane.files"
step_end

step_begin "end-to-end tests against the installed program"
# The rows of every desktop and renderer; a filter that picked fewer would pass on what it left out.
installed_rows='Desktops/*:Renderers/*'
gtest_rows "$repo/build/release/tests/end_to_end_test" "$installed_rows" 35 >>"$step_log" 2>&1 || step_fail
TMPDIR=$sessions LUMIVANE_PROGRAM_COMMAND="/usr/sbin/chroot $root_dir /usr/bin/lumivane" \
  "$repo/build/release/tests/end_to_end_test" --gtest_filter="$installed_rows" >>"$step_log" 2>&1 ||
  step_fail
say "$(grep -E '^\[  PASSED  \]' "$step_log")"
# GoogleTest counts a skipped row as passed: each must be one the list of expected skips holds (in CI).
while read -r row; do
  skip_is_expected "$row" || step_fail "a row skipped that the list of expected skips does not hold"
done < <(sed -n 's/^\[  SKIPPED \] \([^ ]*\) ([0-9]* ms)$/\1/p' "$step_log")
step_end

step_begin "apt-get remove --purge lumivane"
root_run "apt-get remove --purge -y lumivane" >>"$step_log" 2>&1 || step_fail
left=()
while IFS= read -r f; do
  [ -n "$f" ] && [ -e "$root_dir$f" ] && [ ! -d "$root_dir$f" ] && left+=("$f")
done <"$root_dir/root/lumivane.files"
[ ${#left[@]} -eq 0 ] || step_fail "files left after the purge: ${left[*]}"
status=$(root_run "dpkg-query -W -f='\${db:Status-Status}' lumivane 2>/dev/null" || true)
[ "$status" = "not-installed" ] || [ -z "$status" ] || step_fail "dpkg still lists lumivane as '$status'"
step_end

step_begin "tear-down"
root_teardown
step_end
say "passed in $(($(date +%s) - started)) s"
