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
root_label="check-release [$release]"
# shellcheck source=scripts/lib/release-root.sh
source "$here/../lib/release-root.sh"

commit=$(git -C "$repo" rev-parse HEAD)
started=$(date +%s)

root_stage "fresh $release root (mmdebstrap, variant apt)"
root_create "$release" apt ca-certificates,make
root_stage_done

root_stage "clone of ${commit:0:12}"
root_host git clone -q --no-local "$repo" "$root_dir/root/lumivane"
root_host git -C "$root_dir/root/lumivane" checkout -q "$commit"
root_host git clone -q --no-local "$repo" "$root_dir/root/lumivane-run"
root_host git -C "$root_dir/root/lumivane-run" checkout -q "$commit"
root_stage_done

root_stage "make test (installs what is missing)"
root_run "cd /root/lumivane && make test" >>"$root_log" 2>&1 || root_fail
sdl_line=$(grep -E '^install-deps: SDL3 ' "$root_log" || true)
root_say "${sdl_line:-install-deps: SDL3 was already there}"
# Where the release packages SDL3, nothing may be built from source.
if root_run "apt-cache show libsdl3-dev >/dev/null 2>&1" && [[ "$sdl_line" != *"from the release's package"* ]]; then
  root_fail "$release packages SDL3, but the install script did not take it from the release"
fi
root_stage_done

root_stage "make run on a fresh clone, until the window shows"
# A private Xvfb inside the root; the program finds it through DISPLAY alone, as on a desktop.
root_run "mkdir -p /tmp/runtime && chmod 700 /tmp/runtime && (Xvfb :71 -screen 0 1024x768x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &)"
root_run "for i in \$(seq 100); do [ -S /tmp/.X11-unix/X71 ] && exit 0; sleep 0.1; done; exit 1" || root_fail "Xvfb did not start"
root_run "cd /root/lumivane-run && (DISPLAY=:71 XDG_RUNTIME_DIR=/tmp/runtime make run >/tmp/run.log 2>&1; echo \$? >/tmp/run.status) &"
windows=""
window=""
if windows=$(root_run "DISPLAY=:71 timeout 120 xdotool search --sync --onlyvisible --name '^Lumivane\$'" 2>>"$root_log"); then
  window=${windows%%$'\n'*}
fi
if [ -z "$window" ]; then
  root_run "cat /tmp/run.log" >>"$root_log" 2>&1 || true
  root_fail "no window titled Lumivane appeared"
fi
root_stage_done
built_tests=$(root_run "ls /root/lumivane-run/build/release/tests/*_test 2>/dev/null" || true)
[ -z "$built_tests" ] || root_fail "make run built the tests too: $built_tests"
root_say "make run built the program alone"

root_stage "Escape ends it with status 0"
root_run "DISPLAY=:71 xdotool mousemove --window $window 400 300 key Escape" >>"$root_log" 2>&1 || root_fail
status=""
for _ in $(seq 100); do
  status=$(root_run "cat /tmp/run.status 2>/dev/null" || true)
  [ -n "$status" ] && break
  sleep 0.1
done
root_run "cat /tmp/run.log" >>"$root_log" 2>&1 || true
[ "$status" = 0 ] || root_fail "make run ended with status '${status:-none within 10 s}'"
root_stage_done

if [ "$package" = yes ]; then
  root_stage "the package, built in a fresh $release root of its Build-Depends"
  package_dir=$(mktemp -d)
  # The clone's own script, so that the package is the commit's, not this tree's.
  LUMIVANE_PACKAGE_DIR=$package_dir "$root_dir/root/lumivane/scripts/package.sh" "$release" >>"$root_log" 2>&1 ||
    root_fail
  rm -rf "$package_dir"
  grep -E '^package \[[a-z]+\]: (fresh|SDL3|built|Depends|apt-get build-dep|dpkg-checkbuilddeps|dpkg-buildpackage|lintian)' \
    "$root_log" | while IFS= read -r line; do root_say "$line"; done
  root_stage_done
fi

if [ "$bench" = yes ]; then
  root_stage "make bench"
  root_run "cd /root/lumivane && make bench" >>"$root_log" 2>&1 || root_fail
  sed -n '/^Summary:/,$p' "$root_log"
  root_stage_done
  root_stage "instructions per frame (callgrind)"
  root_run "cd /root/lumivane && scripts/count-instructions.sh" >>"$root_log" 2>&1 || root_fail
  grep -E 'instructions per frame' "$root_log"
  root_stage_done
fi

root_stage "tear-down"
root_teardown
root_stage_done
root_say "passed in $(($(date +%s) - started)) s"
