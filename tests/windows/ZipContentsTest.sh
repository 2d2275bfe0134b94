#!/usr/bin/env bash
# The Windows zip holds what a user needs and nothing is missing from it: the two programs, the README, the
# project's licence as it stands in the tree and a licence for each library and runtime linked in; every
# DLL that an .exe or .dll in it imports (objdump -p) is either in the zip too or one of Windows' own; and
# both programs carry their resources (read back with MinGW-w64's windres): the icon at every size Windows
# draws it at, version information with the project's version, and a manifest asking for the UTF-8 code
# page, per-monitor DPI awareness and Windows 10 and 11 behaviour.
# Usage: ZipContentsTest.sh ZIP SOURCE_DIR
set -euo pipefail
zip=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

unzip -q "$zip" -d "$work"
name=$(basename "$zip" .zip)
dir=$work/$name
[ -d "$dir" ] || { echo "FAIL the zip has no top folder $name"; exit 1; }

for file in lumivane.exe lumivane-snapshot.exe README.txt LICENSE.txt; do
  [ -f "$dir/$file" ] || fail "$file is missing"
done
cmp -s "$dir/LICENSE.txt" "$source_dir/LICENSE" || fail "LICENSE.txt is not the tree's LICENSE"
for licence in SDL3/LICENSE.txt cairo/COPYING-MPL-1.1 cairo/COPYING-LGPL-2.1 pixman/COPYING libpng/LICENSE \
  zlib/LICENSE gcc-runtime/copyright mingw-w64-runtime/copyright; do
  [ -s "$dir/licenses/$licence" ] || fail "licenses/$licence is missing"
done
gcc_copyright=$(cat "$dir/licenses/gcc-runtime/copyright" 2>/dev/null || true)
[[ "$gcc_copyright" == *"GCC RUNTIME LIBRARY EXCEPTION"* ]] || fail "the GCC runtime library exception is missing"
readme=$(cat "$dir/README.txt")
[[ "$readme" == *lumivane.exe* && "$readme" == *"not yet been tried on a real Windows"* ]] ||
  fail "README.txt does not say how to start it and where it was tested"
# The zip is all a user has: its README points at no file of the project's tree.
[[ "$readme" != *docs/* && "$readme" == *"If it does not start"* ]] ||
  fail "README.txt points into the project's docs or says nothing of a failed start"

# DLLs every Windows 10 installation has in its system folder (the ones a MinGW-w64 build of SDL3 and Cairo
# may import); compared case-insensitively, as Windows looks them up.
system_dlls=(advapi32.dll cfgmgr32.dll comdlg32.dll dwmapi.dll gdi32.dll hid.dll imm32.dll kernel32.dll
  msimg32.dll msvcrt.dll ntdll.dll ole32.dll oleacc.dll oleaut32.dll setupapi.dll shcore.dll shell32.dll user32.dll uxtheme.dll
  ucrtbase.dll version.dll winmm.dll ws2_32.dll)
mapfile -t binaries < <(find "$dir" -type f \( -iname '*.exe' -o -iname '*.dll' \))
allowed=" ${system_dlls[*]} "
for binary in "${binaries[@]}"; do allowed+="$(basename "${binary,,}") "; done
for binary in "${binaries[@]}"; do
  headers=$(x86_64-w64-mingw32-objdump -p "$binary")
  [[ "$headers" == *"file format pei-x86-64"* ]] || fail "$(basename "$binary") is not a 64-bit Windows program"
  mapfile -t imports < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
  [ ${#imports[@]} -gt 0 ] || fail "$(basename "$binary") imports no DLL at all (objdump's output changed?)"
  for dll in "${imports[@]}"; do
    dll=${dll,,}
    [[ "$allowed" == *" $dll "* ]] || fail "$(basename "$binary") imports $dll, which is neither in the zip nor Windows' own"
  done
done

version=$(sed -n 's/^project(Lumivane VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
for program in lumivane lumivane-snapshot; do
  resources=$(x86_64-w64-mingw32-windres -i "$dir/$program.exe" -O rc 2>&1) || {
    fail "$program.exe: windres cannot read its resources: $resources"
    continue
  }
  # The icon group's entries: "\WIDTH\HEIGHT\000\000" in octal, 0 standing for 256.
  mapfile -t sizes < <(sed -n '/RT_GROUP_ICON/,/^END/s/^ *"\\\([0-7]*\)\\\([0-7]*\)\\000\\000".*/\1 \2/p' <<<"$resources")
  listed=""
  for entry in "${sizes[@]}"; do
    read -r width height <<<"$entry"
    width=$((8#$width)) height=$((8#$height))
    [ "$width" = "$height" ] || fail "$program.exe: an icon image is ${width}x$height"
    [ "$width" = 0 ] && width=256
    listed+="$width "
  done
  [ "$listed" = "16 20 24 32 40 48 64 256 " ] || fail "$program.exe: icon sizes '$listed', expected 16 to 256"
  for value in "\"ProductName\", \"Lumivane\"" "\"FileVersion\", \"$version\"" "\"ProductVersion\", \"$version\"" \
    "\"OriginalFilename\", \"$program.exe\"" "\"LegalCopyright\", \"$(head -n 1 "$source_dir/LICENSE"); zlib licence\"" \
    "FILEVERSION ${version//./, }, 0" "\"FileDescription\", \"Lumivane"; do
    [[ "$resources" == *"VALUE $value"* || "$resources" == *" $value"* ]] || fail "$program.exe: no $value in its version information"
  done
  manifest=$(sed -n '/RT_MANIFEST/,/^END/p' <<<"$resources" | tr -d '"')
  for setting in '>UTF-8</activeCodePage>' '>PerMonitorV2</dpiAwareness>' '>true/pm</dpiAware>' \
    'supportedOS Id={8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'; do
    [[ "$manifest" == *"$setting"* ]] || fail "$program.exe: its manifest lacks $setting"
  done
done

[ "$failures" -eq 0 ] || exit 1
echo "the zip holds ${#binaries[@]} programs and libraries whose imports are all in it or Windows' own, and both programs their resources"
