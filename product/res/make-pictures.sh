#!/usr/bin/env bash
# Draws the programs' pictures with ImageMagick: the side picture of both main windows and
# the button glyphs, each glyph two 16x16 images side by side, normal and
# disabled, on a background colour that its bottom-left pixel gives as transparent.
# Run by hand when a picture changes; the GIFs are kept in the tree.
set -euo pipefail
cd "$(dirname "$0")"
convert=/usr/bin/convert
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
back='#FF00FF'

# 81 by 169: a blue gradient with the product's name written upwards.
$convert -size 169x81 gradient:'#1C2E8C'-'#8282EE' -rotate 90 \
  -fill '#FFFFFF' -stroke '#101850' -strokewidth 1 \
  \( -size 169x81 xc:none -font "$font" -pointsize 34 -fill white -stroke '#101850' \
     -gravity center -annotate 0 'Vorlek' -rotate -90 \) -gravity center -composite \
  -fill '#FFFFFF' -stroke none -font "$font" -pointsize 12 -gravity south -annotate +0+6 'v2.5' \
  -fill none -stroke '#101850' -draw 'rectangle 0,0 80,168' \
  +dither -colors 64 vorlek.gif

glyph() {  # name, drawing primitives... : normal on the left, greyed copy on the right
  local name=$1; shift
  $convert -size 16x16 xc:"$back" "$@" +antialias /tmp/glyph-n.png
  $convert /tmp/glyph-n.png -fill '#808080' +opaque "$back" /tmp/glyph-d.png
  $convert /tmp/glyph-n.png /tmp/glyph-d.png +append +dither -colors 16 "$name.gif"
  rm -f /tmp/glyph-n.png /tmp/glyph-d.png
}

# "&Dalej": a green arrow to the right.
glyph next +antialias -fill '#008000' -stroke '#004000' \
  -draw 'polygon 2,6 8,6 8,2 14,8 8,14 8,10 2,10'
# "&Anuluj": a red cross.
glyph cancel +antialias -stroke '#C00000' -strokewidth 3 -draw 'line 4,4 11,11' -draw 'line 11,4 4,11'
# "&OK": a green tick.
glyph ok +antialias -stroke '#008000' -strokewidth 2 -draw 'line 3,8 6,11' -draw 'line 6,11 12,4'
# The folder button: an open yellow folder.
glyph folder +antialias -fill '#E0C040' -stroke '#806000' \
  -draw 'polygon 1,4 6,4 7,5 14,5 14,13 1,13' -fill '#F8E080' -draw 'polygon 3,7 15,7 13,13 1,13'
