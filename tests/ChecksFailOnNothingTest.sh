#!/usr/bin/env bash
# The checks that guard against passing on nothing (scripts/ci/run-ctest.sh and scripts/lib/checked-runs.sh),
# each row run against a small ctest folder of two tests, one that passes, one that skips and one that fails, and against a
# GoogleTest program of the suite: a filter that matches nothing fails, a skip fails unless the list of
# expected skips holds it for this release, and a filter must pick exactly the rows expected.
# Usage: ChecksFailOnNothingTest.sh SOURCE_DIR GTEST_PROGRAM
set -euo pipefail
repo=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/CTestTestfile.cmake" <<'TESTS'
add_test(Passes "true")
add_test(Skips "sh" "-c" "exit 77")
add_test(Fails "false")
set_tests_properties(Skips PROPERTIES SKIP_RETURN_CODE 77)
TESTS
# shellcheck source=/dev/null
release=$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-unknown}")
printf 'any Skips a reason\n' >"$work/skips-any"
printf '%s Skips a reason\n' "$release" >"$work/skips-here"
printf 'another-release Skips a reason\n# any Skips a line left out\n' >"$work/skips-elsewhere"
printf 'any Skip a prefix alone\n' >"$work/skips-prefix"
: >"$work/skips-none"
first=$("$program" --gtest_list_tests | awk 'NR == 1 { suite = $1 } NR == 2 { print suite $1; exit }')

# Each row: the status expected (pass or fail), what it shows, then the command.
rows=(
  "fail|ctest -R matching nothing|run_ctest '' -R '^NoSuchTest$'"
  "pass|ctest -R matching a passing test|run_ctest '' -R '^Passes$'"
  "pass|a skip outside CI is reported|run_ctest '' -R '^Skips$'"
  "pass|a skip the list holds for any release|run_ctest skips-any -R '^Skips$'"
  "pass|a skip the list holds for this release|run_ctest skips-here -R '^Skips$'"
  "fail|a skip the list holds for another release only|run_ctest skips-elsewhere -R '^Skips$'"
  "fail|a skip matched by a prefix of its name alone|run_ctest skips-prefix -R '^Skips$'"
  "fail|a skip with an empty list|run_ctest skips-none -R '^(Passes|Skips)$'"
  "fail|a failing test beside an expected skip|run_ctest skips-any -R '^(Skips|Fails)$'"
  "fail|a gtest filter matching nothing, though nothing is expected|checked gtest_rows '$program' 'NoSuchSuite.*' 0"
  "pass|a gtest filter picking the one row expected|checked gtest_rows '$program' '$first' 1"
  "fail|a gtest filter picking fewer rows than expected|checked gtest_rows '$program' '$first' 2"
  "fail|a ctest filter matching nothing|checked ctest_rows '$work' '^NoSuchTest$' 1"
  "pass|a ctest filter picking the two tests expected|checked ctest_rows '$work' '^(Passes|Skips)$' 2"
)
run_ctest() {
  local list=$1
  shift
  LUMIVANE_EXPECTED_SKIPS=${list:+$work/$list} bash "$repo/scripts/ci/run-ctest.sh" --test-dir "$work" "$@"
}
# shellcheck disable=SC2034 # steps_name is read by the sourced scripts.
checked() (
  steps_name="test"
  source "$repo/scripts/lib/steps.sh"
  source "$repo/scripts/lib/checked-runs.sh"
  "$@"
)
failures=0
for row in "${rows[@]}"; do
  IFS='|' read -r expected what command <<<"$row"
  if eval "$command" >"$work/log" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" = "$expected" ]; then
    echo "ok - $what ($got)"
  else
    echo "FAIL - $what ($got, expected $expected); its output:"
    cat "$work/log"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "all ${#rows[@]} rows as expected"
