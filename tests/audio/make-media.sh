#!/bin/sh
# Makes the Ogg Vorbis files of the audio tests with Debian's encoders:
#   make-media.sh FOLDER
# sox synthesises the signals; oggenc and sox's own Vorbis writer encode them.
set -eu
out=${1:?usage: make-media.sh FOLDER}
mkdir -p "$out"
cd "$out"
# 1.5 s of mono 22050 Hz: 33075 samples.
sox -n -b 16 -r 22050 -c 1 mono.wav synth 1.5 sine 440
oggenc -Q mono.wav -o mono.ogg
# 0.25 s of stereo 44100 Hz, encoded by sox: 11025 samples.
sox -n -r 44100 -c 2 stereo.ogg synth 0.25 sine 300 sine 500
# 6 s of noise at 8000 Hz (the same noise every run): many pages, for cuts at page boundaries.
sox -R -n -b 16 -r 8000 -c 1 noise.wav synth 6 whitenoise
oggenc -Q -q 10 noise.wav -o noise.ogg
rm -f mono.wav noise.wav
