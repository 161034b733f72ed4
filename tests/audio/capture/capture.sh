#!/bin/sh
# Runs a command with Wine's sound output going into a file:
#   capture.sh OUT.raw COMMAND [ARGS...]
# ALSA's default device becomes a file device, so what the program plays through winmm lands in
# OUT.raw as Wine hands it to ALSA (16-bit samples, interleaved, in the format the program
# opened). ALSA reads its configuration from $HOME/.asoundrc, so the command runs with a HOME of
# its own; set WINEPREFIX first (scripts/wine-env.sh does), since Wine's default follows HOME.
# The file is complete once the command has ended.
set -eu
out=${1:?usage: capture.sh OUT.raw COMMAND [ARGS...]}
shift
case $out in
  /*) ;;
  *) out=$(pwd)/$out ;;
esac
home=$(mktemp -d "${TMPDIR:-/tmp}/capture-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
rm -f "$out"
cat >"$home/.asoundrc" <<ASOUND
pcm.!default { type file  slave.pcm "null"  file "$out"  format "raw" }
ctl.!default { type hw card 0 }
ASOUND
status=0
HOME=$home "$@" || status=$?
exit $status
