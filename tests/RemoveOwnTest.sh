#!/usr/bin/env bash
# What the scripts may remove (scripts/lib/steps.sh): remove_own takes only a folder that carries the
# marker of a Lumivane script and lies inside the script's own area, never /, the home folder or a folder
# holding it; remove_listed takes only what an install manifest lists inside the prefix. Each row runs on
# a scratch tree with a home folder of its own, and checks what is left. Last, package.sh with its output
# folder set to the home folder stops before it removes anything.
# Usage: RemoveOwnTest.sh SOURCE_DIR
set -euo pipefail
repo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A fresh scratch tree for each row: a home with a file in it, an area holding a marked folder, an unmarked
# one, an empty one and a link to the marked one, and a marked folder outside the area.
fresh() {
  rm -rf "$work/t"
  mkdir -p "$work/t/home" "$work/t/area/marked/sub" "$work/t/area/unmarked" "$work/t/area/empty" "$work/t/outside"
  echo keep >"$work/t/home/file"
  echo keep >"$work/t/area/unmarked/file"
  echo .lumivane-made >"$work/t/area/marked/.lumivane-made"
  echo .lumivane-made >"$work/t/outside/.lumivane-made"
  ln -s "$work/t/area/marked" "$work/t/area/link"
}
in_lib() (
  export HOME=$work/t/home steps_name=test
  # shellcheck source=scripts/lib/steps.sh
  source "$repo/scripts/lib/steps.sh"
  "$@"
)
# package.sh fails as it must only when it says it refuses (without root rights it would fail anyway).
package_at_home() {
  local said status=0
  said=$(HOME=$work/t/home LUMIVANE_PACKAGE_DIR=$work/t/home bash "$repo/scripts/package.sh" 2>&1) || status=$?
  printf '%s\n' "$said"
  [[ "$said" != *"refusing to remove $work/t/home: "* ]] || return 1
  return "$((status == 0))"
}
# Each row: pass or fail, what it shows, the command, and the path that must be gone (-) or left (+).
t=$work/t
rows=(
  "pass|a marked folder inside the area goes|in_lib remove_own $t/area $t/area/marked|-$t/area/marked"
  "pass|an empty folder goes|in_lib remove_own $t/area $t/area/empty|-$t/area/empty"
  "fail|an unmarked folder stays|in_lib remove_own $t/area $t/area/unmarked|+$t/area/unmarked/file"
  "fail|a link to a marked folder is refused, and the folder stays|in_lib remove_own $t/area $t/area/link|+$t/area/marked/.lumivane-made"
  "fail|a marked folder outside the area stays|in_lib remove_own $t/area $t/outside|+$t/outside/.lumivane-made"
  "fail|the home folder stays|in_lib remove_own $t $t/home|+$t/home/file"
  "fail|a folder holding the home folder stays|in_lib remove_own $work $t|+$t/home/file"
  "fail|/ is refused|in_lib remove_own / /|+$t/home/file"
  "fail|an area of / is refused|in_lib remove_own / $t/area/marked|+$t/area/marked/.lumivane-made"
  "pass|a manifest's file inside the prefix goes|in_lib remove_listed $work/inside.txt $t/area|-$t/area/marked/sub/file"
  "fail|a manifest's line with .. out of the prefix is refused|in_lib remove_listed $work/dotdot.txt $t/area|+$t/home/file"
  "fail|a manifest's file under a link out of the prefix is refused|in_lib remove_listed $work/linked.txt $t/area|+$t/home/file"
)
# package.sh makes its namespaces before it removes anything, which a chroot whose / is no mount point (a
# fresh root's own make test) cannot: there the row is left out, and says so.
if unshare --mount --propagation private true 2>/dev/null; then
  rows+=("fail|package.sh with LUMIVANE_PACKAGE_DIR at the home folder refuses and removes nothing|package_at_home|+$t/home/file")
else
  echo "note: no private mount namespace here: package.sh's row is left out"
fi
for row in "${rows[@]}"; do
  IFS='|' read -r expected what command path <<<"$row"
  fresh
  echo keep >"$t/area/marked/sub/file"
  ln -s "$t/home" "$t/area/homelink"
  printf '%s\n' "$t/area/marked/sub/file" >"$work/inside.txt"
  printf '%s\n' "$t/area/../home/file" >"$work/dotdot.txt"
  printf '%s\n' "$t/area/homelink/file" >"$work/linked.txt"
  if eval "$command" >"$work/log" 2>&1; then got=pass; else got=fail; fi
  left=+
  [ -e "${path#?}" ] || left=-
  if [ "$got" = "$expected" ] && [ "$left" = "${path:0:1}" ]; then
    echo "ok - $what"
  else
    echo "FAIL - $what ($got, expected $expected; ${path#?}: $left, expected ${path:0:1}); its output:"
    cat "$work/log"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "all ${#rows[@]} rows as expected"
