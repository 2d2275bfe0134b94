#!/usr/bin/env bash
# The presenter example built as a user would build it, outside this tree: a copy of examples/presenter in a
# folder of its own, configured against this source tree with the two lines its CMakeLists.txt shows, and
# built. The program must link the presenter and nothing else of Lumivane.
# Usage: ExampleBuildsAloneTest.sh SOURCE_TREE SDL3_DIR CXX_COMPILER
set -euo pipefail
repo=$1
sdl3=$2
cxx=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/lumivane-example.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$repo/examples/presenter" "$work/presenter"
log=$work/log
step() {
  "$@" >>"$log" 2>&1 || {
    echo "FAIL: $*"
    cat "$log"
    exit 1
  }
}
step cmake -S "$work/presenter" -B "$work/build" -DLUMIVANE_DIR="$repo" -DSDL3_DIR="$sdl3" -DCMAKE_CXX_COMPILER="$cxx"
step cmake --build "$work/build" --parallel 2
[ -x "$work/build/presenter-example" ] || {
  echo "FAIL: no presenter-example after the build"
  exit 1
}
link=$work/build/CMakeFiles/presenter-example.dir/link.txt
grep -q "liblumivane_renderer.a" "$link" || {
  echo "FAIL: the example does not link the presenter: $(cat "$link")"
  exit 1
}
if grep -qE "lumivane_(core|drawing)" "$link"; then
  echo "FAIL: the example links more of Lumivane than the presenter: $(cat "$link")"
  exit 1
fi
echo "built alone: $(cat "$link")"
