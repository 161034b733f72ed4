#!/bin/sh
# Runs a screensaver full screen for a while and ends it with a key press, as a user would:
#   run-for.sh SECONDS SAVER.exe
set -u
seconds=$1 saver=$2
. "$(cd "$(dirname "$0")" && pwd)/../../../scripts/end-saver.sh"
wine "$saver" /s >/dev/null 2>&1 &
pid=$!
sleep "$seconds"
qyx_end_saver "$pid" || true
