#!/bin/sh
# The shipped media archive, reproducible from the tree:
#   make-media.sh EMULATOR QYXSCENE QYXRAR DIR ARCHIVE
# qyxscene writes the scene, its pictures and its sounds as PCM into DIR; oggenc encodes the
# sounds as Ogg Vorbis under the names the scene uses; qyxrar packs everything, directories
# first, not solid. EMULATOR runs the two tools ("-" for none: a host build).
set -eu
emulator=$1 scene=$2 rar=$3 dir=$4 archive=$5

run() {
  if [ "$emulator" = "-" ]; then "$@"; else "$emulator" "$@"; fi
}

rm -rf "$dir"
mkdir -p "$dir/Textures" "$dir/Sounds"
run "$scene" "$dir"

# Fixed stream serial numbers: the same input gives the same bytes.
serial=1
for wave in "$dir"/Sounds/*.wav; do
  # Effects are small mono sounds; the music keeps more of its detail.
  quality=1
  case "$wave" in */music.wav) quality=3 ;; esac
  oggenc -Q -q "$quality" --serial "$serial" -o "${wave%.wav}.ogg" "$wave"
  rm -f "$wave"
  serial=$((serial + 1))
done

# Pictures and sounds are compressed already: stored, so loading costs no unpacking.
set -- -d Textures -d Sounds -m3 "Main.STR=$dir/Main.STR"
while IFS= read -r name; do
  [ "$name" = Main.STR ] && continue
  path="$dir/$(printf '%s' "$name" | tr '\\' '/')"
  case "$name" in
    *.tga) set -- "$@" -m3 "$name=$path" ;;
    *) set -- "$@" -m0 "$name=$path" ;;
  esac
done < "$dir/members.txt"
run "$rar" "$archive" "$@"
