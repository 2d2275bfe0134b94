#!/usr/bin/env bash
# Makes the README's pictures again: docs/screenshot.png, a real screenshot of the program's window under a
# private Xvfb; docs/screenshot-wayland.png, the same under a private headless sway; and
# docs/button-states.png, the button's four states drawn by the snapshot tool. Run after a build
# (make build); needs Xvfb, xdotool, ImageMagick, sway, grim and jq (scripts/install-deps.sh).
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

# Under Wayland: a headless sway of its own (as the user nobody when run as root, since sway refuses root),
# with no input device, so no pointer is drawn into the picture.
runtime=$(mktemp -d)
printf '%s\n' 'xwayland disable' 'output HEADLESS-1 resolution 1024x768 position 0 0' 'default_border none' \
  'default_floating_border none' 'for_window [app_id="lumivane"] floating enable, move position 0 0' \
  >"$runtime/sway.config"
chmod 644 "$runtime/sway.config"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$runtime"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod 700 "$runtime"
env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_RENDERER=pixman \
  WLR_LIBINPUT_NO_DEVICES=1 "${as_user[@]}" sway -c "$runtime/sway.config" >/dev/null 2>&1 &
sway_pid=$!
trap 'kill "$sway_pid" 2>/dev/null || true; rm -rf "$runtime"; kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -S "$runtime/wayland-1" ] && break
  sleep 0.1
done
swaysock=("$runtime"/sway-ipc.*.sock)
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-1 "$build/lumivane" &
app_pid=$!
for _ in $(seq 100); do
  tree=$(SWAYSOCK=${swaysock[0]} swaymsg -t get_tree)
  placed=$(jq -r ".. | objects | select(.pid? == $app_pid and .rect.x == 0 and .rect.y == 0) | .id" <<<"$tree")
  [ -n "$placed" ] && break
  sleep 0.1
done
sleep 1
XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-1 grim -g '0,0 800x600' docs/screenshot-wayland.png
kill -TERM "$app_pid"
wait "$app_pid"
echo "wrote docs/screenshot-wayland.png"

# The button's states: the 300 by 300 square around the button of an 800 by 600 frame, side by side.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp" "$runtime"; kill "$sway_pid" "$xvfb_pid" 2>/dev/null || true' EXIT
i=0
for state in "" "--hover" "--press" "--hover --press"; do
  # shellcheck disable=SC2086
  "$build/tools/lumivane-snapshot" --output "$tmp/$i.png" $state
  convert "$tmp/$i.png" -crop 200x200+550+200 +repage "$tmp/crop$i.png"
  i=$((i + 1))
done
montage "$tmp"/crop{0,1,2,3}.png -tile 4x1 -geometry +4+0 -background '#1a1a26' docs/button-states.png
echo "wrote docs/button-states.png"
