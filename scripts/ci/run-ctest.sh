#!/usr/bin/env bash
# ctest as every check of the project runs it: a run that finds no test fails (--no-tests=error), and with
# LUMIVANE_EXPECTED_SKIPS naming a list (CI sets .ci/expected-skips) a skipped or disabled test that the list
# does not hold for this release fails the run too, since a skip counts as a pass in ctest's own verdict.
# Usage: run-ctest.sh CTEST_ARGUMENTS... (all passed to ctest; its output passes through unchanged).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export steps_name=run-ctest
# shellcheck source=scripts/lib/checked-runs.sh
source "$here/../lib/steps.sh"
# shellcheck source=scripts/lib/checked-runs.sh
source "$here/../lib/checked-runs.sh"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --no-tests=error "$@" 2>&1 | tee "$log" || status=$?
# The summary names each test that did not run: "  12 - Name (Skipped)" or "(Disabled)", a GoogleTest row
# with "  # GetParam() = ..." after its name.
mapfile -t skipped < <(sed -n '/^The following tests did not run:/,/^$/{
  s/^[[:space:]]*[0-9][0-9]* - \(.*\) (\(Skipped\|Disabled\))$/\1/; T; s/  # GetParam() = .*//; p; }' "$log")
unexpected=0
for name in "${skipped[@]}"; do
  skip_is_expected "$name" || unexpected=$((unexpected + 1))
done
[ "$unexpected" -eq 0 ] || { say "$unexpected test(s) skipped that the list of expected skips does not hold"; exit 1; }
exit "$status"
