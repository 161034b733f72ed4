#!/usr/bin/env bash
# Runs a command inside the Wine harness and stops the harness after it, e.g.
#   scripts/with-wine.sh ctest --test-dir build/windows --output-on-failure -j8
#   scripts/with-wine.sh scripts/wine-run.sh build/windows/bin/core_tests.exe --gtest_filter=Log*
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
qyx_wine_start || exit 1
"$@"
exit $?
