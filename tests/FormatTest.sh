#!/usr/bin/env bash
# The C++ of the tree as its .clang-format lays it out: every source and header file, checked with the
# clang-format the tree is formatted with (Debian 12's, version 14). Another major version lays some
# constructs out differently, so there the check says so and is skipped (status 77) rather than failed.
# Usage: FormatTest.sh SOURCE_DIR; `clang-format -i` on the files named fixes what it finds.
set -euo pipefail
cd "$1"
formatter=${CLANG_FORMAT:-clang-format}
expected_major=14
if ! version=$("$formatter" --version 2>/dev/null); then
  echo "SKIP: $formatter is not installed"
  exit 77
fi
major=$(sed -nE 's/.*version ([0-9]+)\..*/\1/p' <<<"$version")
if [ "$major" != "$expected_major" ]; then
  echo "SKIP: $version is not clang-format $expected_major, the version the tree is formatted with"
  exit 77
fi
mapfile -t files < <(find src harness tests bench tools -name '*.cpp' -o -name '*.h' | sort)
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no C++ files found under $1"; exit 1; }
if ! "$formatter" --dry-run --Werror "${files[@]}"; then
  echo "FAIL: the files above differ from .clang-format; run: clang-format -i <file>"
  exit 1
fi
echo "${#files[@]} files match .clang-format"
