#!/usr/bin/env bash
# End-to-end on the Windows zip: unpacked into a fresh folder, run under Wine with a prefix and TMPDIR of its
# own in an Xvfb, alone (none) or under openbox. lumivane-snapshot.exe's frame at time 0 is the Linux
# reference frame away from the text; the window is 800x600; the scene away from the text, and the button
# resting, hovered and pressed, are the very pixels lumivane-snapshot.exe draws; a click gives the button
# another colour; and each way of ending it (Escape and Alt+F4, and with openbox the window manager's close)
# leaves status 0. Usage: WineRunTest.sh ZIP REFERENCE_PNG none|openbox
set -euo pipefail
zip=$1
reference=$2
wm=$3
work=$(mktemp -d)
failures=0
fail() { echo "FAIL ($wm) $*"; failures=$((failures + 1)); }
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/tmp" "$work/home"
# Wine puts its server's socket under TMPDIR; a home and prefix of its own keep runs side by side apart.
export HOME=$work/home TMPDIR=$work/tmp WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unzip -q "$zip" -d "$work/unpacked"
dir=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY
# The prefix is made with the display there: the desktop process wineboot leaves running draws through it.
wineboot -i >"$work/wineboot.log" 2>&1 || { tail -n 20 "$work/wineboot.log"; exit 1; }
if [ "$wm" = openbox ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
  wmctrl -m >/dev/null 2>&1 || { echo "openbox did not start"; cat "$work/openbox.log"; exit 1; }
fi

# The snapshot tool's frames, drawn by the same Cairo and fonts as the program's window.
snapshot() { wine "$dir/lumivane-snapshot.exe" --output "$work/$1.png" "${@:2}" >/dev/null 2>&1; }
snapshot rest || fail "lumivane-snapshot.exe failed"
snapshot hover --hover
snapshot press --hover --press

# How many pixels of the region GEOMETRY differ between two images (ImageMagick's absolute error count).
differing() {
  local out
  out=$(compare -metric AE "$1[$3]" "$2[$3]" null: 2>&1 || true)
  printf '%s' "${out%% *}"
}
# Regions no animation and no text reaches: background above the discs, the gradient rectangle, the upper
# card; and the button's face (the square inside its body, low enough for the pressed face too).
scene_regions=(200x140+290+60 180x130+60+60 180x80+560+60)
face=80x80+610+262

# At time 0 the discs, wave lines and curve are where the reference has them too; only text differs.
for region in "${scene_regions[@]}" 300x220+250+230 200x160+50+290; do
  n=$(differing "$work/rest.png" "$reference" "$region")
  [ "$n" = 0 ] || fail "lumivane-snapshot.exe's frame in $region: $n pixels differ from the reference"
done

window=""
start() {
  wine "$dir/lumivane.exe" >"$work/run.log" 2>&1 &
  run_pid=$!
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^Lumivane$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { fail "no window titled Lumivane within 30 s"; cat "$work/run.log"; return 1; }
  # A few frames after mapping, so that what is shown is a drawn frame.
  sleep 1
}
shot() { import -window "$window" "$work/$1.png"; }
# Ends the run with the given action and expects status 0 within 10 s.
finish() {
  local how=$1
  shift
  "$@"
  local status=""
  for _ in $(seq 100); do
    if ! kill -0 "$run_pid" 2>/dev/null; then
      wait "$run_pid" && status=0 || status=$?
      break
    fi
    sleep 0.1
  done
  if [ -z "$status" ]; then
    fail "$how: still running after 10 s"
    kill "$run_pid" 2>/dev/null || true
  elif [ "$status" -ne 0 ]; then
    fail "$how: status $status; its output:"
    cat "$work/run.log"
  fi
}
key() { xdotool windowfocus --sync "$window" key "$1"; }

# The whole interaction once; then every way of ending it.
if start; then
  geometry=$(xdotool getwindowgeometry "$window")
  [[ "$geometry" == *"Geometry: 800x600"* ]] || fail "window geometry: $geometry"
  shot resting
  for region in "${scene_regions[@]}"; do
    n=$(differing "$work/resting.png" "$work/rest.png" "$region")
    [ "$n" = 0 ] || fail "the scene in $region: $n pixels differ from the snapshot"
  done
  n=$(differing "$work/resting.png" "$work/rest.png" "$face")
  [ "$n" = 0 ] || fail "resting button: $n pixels differ from the snapshot"
  xdotool mousemove --window "$window" 650 300
  sleep 0.5
  shot hovered
  n=$(differing "$work/hovered.png" "$work/hover.png" "$face")
  [ "$n" = 0 ] || fail "hovered button: $n pixels differ from the snapshot with --hover"
  xdotool mousedown 1
  sleep 0.5
  shot pressed
  n=$(differing "$work/pressed.png" "$work/press.png" "$face")
  [ "$n" = 0 ] || fail "pressed button: $n pixels differ from the snapshot with --hover --press"
  xdotool mouseup 1
  sleep 0.5
  shot clicked
  # Another random colour: nearly the whole face changes (a new colour equal to the old one in every pixel
  # of the face is as good as impossible).
  n=$(differing "$work/clicked.png" "$work/hover.png" "$face")
  [ "$n" -gt 3200 ] || fail "a click left the button's colour: only $n of 6400 face pixels changed"
  finish Escape key Escape
fi
if start; then finish Alt+F4 key alt+F4; fi
if [ "$wm" = openbox ] && start; then
  finish "the window manager's close" wmctrl -c Lumivane
fi

[ "$failures" -eq 0 ] || exit 1
echo "lumivane.exe under Wine ($wm): window, scene, button and every exit as expected"
