#!/usr/bin/env bash
# docs/figures.md, the one page that writes the builds' sizes and test counts, each with the date and the
# commit it was measured on. Without arguments: measures every figure whose build is in build/ (the suites'
# test counts from ctest, the Windows zip, the browser page's files, the Debian packages) and rewrites its
# row; rows whose build is not here keep what they say. With --check (the docs test): every row names its
# date and a commit of this branch's history, no value of the page is written on another page too, and no
# other size or test count is written twice.
# Usage: doc-figures.sh [--check] [REPOSITORY]
set -euo pipefail
check=no
if [ "${1:-}" = --check ]; then
  check=yes
  shift
fi
repo=$(cd "${1:-$(dirname "$0")/..}" && pwd)
page=$repo/docs/figures.md
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# The table's rows, "| figure | value | measured | from |", as the page has them now.
rows() { grep -E '^\| [^-]' "$page" | tail -n +2; }
# The figure and value cells of a row.
cell() { awk -F' [|] ' -v n="$2" '{ sub(/^\| /, ""); sub(/ \|$/, ""); print $n }' <<<"$1"; }

if [ "$check" = yes ]; then
  checked=0
  pages=("$repo/README.md" "$repo/data/windows/README.txt")
  for other in "$repo"/docs/*.md; do [ "$other" = "$page" ] || pages+=("$other"); done
  while IFS= read -r row; do
    figure=$(cell "$row" 1)
    measured=$(cell "$row" 3)
    if [[ ! "$measured" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2},\ commit\ ([0-9a-f]{7,40}) ]]; then
      fail "'$figure' does not say the date and commit it was measured on: '$measured'"
    elif command -v git >/dev/null 2>&1 && { [ -d "$repo/.git" ] || [ -f "$repo/.git" ]; }; then
      # A commit of this branch's history: one left behind by a rebase would name a tree nobody has. (A
      # fresh root's clone has no git of its own to ask: the check-release roots install none.)
      git -C "$repo" merge-base --is-ancestor "${BASH_REMATCH[1]}" HEAD 2>/dev/null ||
        fail "'$figure' names commit ${BASH_REMATCH[1]}, which is not in this branch's history"
    fi
    # Each size or count in the value, as a page would write it.
    while IFS= read -r value; do
      [ -n "$value" ] || continue
      while IFS= read -r hit; do
        fail "'$figure' ($value) is written again in ${hit#"$repo"/}: link docs/figures.md instead"
      done < <(grep -lF -- "$value" "${pages[@]}" || true)
      checked=$((checked + 1))
    done < <(cell "$row" 2 | grep -oE '[0-9][0-9.,]* (KiB|kB|MB|tests)\b' || true)
  done < <(rows)
  # A size or count that no row holds is written once too: the same one on two lines of the other pages
  # would go stale apart.
  while IFS=$'\t' read -r value places; do
    fail "'$value' is written in more than one place ($places): write it once and link there"
  done < <(grep -onE '\b[0-9][0-9.,]* (KiB|kB|tests)\b' "${pages[@]}" |
    awk -F: -v root="$repo/" '{ sub(root, "", $1); seen[$3] = seen[$3] (seen[$3] == "" ? "" : ", ") $1 ":" $2; n[$3]++ }
      END { for (v in n) if (n[v] > 1) print v "\t" seen[v] }')
  [ "$checked" -gt 0 ] || fail "no figure found in $page"
  [ "$failures" -eq 0 ] || exit 1
  echo "every figure of docs/figures.md ($checked) is written there alone, with its date and commit"
  exit 0
fi

version=$(sed -n 's/^project(Lumivane VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
stamp="$(date -u +%F), commit $(git -C "$repo" rev-parse --short HEAD)"
# Changes to the pages alone (this one's included) change no build.
[ -z "$(git -C "$repo" status --porcelain --untracked-files=no -- . ':!docs')" ] || stamp+=" with uncommitted changes"
declare -A measured=()
order=()
# put FIGURE VALUE FROM
put() {
  measured["$1"]="$2|$3"
  order+=("$1")
}

tests_in() {
  [ -f "$repo/build/$1/CTestTestfile.cmake" ] || return 1
  ctest --test-dir "$repo/build/$1" -N 2>/dev/null | sed -n 's/^Total Tests: \([1-9][0-9]*\)$/\1 tests/p'
}
kib() { echo "$(($(stat -c %s "$1") / 1024 + 1)) KiB"; }
kb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f kB", b / 1000 }'; }
deb() {
  [ -f "$1" ] || return 1
  echo "$(kib "$1") ($(dpkg-deb -f "$1" Installed-Size) KiB installed)"
}

for suite in "release|the Release suite" "asan|the sanitizer suite" "windows/cross|the Windows suite under Wine"; do
  if count=$(tests_in "${suite%%|*}") && [ -n "$count" ]; then
    put "${suite#*|}" "$count" "\`ctest --test-dir build/${suite%%|*} -N\`"
  fi
done
zip=$repo/build/windows/lumivane-$version-windows-x86_64.zip
if [ -f "$zip" ]; then put "the Windows zip" "$(kib "$zip")" "\`make windows\`"; fi
if value=$(deb "$repo/build/package/lumivane_$version-1_amd64.deb"); then
  put "the amd64 package built by make package on this machine's release" "$value" "\`make package\`"
fi
if value=$(deb "$repo/build/package-arm64/lumivane_$version-1_arm64.deb"); then
  put "the arm64 package built by make arm64 (Debian 13)" "$value" "\`make arm64\`"
fi
web=$repo/build/web
if [ -f "$web/lumivane.wasm" ]; then
  total=0 total_gz=0 total_br=0
  for file in index.html lumivane.js lumivane.wasm lumivane.data favicon.svg; do
    put "the page: \`$file\` raw, gzip, brotli" "$(kb "$web/$file"), $(kb "$web/$file.gz"), $(kb "$web/$file.br")" \
      "\`make web\`"
    total=$((total + $(stat -c %s "$web/$file")))
    total_gz=$((total_gz + $(stat -c %s "$web/$file.gz")))
    total_br=$((total_br + $(stat -c %s "$web/$file.br")))
  done
  put "the page as fetched, raw, gzip, brotli" "$(awk -v a=$total -v b=$total_gz -v c=$total_br \
    'BEGIN { printf "%.1f kB, %.1f kB, %.1f kB", a / 1000, b / 1000, c / 1000 }')" "\`make web\`"
fi

# The page again: its text up to the table, then each row, measured anew or as it was.
new=$(mktemp)
trap 'rm -f "$new"' EXIT
awk '/^\| figure \|/ { exit } { print }' "$page" >"$new"
printf '| figure | value | measured | from |\n|---|---|---|---|\n' >>"$new"
declare -A written=()
while IFS= read -r row; do
  figure=$(cell "$row" 1)
  if [ -n "${measured[$figure]:-}" ]; then
    printf '| %s | %s | %s | %s |\n' "$figure" "${measured[$figure]%%|*}" "$stamp" "${measured[$figure]#*|}" >>"$new"
    written[$figure]=1
  else
    printf '%s\n' "$row" >>"$new"
  fi
done < <(rows)
for figure in "${order[@]}"; do
  [ -n "${written[$figure]:-}" ] ||
    printf '| %s | %s | %s | %s |\n' "$figure" "${measured[$figure]%%|*}" "$stamp" "${measured[$figure]#*|}" >>"$new"
done
cp "$new" "$page"
echo "doc-figures: ${#measured[@]} figures measured into docs/figures.md ($stamp)"
