#!/usr/bin/env bash
# scripts/install-deps.sh on a machine without apt: with everything found it does nothing and succeeds;
# with a tool or a library missing it stops with one line that names it and the CMake preset commands.
# "Without apt" is a PATH holding every program of this machine but apt's and dpkg's.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

bin=$work/bin
mkdir -p "$bin"
for dir in /usr/local/bin /usr/bin /bin; do
  for program in "$dir"/*; do
    name=${program##*/}
    case $name in apt | apt-get | apt-cache | dpkg | dpkg-query) continue ;; esac
    [ -e "$bin/$name" ] || ln -s "$program" "$bin/$name"
  done
done

# This machine's multiarch triplet, as the compiler (and so CMake) has it.
multiarch=$({ c++ -print-multiarch || dpkg-architecture -qDEB_HOST_MULTIARCH; } 2>/dev/null || true)
[ -n "$multiarch" ] || { echo "FAIL: neither c++ -print-multiarch nor dpkg-architecture names the triplet"; exit 1; }

# PKG_CONFIG_PATH as the build sees it, so that an SDL3 in /usr/local is found as CMake finds it.
pc_path=/usr/local/lib/pkgconfig:/usr/local/lib/$multiarch/pkgconfig

# expect NAME STATUS PATTERN COMMAND...: the script's status and, for a failure, exactly one line matching.
expect() {
  local name=$1 status=$2 pattern=$3 out got=0
  shift 3
  out=$("$@" 2>&1) || got=$?
  local lines
  lines=$(printf '%s' "$out" | grep -c '' || true)
  if [ "$got" -ne "$status" ]; then
    echo "FAIL $name: status $got, expected $status; output: $out"
    failures=$((failures + 1))
  elif [ "$status" -eq 0 ] && [ -n "$out" ]; then
    echo "FAIL $name: printed something with nothing to do: $out"
    failures=$((failures + 1))
  elif [ "$status" -ne 0 ] && { [ "$lines" -ne 1 ] || [[ "$out" != *$pattern* ]] || [[ "$out" != *"cmake --preset release"* ]]; }; then
    echo "FAIL $name: expected one line naming '$pattern' and the preset commands, got: $out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

expect "everything found" 0 "" env PATH="$bin" PKG_CONFIG_PATH="$pc_path" bash "$script"

rm "$bin/xdotool"
expect "a tool missing" 1 "xdotool" env PATH="$bin" PKG_CONFIG_PATH="$pc_path" bash "$script"
ln -s "$(command -v xdotool)" "$bin/xdotool"

# Every pkg-config file of this machine except SDL3's.
pc=$work/pkgconfig
mkdir -p "$pc"
shopt -s nullglob
for file in /usr/lib/"$multiarch"/pkgconfig/*.pc /usr/share/pkgconfig/*.pc /usr/lib/pkgconfig/*.pc; do
  [ -e "$pc/${file##*/}" ] || cp "$file" "$pc/"
done
rm -f "$pc/sdl3.pc"
expect "SDL3 missing" 1 "SDL3 >= 3.2.0" env PATH="$bin" PKG_CONFIG_LIBDIR="$pc" PKG_CONFIG_PATH= bash "$script"

exit "$failures"
