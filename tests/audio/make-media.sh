#!/bin/sh
# Makes the Ogg Vorbis files of the audio tests with Debian's encoders, and beside each X.ogg
# the PCM that Debian's decoder gives for it, X.raw (oggdec -R: 16-bit little-endian samples,
# interleaved):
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
# 2 s of stereo 22050 Hz, a different tone on each side.
sox -n -b 16 -r 22050 -c 2 stereo22.wav synth 2 sine 330 sine 550 vol 0.7
oggenc -Q stereo22.wav -o stereo22.ogg
# A loop: exactly 441 periods of 441 Hz in 1 s of mono 44100 Hz, so its end meets its start.
sox -n -b 16 -r 44100 -c 1 loop.wav synth 1 sine 441 vol 0.5
oggenc -Q -q 6 loop.wav -o loop.ogg
# A tone that starts at its peak: 441 periods of 441 Hz in 1 s of mono 44100 Hz, a quarter
# period in (synthesised at the file's rate: the null input is 44100 Hz as well).
sox -r 44100 -c 1 -n -b 16 peak.wav synth 1.01 sine 441 vol 0.5 trim 25s 44100s
oggenc -Q -q 6 peak.wav -o peak.ogg
# 20 s of stereo 44100 Hz: a long file of many pages, streamed rather than kept decoded.
sox -R -n -b 16 -r 44100 -c 2 long.wav synth 20 pinknoise sine 220 vol 0.4
oggenc -Q long.wav -o long.ogg
rm -f mono.wav noise.wav stereo22.wav loop.wav peak.wav long.wav
for f in mono stereo noise stereo22 loop peak long; do
  oggdec -Q -R -o "$f.raw" "$f.ogg"
done
