#!/usr/bin/env bash
# docs/how-it-works.md cannot rot silently: every file it names exists, every function, class, test, SDL
# or Cairo name it cites is found in the project's code, and every line of its code listings is a line of
# the program's own source. Usage: DocNamesTest.sh REPOSITORY
set -euo pipefail
repo=$1
page=$repo/docs/how-it-works.md
cd "$repo"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
code=(src harness tests bench tools scripts CMakeLists.txt Makefile)
# SDL and Cairo names may also be ones the code does not use yet: those are looked up in the libraries'
# own headers.
headers=()
for module in sdl3 cairo; do
  dir=$(pkg-config --variable=includedir "$module" 2>/dev/null || true)
  [ -n "$dir" ] && headers+=("$dir/${module^^}" "$dir/$module")
done

# Inline names: the page's prose with its code listings left out.
prose=$(awk '/^```/ { fenced = !fenced; next } !fenced' "$page")
mapfile -t names < <(grep -oE "\`[^\`]+\`" <<<"$prose" | tr -d "\`" | sort -u)
checked=0
for name in "${names[@]}"; do
  if [[ "$name" == */* && "$name" != *" "* ]]; then
    [ -e "$name" ] || [ -e "docs/$name" ] || fail "the page names $name, which does not exist"
    checked=$((checked + 1))
    continue
  fi
  # Functions (with "()"), qualified names, SDL and Cairo names, and CamelCase test and class names.
  if [[ "$name" == *"()" || "$name" == *"::"* || "$name" =~ ^(SDL_|cairo_|CAIRO_) || "$name" =~ ^[A-Z][a-z]+[A-Z][A-Za-z]+$ ]]; then
    word=${name%"()"}
    if ! grep -rqF -- "$word" "${code[@]}"; then
      if [[ ! "$name" =~ ^(SDL_|cairo_|CAIRO_) ]] || ! grep -rqsF -- "$word" "${headers[@]}"; then
        fail "the page cites $name, which neither the code nor the SDL and Cairo headers contain"
      fi
    fi
    checked=$((checked + 1))
  fi
done

# Code listings: each line, trimmed, must be a line of the program's source.
listed=0
while IFS= read -r line; do
  trimmed=$(sed -E 's/^[[:space:]]+//; s/[[:space:]]+$//' <<<"$line")
  [ -n "$trimmed" ] || continue
  grep -rqxE -- "[[:space:]]*$(sed 's/[][\.*^$/+?(){}|]/\\&/g' <<<"$trimmed")[[:space:]]*" src ||
    fail "this listed line is not in src/: $trimmed"
  listed=$((listed + 1))
done < <(awk '/^```/ { fenced = !fenced; next } fenced' "$page")

echo "checked $checked names and $listed listed lines"
if [ "$checked" -eq 0 ] || [ "$listed" -eq 0 ]; then
  fail "nothing was checked"
fi
[ "$failures" -eq 0 ] || exit 1
