#!/usr/bin/env bash
# The C++ of the tree as its .clang-format lays it out: every source and header file, checked with the
# clang-format the tree is formatted with, version 19 (clang-format-19, packaged by Debian 12 and 13 alike;
# another major version lays some constructs out differently). Without it the check fails: a skipped format
# check would pass on nothing. Usage: FormatTest.sh SOURCE_DIR; `clang-format-19 -i` on the files named
# fixes what it finds. CLANG_FORMAT names another clang-format 19.
set -euo pipefail
cd "$1"
formatter=${CLANG_FORMAT:-clang-format-19}
expected_major=19
if ! version=$("$formatter" --version 2>/dev/null); then
  echo "FAIL: $formatter is not installed (scripts/install-deps.sh test installs it)"
  exit 1
fi
major=$(sed -nE 's/.*version ([0-9]+)\..*/\1/p' <<<"$version")
if [ "$major" != "$expected_major" ]; then
  echo "FAIL: $version is not clang-format $expected_major, the version the tree is formatted with"
  exit 1
fi
mapfile -t files < <(find src harness tests bench tools -name '*.cpp' -o -name '*.h' | sort)
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no C++ files found under $1"; exit 1; }
if ! "$formatter" --dry-run --Werror "${files[@]}"; then
  echo "FAIL: the files above differ from .clang-format; run: $formatter -i <file>"
  exit 1
fi
echo "${#files[@]} files match .clang-format ($version)"
