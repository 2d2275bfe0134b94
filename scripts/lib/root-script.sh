#!/usr/bin/env bash
# The opening every root-making script shares (package.sh, check-package.sh, check-release.sh,
# check-arm64.sh), sourced once the script has read its arguments and set steps_name:
#   source "$(dirname "$0")/lib/root-script.sh" "${arguments[@]}"
# It names the script's folder (here) and the tree (repo), loads the root library, and runs the script
# again, whole, in root_isolate's namespaces (so what comes before this line runs twice, and must only read);
# the run's clock (started) starts there.
# Read by the scripts that source this one.
# shellcheck disable=SC2034
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck disable=SC2034
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=scripts/lib/release-root.sh
source "$(dirname "${BASH_SOURCE[0]}")/release-root.sh"
root_isolate "$@"
# Read by the scripts that source this one.
# shellcheck disable=SC2034
started=$(date +%s)
