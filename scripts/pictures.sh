#!/usr/bin/env bash
# Makes the README's pictures again: docs/screenshot.png, a real screenshot of the program's window under a
# private Xvfb; docs/screenshot-wayland.png, the same under a private headless sway, and
# docs/screenshot-wayland-scale2.png on a sway output at scale 2 (all taken by tools/window-picture.cpp); and docs/button-states.png, the button's four states drawn by the snapshot
# tool. Run after a build (make build); needs what the end-to-end tests need (scripts/install-deps.sh test).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/release}
mkdir -p docs

# Screenshots of the real window, in the private X server and headless sway the end-to-end tests use.
for system in x11 wayland wayland-scale2; do
  case $system in
    x11) picture=docs/screenshot.png ;;
    *) picture=docs/screenshot-$system.png ;;
  esac
  "$build/tools/lumivane-window-picture" "$system" "$picture"
  echo "wrote $picture"
done

# The button's states: the 200 by 200 square around the button of an 800 by 600 frame, side by side.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
i=0
for state in "" "--hover" "--press" "--hover --press"; do
  # shellcheck disable=SC2086
  "$build/tools/lumivane-snapshot" --output "$tmp/$i.png" $state
  convert "$tmp/$i.png" -crop 200x200+550+200 +repage "$tmp/crop$i.png"
  i=$((i + 1))
done
montage "$tmp"/crop{0,1,2,3}.png -tile 4x1 -geometry +4+0 -background '#1a1a26' docs/button-states.png
echo "wrote docs/button-states.png"
