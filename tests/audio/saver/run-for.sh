#!/bin/sh
# Runs a screensaver full screen for a while and ends it with a key press, as a user would:
#   run-for.sh SECONDS SAVER.exe
set -u
seconds=$1 saver=$2
wine "$saver" /s >/dev/null 2>&1 &
pid=$!
sleep "$seconds"
xdotool key space >/dev/null 2>&1 || true
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the screensaver did not end on the key press; stopping it"
  kill "$pid" 2>/dev/null || true
fi
wait "$pid" 2>/dev/null || true
