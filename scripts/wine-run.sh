#!/usr/bin/env bash
# Runs one Windows program under Wine: wine-run.sh PROGRAM.exe [ARGS...]
# It is the windows configuration's CMAKE_CROSSCOMPILING_EMULATOR, so ctest runs every test
# program through it. Inside the harness of scripts/test.sh or scripts/with-wine.sh (one
# persistent wineserver for the run) it only starts the program; called on its own it sets up
# the environment, display and prefix for this one program first.
#
# The program's output goes through a file: Wine processes that a program starts and that
# outlive it (the prefix's services, explorer.exe for the desktop) would otherwise keep the
# caller's pipe open, and ctest waits for the pipe to close until the test times out.
set -uo pipefail
if [ "${QYX_WINE_HARNESS:-}" != 1 ]; then
  source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
  qyx_wine_env || exit 1
fi
output=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
wine "$@" </dev/null >"$output" 2>&1
status=$?
cat "$output"
# A program that ends before printing anything leaves no other trace of why.
if [ $status != 0 ] && [ ! -s "$output" ]; then
  echo "wine-run: $1 ended with status $status and printed nothing" >&2
fi
rm -f "$output"
exit $status
