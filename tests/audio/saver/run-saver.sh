#!/bin/sh
# The screensaver heard under Wine: runs a screensaver program (the test's own, whose scene
# has a looping "Music" node at 440 Hz and an "Effect" node at 1000 Hz, or the shipped one)
# full screen with the given Music and SFX settings for VELLMORA_SOUND_SECONDS (8), its sound
# output captured (../capture/capture.sh), and checks what was heard:
#   run-saver.sh WINE_RUN SAVER.exe PLAYER.exe WORKDIR MUSIC SFX EXPECT [HZ]
# EXPECT: silence, tone HZ (that tone alone) or sound (anything but silence).
set -eu
wine_run=$1 saver=$2 player=$3 work=$4 music=$5 sfx=$6
shift 6
here=$(cd "$(dirname "$0")" && pwd)
key='HKCU\Software\VASMOREL Studio\Vellmora 3D Screensaver'
mkdir -p "$work"
capture=$work/$(basename "$saver" .exe)-music$music-sfx$sfx.raw
# The settings the program reads at its start; the defaults again afterwards.
restore() {
  wine reg delete "$key" /v Music /f >/dev/null 2>&1 || true
  wine reg delete "$key" /v SFX /f >/dev/null 2>&1 || true
}
trap restore EXIT
wine reg add "$key" /v Music /t REG_DWORD /d "$music" /f >/dev/null 2>&1
wine reg add "$key" /v SFX /t REG_DWORD /d "$sfx" /f >/dev/null 2>&1
sh "$here/../capture/capture.sh" "$capture" sh "$here/run-for.sh" "${VELLMORA_SOUND_SECONDS:-8}" "$saver"
"$wine_run" "$player" hear "Z:$capture" "$@"
