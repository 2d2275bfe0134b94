#!/usr/bin/env bash
# Tries the README's two commands as a new user of another Debian release would: a fresh root file system
# of that release and the current commit cloned into it. First `make run` alone, under an Xvfb inside the
# root, until the window shows, ended with Escape: it must install none of the test bench's packages and
# build the program alone. Then, with apt-get and dpkg-query taken away, `make run` again from a clean build:
# the check of a machine without apt must let it through. Then `make test` from a second clone. With
# --run-only, the two runs and not `make test`. With --package, the commit's package is built as Debian's
# builders would (its scripts/package.sh RELEASE: a second fresh root holding only build-essential and the
# Build-Depends; lintian must find no error) and its Depends line is printed; with --bench, `make bench` and
# the instruction count of scripts/count-instructions.sh, with their results printed.
# Usage: check-release.sh RELEASE [--run-only] [--package] [--bench] (e.g. trixie). Prints one line per
# stage with its time; on a failure, the stage's last lines.
set -euo pipefail
release=${1:?usage: check-release.sh RELEASE [--run-only] [--package] [--bench]}
shift
bench=no
package=no
run_only=no
for option in "$@"; do
  case $option in
    --bench) bench=yes ;;
    --package) package=yes ;;
    --run-only) run_only=yes ;;
    *) echo "check-release: unknown option $option" >&2; exit 2 ;;
  esac
done
steps_name="check-release [$release]"
# shellcheck source=scripts/lib/root-script.sh
source "$(dirname "$0")/../lib/root-script.sh" "$release" "$@"

commit=$(git -C "$repo" rev-parse HEAD)
# The test bench's packages, none of which `make run` may install (the check's own X server and xdotool
# aside).
bench_packages="libgtest-dev libgmock-dev libbenchmark-dev valgrind shellcheck clang-format-19 imagemagick x11-utils
  openbox wmctrl sway wayvnc grim jq desktop-file-utils appstream man-db"

step_begin "fresh $release root (mmdebstrap, variant apt)"
root_create "$release" apt ca-certificates,make
step_end

step_begin "clone of ${commit:0:12}"
for clone in lumivane-run lumivane; do
  step_run git clone -q --no-local "$repo" "$root_dir/root/$clone"
  step_run git -C "$root_dir/root/$clone" checkout -q "$commit"
done
step_end

step_begin "the check's own X server and xdotool"
root_run "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends xvfb xdotool" \
  >>"$step_log" 2>&1 || step_fail
# A private Xvfb inside the root; the program finds it through DISPLAY and XAUTHORITY, as on a desktop. The root
# shares this machine's network namespace, and so its abstract X sockets: Xvfb picks a display no other X
# server holds and writes its number once it accepts clients.
# It takes only clients with its cookie (XAUTHORITY, in the root's /tmp, which no other user can read).
"$here/../lib/x-cookie.sh" "$root_dir/tmp/Xauthority"
root_run "mkdir -p /tmp/runtime && chmod 700 /tmp/runtime &&
  (Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -auth /tmp/Xauthority 3>/tmp/xvfb.display >/tmp/xvfb.log 2>&1 &)"
display=""
for _ in $(seq "$(patient_tries 200)"); do
  display=$(grep -x '[0-9][0-9]*' "$root_dir/tmp/xvfb.display" 2>/dev/null || true)
  [ -n "$display" ] && break
  sleep 0.1
done
if [ -z "$display" ]; then
  cat "$root_dir/tmp/xvfb.log" >>"$step_log" 2>/dev/null || true
  step_fail "Xvfb did not start"
fi
display=:$display
step_end

# run_until_window: `make run` in the clone lumivane-run, in the background, until a window titled
# Lumivane shows (in $window); it fails the stage when make run ends first. A first run installs and
# builds before the window can show: up to 30 minutes (stretched by LUMIVANE_TIMEOUT_SCALE, as every wait
# here).
run_until_window() {
  root_run "rm -f /tmp/run.log /tmp/run.status"
  root_run "cd /root/lumivane-run && (XAUTHORITY=/tmp/Xauthority DISPLAY=$display XDG_RUNTIME_DIR=/tmp/runtime make run >/tmp/run.log 2>&1; echo \$? >/tmp/run.status) &"
  window=""
  local waited limit
  limit=$(patient_tries 1800)
  for ((waited = 0; waited < limit; waited++)); do
    window=$(root_run "XAUTHORITY=/tmp/Xauthority DISPLAY=$display xdotool search --onlyvisible --name '^Lumivane\$' 2>/dev/null | head -n 1" || true)
    [ -n "$window" ] && break
    [ -z "$(root_run "cat /tmp/run.status 2>/dev/null" || true)" ] || break
    sleep 1
  done
  root_run "cat /tmp/run.log" >>"$step_log" 2>&1 || true
  [ -n "$window" ] || step_fail "no window titled Lumivane appeared"
}

# escape_ends_it: Escape in the window must end make run with status 0.
escape_ends_it() {
  root_run "XAUTHORITY=/tmp/Xauthority DISPLAY=$display xdotool mousemove --window $window 400 300 key Escape" >>"$step_log" 2>&1 || step_fail
  local status=""
  for _ in $(seq "$(patient_tries 100)"); do
    status=$(root_run "cat /tmp/run.status 2>/dev/null" || true)
    [ -n "$status" ] && break
    sleep 0.1
  done
  [ "$status" = 0 ] || step_fail "make run ended with status '${status:-none within $(patient_tries 10) s}'"
}

packages_before=$(root_run "dpkg-query -W -f='\${Package}\n'" | wc -l)
step_begin "make run on the fresh root (installs what the program needs), until the window shows"
run_until_window
step_end
sdl_line=$(root_run "grep -E '^install-deps: SDL3 ' /tmp/run.log" || true)
say "${sdl_line:-install-deps: SDL3 was already there}"
# Where the release packages SDL3, nothing may be built from source.
if root_run "apt-cache show libsdl3-dev >/dev/null 2>&1" && [[ "$sdl_line" != *"from the release's package"* ]]; then
  step_fail "$release packages SDL3, but the install script did not take it from the release"
fi
step_begin "Escape ends it with status 0"
escape_ends_it
step_end
installed_bench=$(root_run "dpkg-query -W -f='\${Package} \${db:Status-Status}\n' $(tr -s ' \n' ' ' <<<"$bench_packages") 2>/dev/null |
  sed -n 's/ installed\$//p'" || true)
[ -z "$installed_bench" ] || step_fail "make run installed the test bench's $(tr '\n' ' ' <<<"$installed_bench")"
built_tests=$(root_run "find /root/lumivane-run/build -name '*_test' -type f" || true)
[ -z "$built_tests" ] || step_fail "make run built the tests too: $built_tests"
packages_after=$(root_run "dpkg-query -W -f='\${Package}\n'" | wc -l)
say "make run installed $((packages_after - packages_before)) Debian packages, none of the test bench's, and built the program alone"

step_begin "make run from a clean build, without apt-get and dpkg-query"
root_run "rm -rf /root/lumivane-run/build && mkdir -p /root/apt-away && mv /usr/bin/apt-get /usr/bin/dpkg-query /root/apt-away/" \
  >>"$step_log" 2>&1 || step_fail
root_run "! command -v apt-get && ! command -v dpkg-query" >>"$step_log" 2>&1 || step_fail "apt-get or dpkg-query is still there"
run_until_window
escape_ends_it
# With everything there, the check of a machine without apt says nothing.
said=$(root_run "grep '^install-deps:' /tmp/run.log" || true)
[ -z "$said" ] || step_fail "the check without apt stopped or spoke: $said"
root_run "mv /root/apt-away/* /usr/bin/" >>"$step_log" 2>&1 || step_fail
step_end

if [ "$run_only" = no ]; then
  step_begin "make test on a second clone (installs the test bench)"
  # In CI the root's suite holds to the same list of expected skips, the clone's own, and its waits to the
  # same time-out factor.
  root_run "cd /root/lumivane && ${LUMIVANE_EXPECTED_SKIPS:+LUMIVANE_EXPECTED_SKIPS=/root/lumivane/.ci/expected-skips} \
    ${LUMIVANE_TIMEOUT_SCALE:+LUMIVANE_TIMEOUT_SCALE=$LUMIVANE_TIMEOUT_SCALE} make test" \
    >>"$step_log" 2>&1 || step_fail
  grep -E '^run-ctest: skipped' "$step_log" | while IFS= read -r line; do say "$line"; done
  step_end
fi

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
