#!/bin/sh
# The loading screen's and the overlay's pictures, drawn afresh at every build:
# make-loading-pictures.sh OUTPUT_DIRECTORY
set -e
out=$1
mkdir -p "$out"
font=DejaVu-Sans-Bold
# ImageMagick writes a TGA's rows top row first while its header says bottom row first, so
# every TGA is flipped before it is written: readers that follow the header see it upright.

# Stretched over the whole screen, so a plain gradient with the title keeps well.
convert -size 512x512 gradient:'#101830-#304868' \
  -font "$font" -pointsize 44 -fill '#d8e0f0' -gravity center -annotate +0+0 'vellmora' \
  -quality 90 "$out/loader.jpg"

# Lower right: a translucent band with the word shown while the scene loads.
convert -size 256x128 xc:none \
  -fill 'rgba(0,0,0,0.55)' -draw 'roundrectangle 16,40 240,104 12,12' \
  -font "$font" -pointsize 30 -fill white -gravity center -annotate +0+8 'Loading' \
  -flip -compress none "$out/4loader_rd.tga"
for corner in ld lu ru; do
  convert -size 1x1 xc:none -compress none "$out/4loader_$corner.tga"
done

# Glyphs: white on transparent, so the effect's colour tints them.
glyph() {
  convert -size 64x64 xc:none -font "$font" -pointsize 54 -fill white -gravity center \
    -annotate +0+0 "$2" -flip -compress none "$out/digit_$1.tga"
}
for d in 0 1 2 3 4 5 6 7 8 9; do
  glyph "$d" "$d"
done
glyph a a
glyph p p
glyph m m
glyph dot .
glyph ddot :
