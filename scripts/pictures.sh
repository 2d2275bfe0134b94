#!/usr/bin/env bash
# Makes the README's pictures again: docs/screenshot.png, a real screenshot of the program's window under a
# private Xvfb, and docs/button-states.png, the button's four states drawn by the snapshot tool.
# Run after a build (make build); needs Xvfb, xdotool and ImageMagick (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/release}
mkdir -p docs

# Screenshot: the program in its own X server, a moment after the window appears.
exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xvfb_pid <&3
read -r display <&3
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
export DISPLAY=":$display"
SDL_VIDEO_DRIVER=x11 "$build/lumivane" &
app_pid=$!
windows=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Lumivane$')
window=${windows%%$'\n'*}
sleep 1
import -window "$window" docs/screenshot.png
kill -TERM "$app_pid"
wait "$app_pid"
echo "wrote docs/screenshot.png"

# The button's states: the 300 by 300 square around the button of an 800 by 600 frame, side by side.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"; kill "$xvfb_pid" 2>/dev/null || true' EXIT
i=0
for state in "" "--hover" "--press" "--hover --press"; do
  # shellcheck disable=SC2086
  "$build/tools/lumivane-snapshot" --output "$tmp/$i.png" $state
  convert "$tmp/$i.png" -crop 200x200+550+200 +repage "$tmp/crop$i.png"
  i=$((i + 1))
done
montage "$tmp"/crop{0,1,2,3}.png -tile 4x1 -geometry +4+0 -background '#1a1a26' docs/button-states.png
echo "wrote docs/button-states.png"
