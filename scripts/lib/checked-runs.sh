#!/usr/bin/env bash
# Checks that cannot pass on nothing, sourced after steps.sh by the scripts that run tests: a
# GoogleTest filter must pick exactly the rows expected, and a skip in CI must be one CI expects. The list of
# expected skips is the file LUMIVANE_EXPECTED_SKIPS names (CI: .ci/expected-skips); without it, a skip is
# only reported, as on a developer's machine.

# this_release: the running system's codename (bookworm, trixie), or "unknown".
this_release() {
  # shellcheck source=/dev/null
  (. /etc/os-release 2>/dev/null && printf '%s\n' "${VERSION_CODENAME:-unknown}") || echo unknown
}

# skip_is_expected NAME: whether a check named NAME may skip here. Each line of the list is
# "RELEASE NAME-REGEX REASON" (RELEASE "any" for every one; the regular expression, extended, matches the
# whole name); blank lines and lines starting with # are left out. Says why on a skip either way.
skip_is_expected() {
  local name=$1 list=${LUMIVANE_EXPECTED_SKIPS:-} release pattern reason here_release
  if [ -z "$list" ]; then
    say "skipped: $name"
    return 0
  fi
  [ -f "$list" ] || { say "the list of expected skips $list is not there"; return 1; }
  here_release=$(this_release)
  while read -r release pattern reason; do
    [[ -z "$release" || "$release" == \#* ]] && continue
    if [[ "$release" == any || "$release" == "$here_release" ]] && [[ "$name" =~ ^($pattern)$ ]]; then
      say "skipped, as expected on $here_release: $name ($reason)"
      return 0
    fi
  done <"$list"
  say "skipped, and not on the list of expected skips for $here_release: $name"
  return 1
}

# gtest_rows BINARY FILTER EXPECTED: fails unless FILTER picks exactly EXPECTED of BINARY's tests, so that a
# filter which matches nothing (GoogleTest then runs nothing and passes) or a row renamed away is seen; no
# filter may pick none.
gtest_rows() {
  local listing picked
  listing=$("$1" --gtest_list_tests --gtest_filter="$2") || { say "$1 could not list its tests"; return 1; }
  # Test names are indented under their suite's line.
  picked=$(grep -c '^  ' <<<"$listing" || true)
  if [ "$picked" -eq 0 ] || [ "$picked" -ne "$3" ]; then
    say "the filter $2 picks $picked rows of ${1##*/}, not the $3 expected"
    return 1
  fi
}

# ctest_rows BUILD_DIR REGEX EXPECTED [CTEST_ARGUMENTS...]: the same for ctest -R REGEX in BUILD_DIR.
ctest_rows() {
  local dir=$1 regex=$2 expected=$3 listing picked
  shift 3
  listing=$(ctest --test-dir "$dir" -N -R "$regex" "$@") || { say "ctest could not list the tests of $dir"; return 1; }
  picked=$(grep -cE '^ *Test +#[0-9]+: ' <<<"$listing" || true)
  if [ "$picked" -eq 0 ] || [ "$picked" -ne "$expected" ]; then
    say "ctest -R '$regex' picks $picked tests in $dir, not the $expected expected"
    return 1
  fi
}

# patient_tries N: N polls, stretched by LUMIVANE_TIMEOUT_SCALE (a factor from 1 to 20, as harness/Patience.h
# reads it) where everything runs slower.
patient_tries() {
  awk -v n="$1" -v s="${LUMIVANE_TIMEOUT_SCALE:-1}" 'BEGIN { if (s !~ /^[0-9]+([.][0-9]+)?$/ || s < 1 || s > 20) s = 1; printf "%d\n", n * s }'
}
