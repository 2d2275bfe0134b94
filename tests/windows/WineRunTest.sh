#!/usr/bin/env bash
# End-to-end on the Windows zip: unpacked into a fresh folder, run under Wine with a prefix and TMPDIR of its
# own in an Xvfb. One desktop per row:
#   none      Xvfb alone. lumivane-snapshot.exe's frame at time 0 is the Linux reference frame away from the
#             text, and it writes to a file named in non-ASCII letters; the window is 800x600; the scene away
#             from the text, and the button resting, hovered and pressed, are the very pixels the snapshot
#             tool draws; a click gives the button another colour; Escape and Alt+F4 end it with status 0; a
#             second instance opens off the first one's place; a failed start with a console of its own
#             (as from Explorer) leaves no console window, shows in a message box titled Lumivane what to
#             try above its lines, and exits with status 1 once the box is closed.
#   openbox   under openbox: the same window, scene and button, and the window manager's close ends it with 0.
#   dpi       Windows scaling at 200 % and 150 % (LogPixels 192 and 144): the window is 1600x1200 and
#             1200x900 and the scene is drawn at that scale, as the snapshot tool draws it with --scale.
#   laptop    a 1366x768 screen at 125 % with Wine drawing the window's frame: 800x600 at 125 % and the
#             frame do not fit, so the window is shrunk to lie inside the screen, the scene still at 125 %.
#   ownframe  Wine drawing the window's frame, as Windows does: a drag of the frame's corner with the mouse
#             held down runs Windows' modal size loop, and the frame drawn follows the drag meanwhile.
#   accessible  Active Accessibility, asked by CLIENT (tests/windows/AccessibleClient.cpp) as a screen reader
#             would: the client area has one push button, named, focusable, where it is drawn on the screen;
#             its default action recolours it; a Tab focuses it, with a focus event; at 150 % its place is
#             in physical pixels.
# Usage: WineRunTest.sh ZIP REFERENCE_PNG none|openbox|dpi|laptop|ownframe|accessible SCREEN_SIZE [CLIENT]
# (SCREEN_SIZE: tests/windows/ScreenSize.cpp, built for the test.)
set -euo pipefail
zip=$1
reference=$2
mode=$3
screen_size_exe=${4:?the screen-size probe}
work=$(mktemp -d)
failures=0
fail() { echo "FAIL ($mode) $*"; failures=$((failures + 1)); }
# tries N: N polls, stretched by LUMIVANE_TIMEOUT_SCALE (1 to 20, as harness/Patience.h reads it): five
# Wine rows run side by side, and on a slow machine each of them waits the longer.
tries() {
  awk -v n="$1" -v s="${LUMIVANE_TIMEOUT_SCALE:-1}" 'BEGIN { if (s !~ /^[0-9]+([.][0-9]+)?$/ || s < 1 || s > 20) s = 1; printf "%d\n", n * s }'
}
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A command that fails where nothing expects it ends the run (set -e): say which, since it may print nothing.
trap 'echo "FAIL ($mode) line $LINENO: status $? from: $BASH_COMMAND"' ERR

screen=1024x768
case $mode in
  dpi | accessible) screen=2048x1536 ;;
  laptop) screen=1366x768 ;;
  ownframe) screen=1280x1024 ;;
esac

mkdir -p "$work/tmp" "$work/home"
# Wine puts its server's socket under TMPDIR; a home and prefix of its own keep runs side by side apart.
export HOME=$work/home TMPDIR=$work/tmp WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unzip -q "$zip" -d "$work/unpacked"
dir=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
# The server takes only clients with its cookie (XAUTHORITY), which no other user can read.
export XAUTHORITY=$work/Xauthority
bash "$(dirname "$0")/../../scripts/lib/x-cookie.sh" "$XAUTHORITY"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -auth "$XAUTHORITY" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq "$(tries 100)"); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY
# The prefix is made with the display there: the desktop process wineboot leaves running draws through it.
wineboot -i >"$work/wineboot.log" 2>&1 || {
  echo "FAIL ($mode) wineboot -i exited with status $?"
  tail -n 20 "$work/wineboot.log"
  exit 1
}
if [ "$mode" = openbox ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq "$(tries 100)"); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
  wmctrl -m >/dev/null 2>&1 || { echo "openbox did not start"; cat "$work/openbox.log"; exit 1; }
fi
# Settings Wine reads when it starts: the desktop's scaling (Windows' LogPixels, 96 = 100 %), and whether a
# window manager frames Wine's windows (Managed) or Wine draws the frames itself, as Windows does.
wine_setting() {
  wineserver -k 2>/dev/null || true
  wineserver -w
  wine reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null 2>&1 || fail "could not set $1\\$2"
  wineserver -w
}
[ "$mode" = laptop ] && wine_setting 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD 120
case $mode in laptop | ownframe) wine_setting 'HKCU\Software\Wine\X11 Driver' Managed REG_SZ N ;; esac

# The snapshot tool's frames, drawn by the same Cairo and fonts as the program's window.
snapshot() { wine "$dir/lumivane-snapshot.exe" --output "$work/$1.png" "${@:2}" >/dev/null 2>&1; }

# How many pixels of the region GEOMETRY differ between two images (ImageMagick's absolute error count).
differing() {
  local out
  out=$(compare -metric AE "$1[$3]" "$2[$3]" null: 2>&1 || true)
  printf '%s' "${out%% *}"
}
# A region given in scene units (WxH+X+Y) in the pixels of a scale.
scaled() {
  awk -v s="$2" -v g="$1" 'BEGIN { split(g, a, /[x+]/); printf "%dx%d+%d+%d", a[1] * s, a[2] * s, a[3] * s, a[4] * s }'
}
# Regions no animation and no text reaches: background above the discs, the gradient rectangle, the upper
# card; and the button's face (the square inside its body, low enough for the pressed face too).
scene_regions=(200x140+290+60 180x130+60+60 180x80+560+60)
face=80x80+610+262

window=""
client=""
# The X window the program's content is in: the top-level window where a window manager or nobody frames
# it; inside the frame Wine draws itself, Wine's child window for OpenGL, which it may make a moment later.
find_client() {
  client=$window
  case $mode in laptop | ownframe) ;; *) return 0 ;; esac
  local child=""
  for _ in $(seq "$(tries 50)"); do
    child=$(xwininfo -id "$window" -children 2>/dev/null | awk '$1 ~ /^0x/ && $0 !~ / 1x1\+/ { print $1; exit }')
    [ -n "$child" ] && break
    sleep 0.1
  done
  [ -n "$child" ] && client=$child
}
# Starts lumivane.exe and waits for its window; `run_pid` is Wine's process.
# Until Wine's server has set up its display devices and desktop (just after it starts, as wine_setting
# restarts it), a Windows program may be told of a stand-in 1024x768 screen, and the program would fit its
# window to that. So the server is kept from ending between runs, and each start waits until a probe is told
# the X screen's size, for the screen and for its work area (no task bar takes any of it under Wine).
display_ready() {
  wineserver -p 2>/dev/null || true
  local told=""
  for _ in $(seq "$(tries 100)"); do
    told=$(wine "$screen_size_exe" 2>/dev/null | tr -d '\r' || true)
    [ "$told" = "$screen $screen" ] && return 0
    sleep 0.1
  done
  fail "Wine told its programs of a screen and work area of '${told:-nothing}', not the X screen's $screen"
  return 1
}

start() {
  display_ready || return 1
  wine "$dir/lumivane.exe" >"$work/run.log" 2>&1 &
  run_pid=$!
  window=""
  for _ in $(seq "$(tries 300)"); do
    window=$(xdotool search --onlyvisible --name '^Lumivane$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { fail "no window titled Lumivane within $(tries 30) s"; cat "$work/run.log"; return 1; }
  find_client
}
shot() { import -window "$client" "$work/$1.png" 2>/dev/null; }
# Polls screenshots of the window until REGION (pixels) of it is the snapshot's, for up to 10 s (stretched); the count
# of differing pixels stays in `last`.
shows() {
  local name=$1 expected=$2 region=$3
  last=""
  for _ in $(seq "$(tries 40)"); do
    if shot "$name"; then
      last=$(differing "$work/$name.png" "$expected" "$region")
      [ "$last" = 0 ] && return 0
    fi
    sleep 0.25
  done
  return 1
}
# Polls screenshots of the window (kept as NAME) until more than half of the face's 6400 pixels differ from
# BEFORE_PNG: a new colour; for up to 10 s (stretched). The count of differing pixels stays in `changed`.
recoloured() {
  local name=$1 before=$2
  changed=0
  for _ in $(seq "$(tries 40)"); do
    shot "$name"
    changed=$(differing "$work/$name.png" "$before" "$face")
    [ "$changed" -gt 3200 ] && return 0
    sleep 0.25
  done
  return 1
}
# geometry X_WINDOW: "X Y W H" on the screen.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { print x, y, w, h }'
}
# Ends the run with the given action and expects status 0 within 10 s.
finish() {
  local how=$1
  shift
  "$@"
  local status=""
  for _ in $(seq "$(tries 100)"); do
    if ! kill -0 "$run_pid" 2>/dev/null; then
      wait "$run_pid" && status=0 || status=$?
      break
    fi
    sleep 0.1
  done
  if [ -z "$status" ]; then
    fail "$how: still running after $(tries 10) s"
    kill "$run_pid" 2>/dev/null || true
  elif [ "$status" -ne 0 ]; then
    fail "$how: status $status; its output:"
    cat "$work/run.log"
  fi
}
key() { xdotool windowfocus --sync "$window" key "$1"; }

# The window, scene and button at 100 %; then every way of ending it.
interaction() {
  snapshot rest || fail "lumivane-snapshot.exe failed"
  snapshot hover --hover
  snapshot press --hover --press
  # At time 0 the discs, wave lines and curve are where the reference has them too; only text differs.
  for region in "${scene_regions[@]}" 300x220+250+230 200x160+50+290; do
    n=$(differing "$work/rest.png" "$reference" "$region")
    [ "$n" = 0 ] || fail "lumivane-snapshot.exe's frame in $region: $n pixels differ from the reference"
  done

  start || return 0
  geometry=$(xdotool getwindowgeometry "$window")
  [[ "$geometry" == *"Geometry: 800x600"* ]] || fail "window geometry: $geometry"
  for region in "${scene_regions[@]}"; do
    shows resting "$work/rest.png" "$region" || fail "the scene in $region: $last pixels differ from the snapshot"
  done
  shows resting "$work/rest.png" "$face" || fail "resting button: $last pixels differ from the snapshot"
  xdotool mousemove --window "$window" 650 300
  shows hovered "$work/hover.png" "$face" || fail "hovered button: $last pixels differ from the snapshot with --hover"
  xdotool mousedown 1
  shows pressed "$work/press.png" "$face" ||
    fail "pressed button: $last pixels differ from the snapshot with --hover --press"
  xdotool mouseup 1
  # Another random colour: nearly the whole face changes (a new colour equal to the old one in every pixel
  # of the face is as good as impossible).
  recoloured clicked "$work/hover.png" ||
    fail "a click left the button's colour: only $changed of 6400 face pixels changed"
  finish Escape key Escape
  if start; then finish Alt+F4 key alt+F4; fi
  if [ "$mode" = openbox ] && start; then
    finish "the window manager's close" wmctrl -c Lumivane
  fi
}

# Command-line arguments and file names arrive in UTF-8 (the manifest's code page), not in code page 1252.
non_ascii_path() {
  mkdir -p "$work/Bilder är här"
  if ! wine "$dir/lumivane-snapshot.exe" --output "$work/Bilder är här/café ñ.png" >/dev/null 2>&1; then
    fail "lumivane-snapshot.exe could not write to a non-ASCII path"
  fi
  [ -s "$work/Bilder är här/café ñ.png" ] || fail "no PNG under the non-ASCII name"
}

# A second instance opens elsewhere than the first, whose window is still open.
second_instance() {
  start || return 0
  local first=$window first_pid=$run_pid first_at
  first_at=$(geometry "$first")
  wine "$dir/lumivane.exe" >"$work/second.log" 2>&1 &
  local second_pid=$! second=""
  for _ in $(seq "$(tries 300)"); do
    second=$(xdotool search --onlyvisible --name '^Lumivane$' 2>/dev/null | grep -vx "$first" | head -n 1 || true)
    [ -n "$second" ] && break
    sleep 0.1
  done
  if [ -z "$second" ]; then
    fail "the second instance showed no window"
  else
    local second_at
    second_at=$(geometry "$second")
    [ "${first_at% * *}" != "${second_at% * *}" ] ||
      fail "the second instance's window is exactly over the first's (both at ${first_at% * *})"
    xdotool windowfocus --sync "$second" key Escape
  fi
  wait "$second_pid" || true
  window=$first run_pid=$first_pid
  finish "Escape in the first instance" key Escape
}

# As from Explorer: `start` gives the program a console of its own. The render driver named does not exist.
# Wine's trace of the windows it makes (+win) holds the box's text, up to its first 300 characters.
failed_start_without_console() {
  local status_file=$work/box-status
  (
    status=0
    SDL_RENDER_DRIVER=no-such-driver WINEDEBUG=+win wine start /wait "$(winepath -w "$dir/lumivane.exe")" \
      >/dev/null 2>"$work/box-trace" || status=$?
    echo "$status" >"$status_file"
  ) &
  local box=""
  for _ in $(seq "$(tries 300)"); do
    box=$(xdotool search --onlyvisible --name '^Lumivane$' 2>/dev/null | head -n 1 || true)
    [ -n "$box" ] && break
    sleep 0.1
  done
  if [ -z "$box" ]; then
    fail "no message box titled Lumivane within $(tries 30) s"
  else
    # The console window Wine made for the program is titled with its path; it goes when the program lets
    # go of the console (xwininfo lists unmapped windows too).
    consoles=$(xwininfo -root -tree | grep -F '\lumivane.exe": ("conhost.exe"' || true)
    [ -z "$consoles" ] || fail "a console window stays beside the message box: $consoles"
    # The box holds the failure's two lines and one button: it is far smaller than the program's window.
    read -r _ _ w h <<<"$(geometry "$box")"
    if [ "$w" -ge 800 ] || [ "$h" -ge 300 ]; then fail "the window titled Lumivane is ${w}x$h, not a message box"; fi
    # Plain words on what to try come first, then the program's own lines.
    local advice='Lumivane could not start.\n\nWhat to try: update the graphics driver and start Lumivane again.'
    advice+=' If SDL_VIDEO_DRIVER or SDL_RENDER_DRIVER is set in the environment, remove it, or set'
    advice+=' SDL_RENDER_DRIVER to software, which draws without the graphics card.\n\nWhat Lumivane reported:\n\n'
    advice+='Failed t'
    grep -aqF "set_window_text L\"$advice" "$work/box-trace" ||
      fail "the box does not say what to try above its lines: $(grep -a set_window_text "$work/box-trace" | head -n 3)"
    xdotool windowfocus --sync "$box" key Return
  fi
  for _ in $(seq "$(tries 100)"); do [ -s "$status_file" ] && break; sleep 0.1; done
  [ "$(cat "$status_file" 2>/dev/null)" = 1 ] ||
    fail "the failed start ended with status '$(cat "$status_file" 2>/dev/null)', expected 1"
}

# The window at a scaling of SCALE (LogPixels 96 x SCALE) and the scene drawn at it.
scaled_window() {
  local scale=$1 dpi
  dpi=$(awk -v s="$scale" 'BEGIN { print 96 * s }')
  wine_setting 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD "$dpi"
  snapshot "scale$dpi" --scale "$scale" || fail "lumivane-snapshot.exe --scale $scale failed"
  start || return 0
  local want
  want=$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 800 * s, 600 * s }')
  geometry=$(xdotool getwindowgeometry "$window")
  [[ "$geometry" == *"Geometry: $want"* ]] || fail "at $dpi dpi the window is not $want: $geometry"
  for region in "${scene_regions[@]}" "$face"; do
    region=$(scaled "$region" "$scale")
    shows "window$dpi" "$work/scale$dpi.png" "$region" ||
      fail "at $dpi dpi the scene in $region: $last pixels differ from the snapshot at scale $scale"
  done
  finish "Escape at $dpi dpi" key Escape
}

# 1366x768 at 125 %: the frame Wine draws lies inside the screen, the content is 1000 pixels wide (800 at
# 125 %) and shorter than 750, and the scene is drawn at 125 % at that size, as the snapshot tool draws it.
laptop_screen() {
  start || return 0
  local x y w h units
  read -r x y w h <<<"$(geometry "$window")"
  if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt 1366 ] || [ $((y + h)) -gt 768 ]; then
    fail "the window's frame (${w}x$h at $x,$y) does not lie inside the 1366x768 screen"
  fi
  read -r _ _ w h <<<"$(geometry "$client")"
  if [ "$w" != 1000 ] || [ "$h" -ge 750 ]; then
    fail "the window's content is ${w}x$h, expected 1000 wide and less than 750 high"
  fi
  units=$(awk -v h="$h" 'BEGIN { printf "%d", h / 1.25 + 0.5 }')
  snapshot scale120 --scale 1.25 --height "$units" || fail "lumivane-snapshot.exe --scale 1.25 failed"
  local button
  button=$(awk -v u="$units" 'BEGIN { printf "80x80+610+%d", u / 2 - 38 }')
  for region in "${scene_regions[@]}" "$button"; do
    region=$(scaled "$region" 1.25)
    shows laptop "$work/scale120.png" "$region" ||
      fail "at 125 % the scene in $region: $last pixels differ from the snapshot at scale 1.25"
  done
  finish "Escape at 125 %" key Escape
}

# The frame's bottom-right corner dragged 160 and 80 pixels out, the mouse held: meanwhile the content is
# the larger size and the button stands where that size puts it (150 left of the right edge, half-way down).
live_resize() {
  snapshot rest || fail "lumivane-snapshot.exe failed"
  snapshot grown --width 960 --height 680 || fail "lumivane-snapshot.exe --width 960 --height 680 failed"
  start || return 0
  local x y w h cx cy
  read -r x y w h <<<"$(geometry "$window")"
  shows before "$work/rest.png" "$face" || fail "before the drag the button is not drawn: $last pixels differ"
  # The corner of the frame, inside its border.
  cx=$((x + w - 2)) cy=$((y + h - 2))
  xdotool mousemove "$cx" "$cy"
  sleep 0.2
  xdotool mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((cx + 20 * step)) $((cy + 10 * step))
    sleep 0.05
  done
  local grown=no
  for _ in $(seq "$(tries 40)"); do
    read -r _ _ w h <<<"$(geometry "$client")"
    if [ "$w" = 960 ] && [ "$h" = 680 ] && shot during &&
      [ "$(differing "$work/during.png" "$work/grown.png" 80x80+770+302)" = 0 ]; then
      grown=yes
      break
    fi
    sleep 0.25
  done
  [ "$grown" = yes ] || fail "while the mouse holds the frame the content is ${w}x$h and not the frame at 960x680"
  xdotool mouseup 1
  finish "Escape after the drag" key Escape
}

# Waits scaled by LUMIVANE_TIMEOUT_SCALE, for a busy machine: N tries become N times the factor.
timeout_scale=${LUMIVANE_TIMEOUT_SCALE:-1}
tries() { awk -v n="$1" -v s="$timeout_scale" 'BEGIN { printf "%d", n * (s > 1 ? s : 1) }'; }

# What the accessibility client says, one fact a line; `facts` keeps the last answer.
facts=""
ask() { facts=$(wine "$client_exe" "$@" 2>&1 | tr -d '\r'); }
fact() { sed -n "s/^$1=//p" <<<"$facts" | head -n 1; }
expect_fact() {
  local got
  got=$(fact "$1")
  [ "$got" = "$2" ] || fail "the accessibility client's $1 is '$got', expected '$2'; it printed: $facts"
}

accessible() {
  snapshot rest || fail "lumivane-snapshot.exe failed"
  start || return 0
  shows resting "$work/rest.png" "$face" || fail "resting button: $last pixels differ from the snapshot"
  ask describe
  echo "the accessibility client, before any key:"
  awk '{ print "  " $0 }' <<<"$facts"
  expect_fact "client role" "10 children=1 name=Lumivane"
  expect_fact "button role" 43
  expect_fact "button name" "Change colour"
  expect_fact "button description" "Gives the button a new random colour"
  expect_fact "button action" Press
  expect_fact "button state" focusable
  expect_fact "hit at the button's centre" 1
  # The button's box on the screen: the client area's origin plus the circle's box, centre (650, 300),
  # radius 60, in the window's pixels at 100 %.
  local ox oy
  IFS=, read -r ox oy <<<"$(fact "client origin")"
  expect_fact "button location" "$((ox + 590)),$((oy + 240)),120,120"

  ask press
  expect_fact pressed yes
  recoloured pressed "$work/rest.png" ||
    fail "the default action left the button's colour: only $changed of 6400 face pixels changed"

  # A Tab focuses the button, and the window says so with a focus event on its child.
  wine "$client_exe" focus-event "$((10000 * ${timeout_scale%.*}))" >"$work/focus.log" 2>&1 &
  local watcher=$!
  for _ in $(seq "$(tries 100)"); do grep -q watching "$work/focus.log" && break; sleep 0.1; done
  key Tab
  wait "$watcher" || true
  echo "the accessibility client, waiting for a focus event: $(tr -d '\r' <"$work/focus.log" | tr '\n' ' ')"
  grep -q "focus event object=-4 child=1" "$work/focus.log" ||
    fail "no focus event for the button after Tab: $(cat "$work/focus.log")"
  ask describe
  echo "the accessibility client, after Tab:"
  awk '{ print "  " $0 }' <<<"$facts"
  expect_fact "button state" focusable,focused
  finish "Escape with the button focused" key Escape

  # At 150 % the box is in physical pixels: the circle's box times 1.5.
  wine_setting 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD 144
  start || return 0
  ask describe
  IFS=, read -r ox oy <<<"$(fact "client origin")"
  expect_fact "button location" "$((ox + 885)),$((oy + 360)),180,180"
  expect_fact "button state" focusable
  # A client moves the focus to the button itself, with no key pressed: the same focus event, and the state.
  ask take-focus "$((10000 * ${timeout_scale%.*}))"
  echo "the accessibility client, moving the focus itself: $(tr '\n' ' ' <<<"$facts")"
  expect_fact took-focus yes
  grep -q "focus event object=-4 child=1" <<<"$facts" || fail "no focus event for the button after accSelect: $facts"
  ask describe
  expect_fact "button state" focusable,focused
  finish "Escape at 150 %" key Escape
}

case $mode in
  accessible)
    client_exe=${5:?the accessibility client}
    accessible
    ;;
  none)
    interaction
    non_ascii_path
    second_instance
    failed_start_without_console
    ;;
  openbox) interaction ;;
  dpi)
    scaled_window 2
    scaled_window 1.5
    ;;
  laptop) laptop_screen ;;
  ownframe) live_resize ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "lumivane.exe under Wine ($mode): everything as expected"
