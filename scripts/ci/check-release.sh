#!/usr/bin/env bash
# Tries the README's two commands as a new user of another Debian release would: a fresh root file system
# of that release, the current commit cloned into it, `make test`, then `make run` from a second fresh clone
# under an Xvfb inside the root until the window shows, ended with Escape. With --package, the commit's
# package is built as Debian's builders would (its scripts/package.sh RELEASE: a second fresh root holding
# only build-essential and the Build-Depends; lintian must find no error) and its Depends line is printed;
# with --bench, `make bench` and the instruction count of scripts/count-instructions.sh, with their results
# printed.
# Usage: check-release.sh RELEASE [--package] [--bench] (e.g. trixie). Prints one line per stage with its
# time; on a failure, the stage's last lines.
set -euo pipefail
release=${1:?usage: check-release.sh RELEASE [--package] [--bench]}
shift
bench=no
package=no
for option in "$@"; do
  case $option in
    --bench) bench=yes ;;
    --package) package=yes ;;
    *) echo "check-release: unknown option $option" >&2; exit 2 ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
steps_name="check-release [$release]"
# shellcheck source=scripts/lib/release-root.sh
source "$here/../lib/release-root.sh"
root_isolate "$release" "$@"

commit=$(git -C "$repo" rev-parse HEAD)
started=$(date +%s)

step_begin "fresh $release root (mmdebstrap, variant apt)"
root_create "$release" apt ca-certificates,make
step_end

step_begin "clone of ${commit:0:12}"
step_run git clone -q --no-local "$repo" "$root_dir/root/lumivane"
step_run git -C "$root_dir/root/lumivane" checkout -q "$commit"
step_run git clone -q --no-local "$repo" "$root_dir/root/lumivane-run"
step_run git -C "$root_dir/root/lumivane-run" checkout -q "$commit"
step_end

step_begin "make test (installs what is missing)"
root_run "cd /root/lumivane && make test" >>"$step_log" 2>&1 || step_fail
sdl_line=$(grep -E '^install-deps: SDL3 ' "$step_log" || true)
say "${sdl_line:-install-deps: SDL3 was already there}"
# Where the release packages SDL3, nothing may be built from source.
if root_run "apt-cache show libsdl3-dev >/dev/null 2>&1" && [[ "$sdl_line" != *"from the release's package"* ]]; then
  step_fail "$release packages SDL3, but the install script did not take it from the release"
fi
step_end

step_begin "make run on a fresh clone, until the window shows"
# A private Xvfb inside the root; the program finds it through DISPLAY alone, as on a desktop. The root
# shares this machine's network namespace, and so its abstract X sockets: Xvfb picks a display no other X
# server holds and writes its number once it accepts clients.
root_run "mkdir -p /tmp/runtime && chmod 700 /tmp/runtime &&
  (Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>/tmp/xvfb.display >/tmp/xvfb.log 2>&1 &)"
display=""
for _ in $(seq 200); do
  display=$(grep -x '[0-9][0-9]*' "$root_dir/tmp/xvfb.display" 2>/dev/null || true)
  [ -n "$display" ] && break
  sleep 0.1
done
if [ -z "$display" ]; then
  cat "$root_dir/tmp/xvfb.log" >>"$step_log" 2>/dev/null || true
  step_fail "Xvfb did not start"
fi
display=:$display
root_run "cd /root/lumivane-run && (DISPLAY=$display XDG_RUNTIME_DIR=/tmp/runtime make run >/tmp/run.log 2>&1; echo \$? >/tmp/run.status) &"
windows=""
window=""
if windows=$(root_run "DISPLAY=$display timeout 120 xdotool search --sync --onlyvisible --name '^Lumivane\$'" 2>>"$step_log"); then
  window=${windows%%$'\n'*}
fi
if [ -z "$window" ]; then
  root_run "cat /tmp/run.log" >>"$step_log" 2>&1 || true
  step_fail "no window titled Lumivane appeared"
fi
step_end
built_tests=$(root_run "ls /root/lumivane-run/build/release/tests/*_test 2>/dev/null" || true)
[ -z "$built_tests" ] || step_fail "make run built the tests too: $built_tests"
say "make run built the program alone"

step_begin "Escape ends it with status 0"
root_run "DISPLAY=$display xdotool mousemove --window $window 400 300 key Escape" >>"$step_log" 2>&1 || step_fail
status=""
for _ in $(seq 100); do
  status=$(root_run "cat /tmp/run.status 2>/dev/null" || true)
  [ -n "$status" ] && break
  sleep 0.1
done
root_run "cat /tmp/run.log" >>"$step_log" 2>&1 || true
[ "$status" = 0 ] || step_fail "make run ended with status '${status:-none within 10 s}'"
step_end

if [ "$package" = yes ]; then
  step_begin "the package, built in a fresh $release root of its Build-Depends"
  package_dir=$(mktemp -d)
  # The clone's own script, so that the package is the commit's, not this tree's.
  LUMIVANE_PACKAGE_DIR=$package_dir "$root_dir/root/lumivane/scripts/package.sh" "$release" >>"$step_log" 2>&1 ||
    step_fail
  rm -rf "$package_dir"
  grep -E '^package \[[a-z]+\]: (fresh|SDL3|built|Depends|apt-get build-dep|dpkg-checkbuilddeps|dpkg-buildpackage|lintian)' \
    "$step_log" | while IFS= read -r line; do say "$line"; done
  step_end
fi

if [ "$bench" = yes ]; then
  step_begin "make bench"
  root_run "cd /root/lumivane && make bench" >>"$step_log" 2>&1 || step_fail
  sed -n '/^Summary:/,$p' "$step_log"
  step_end
  step_begin "instructions per frame (callgrind)"
  root_run "cd /root/lumivane && scripts/count-instructions.sh" >>"$step_log" 2>&1 || step_fail
  grep -E 'instructions per frame' "$step_log"
  step_end
fi

step_begin "tear-down"
root_teardown
step_end
say "passed in $(($(date +%s) - started)) s"
