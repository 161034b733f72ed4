# Ends a running screensaver as a user would: a key press, then up to 10 s for it to go; one
# that stays is stopped. POSIX sh, sourced by scripts/run.sh and the audio tests' run-for.sh:
#   qyx_end_saver PID
# Returns 1 when the screensaver had to be stopped.
qyx_end_saver() {
  xdotool key space >/dev/null 2>&1 || true
  for _ in $(seq 1 50); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$1" 2>/dev/null; then
    echo "The screensaver did not end on the key press; stopping it"
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    return 1
  fi
  wait "$1" 2>/dev/null || true
}
