#!/bin/sh
# The seeds of ogg_stream_fuzz, made at test time (no sound file is kept in the tree):
#   make-ogg-seeds.sh FOLDER
# The audio tests' files (tests/audio/make-media.sh), without their reference PCM, and three
# chained files: a second link with another channel count, one at another rate, and one whose
# identification header is refused (vorbis version 1; the target rewrites the page CRCs).
set -eu
out=${1:?usage: make-ogg-seeds.sh FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
sh "$here/../audio/make-media.sh" "$out"
cd "$out"
rm -f ./*.raw
cat loop.ogg stereo.ogg >chained-channels.ogg
cat loop.ogg mono.ogg >chained-rate.ogg
# The version field is 7 bytes into the body of the second link's first page.
segments=$(od -An -tu1 -j26 -N1 stereo.ogg | tr -d ' ')
at=$(($(wc -c <loop.ogg) + 27 + segments + 7))
cp chained-channels.ogg chained-refused-link.ogg
printf '\001' | dd of=chained-refused-link.ogg bs=1 seek="$at" conv=notrunc status=none
