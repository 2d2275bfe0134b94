#!/usr/bin/env bash
# `cmake --install` of a build into a DESTDIR: exactly the program, its desktop entry, AppStream metainfo,
# icons and manual page, where a Debian system looks for them, and both metadata files clean under the
# validators (no error, no warning). Usage: InstallTest.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
app_id=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

expected=(usr/bin/lumivane "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml"
  usr/share/man/man1/lumivane.1 "usr/share/icons/hicolor/scalable/apps/$app_id.svg")
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
mapfile -t installed < <(cd "$stage" && find . -type f -printf '%P\n' | sort)
mapfile -t wanted < <(printf '%s\n' "${expected[@]}" | sort)
if [ "${installed[*]}" != "${wanted[*]}" ]; then
  fail "installed files differ from the expected tree:"
  diff <(printf '%s\n' "${wanted[@]}") <(printf '%s\n' "${installed[@]}") || true
fi
[ -x "$stage/usr/bin/lumivane" ] || fail "the program is not executable"

out=$(desktop-file-validate "$stage/usr/share/applications/$app_id.desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate printed: $out"
# Errors and warnings fail; infos and pedantic notes (such as the capital in the id's last part, the usual
# form) do not. AppStream 1.0 (Debian 13) also warns that the metainfo names no homepage: the project has
# no public address yet, and an invented one would be worse, so that one warning is let through.
out=$(appstreamcli validate --no-net "$stage/usr/share/metainfo/$app_id.metainfo.xml" 2>&1 || true)
reported=$(grep -E '^[EW]:' <<<"$out" | grep -v '^W: [^ ]* url-homepage-missing$' || true)
[ -z "$reported" ] || fail "appstreamcli validate reported: $reported"
grep -qE 'Validation was successful|^W: [^ ]* url-homepage-missing$' <<<"$out" ||
  fail "appstreamcli validate did not validate: $out"
id_in_metainfo=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$stage/usr/share/metainfo/$app_id.metainfo.xml")
[ "$id_in_metainfo" = "$app_id" ] || fail "metainfo id '$id_in_metainfo' is not $app_id"
grep -qx "StartupWMClass=$app_id" "$stage/usr/share/applications/$app_id.desktop" ||
  fail "the desktop entry does not name the window's class $app_id"
# The manual page points only at what is installed: none of the source tree's documents.
if grep -nE 'README|docs/|\.md' "$stage/usr/share/man/man1/lumivane.1"; then
  fail "the manual page names a file the install does not put on the system"
fi
man_out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$stage/usr/share/man/man1/lumivane.1" 2>&1 >/dev/null) ||
  fail "man could not format the page"
[ -z "$man_out" ] || fail "man warned: $man_out"

[ "$failures" -eq 0 ] && echo "ok   install tree, desktop entry, metainfo and manual page"
[ "$failures" -eq 0 ] || exit 1
