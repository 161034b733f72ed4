#!/bin/sh
# End to end under Wine: plays an Ogg file through the engine's sound manager with the sound
# output captured into a file (capture.sh) and checks the capture against the reference PCM:
#   play-and-check.sh WINE_RUN PLAYER.exe FILE.ogg FILE.raw WORKDIR VOLUME STREAM_VOLUME
# The expected gain is VOLUME/100 x STREAM_VOLUME/100.
set -eu
wine_run=$1 player=$2 ogg=$3 raw=$4 work=$5 volume=$6 stream_volume=$7
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
capture=$work/capture-$volume-$stream_volume.raw
sh "$here/capture.sh" "$capture" "$wine_run" "$player" play "Z:$ogg" "$volume" "$stream_volume"
if [ ! -s "$capture" ]; then
  echo "nothing captured in $capture"
  exit 1
fi
gain=$(awk "BEGIN { print $volume / 100 * $stream_volume / 100 }")
"$wine_run" "$player" check "Z:$capture" "Z:$raw" "$gain"
