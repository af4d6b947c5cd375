#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws Tivor's pictures and its icon. The generated files are committed; run this again
# after changing a drawing. Needs ImageMagick, icoutils and fonts-liberation2.
set -euo pipefail
cd "$(dirname "$0")"
bold=/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# An open book: two pages with lines of text, the left one with a "T".
book() {  # size out.png
    local s=$1 out=$2
    convert -size 256x256 xc:none \
        -fill '#1d4e89' -draw 'roundrectangle 14,40 242,226 22,22' \
        -fill '#ffffff' -draw 'polygon 28,56 124,68 124,214 28,202' \
        -fill '#f3f7fc' -draw 'polygon 132,68 228,56 228,202 132,214' \
        -fill '#1d4e89' -draw 'rectangle 124,64 132,216' \
        -fill '#e8a33d' -font "$bold" -pointsize 104 -draw "text 40,176 'T'" \
        -stroke '#9bb4d3' -strokewidth 8 \
        -draw 'line 148,96 212,88' -draw 'line 148,124 212,116' \
        -draw 'line 148,152 212,144' -draw 'line 148,180 196,174' \
        -resize "${s}x${s}" "$out"
}

for s in 16 32 48 256; do book "$s" "$work/icon-$s.png"; done
cp "$work/icon-256.png" tivor-256.png
convert "$work/icon-16.png" -colors 255 PNG8:"$work/icon8-16.png"
convert "$work/icon-32.png" -colors 255 PNG8:"$work/icon8-32.png"
convert "$work/icon-48.png" -colors 255 PNG8:"$work/icon8-48.png"
for s in 16 32 48; do cp "$work/icon-$s.png" "tivor-$s.png"; done
icotool -c -o tivor.ico \
    "$work/icon8-48.png" "$work/icon8-32.png" "$work/icon8-16.png" \
    "$work/icon-256.png" "$work/icon-48.png" "$work/icon-32.png" "$work/icon-16.png"

# The window background: a deep blue band at the top (behind the version) and at the
# bottom (behind the logo and credit line), a pale sky between them for the panes.
convert -size 797x459 gradient:'#ffffff-#d9e8f6' \
    -fill '#c7dbef70' -draw 'circle 700,300 790,380' -draw 'circle 60,120 120,170' \
    \( -size 797x74 gradient:'#1d4e89-#2b66a8' \) -geometry +0+0 -composite \
    \( -size 797x100 gradient:'#2b66a8-#173d66' \) -geometry +0+359 -composite \
    -fill '#e8a33d' -draw 'rectangle 0,74 797,77' -draw 'rectangle 0,356 797,359' \
    -quality 90 background.jpg

# The bottom-left logo: the program's name beside a small book.
convert -size 156x55 gradient:'#2b66a8-#1d4e89' \
    \( "$work/icon-48.png" -resize 40x40 \) -geometry +8+7 -composite \
    -fill white -font "$bold" -pointsize 24 -draw "text 54,36 'Tivor'" \
    -quality 92 logo.jpg

# The About picture: the book and the two languages it joins.
convert -size 391x182 gradient:'#ffffff-#e3eef9' \
    \( tivor-256.png -resize 150x150 \) -geometry +16+16 -composite \
    -fill '#1d4e89' -font "$bold" -pointsize 30 -draw "text 190,80 'English'" \
    -stroke '#e8a33d' -strokewidth 4 -draw 'line 214,104 290,104' \
    -fill '#e8a33d' -stroke none -draw 'polygon 206,104 220,94 220,114' \
    -draw 'polygon 298,104 284,94 284,114' \
    -fill '#1d4e89' -pointsize 30 -draw "text 190,150 'Indonesia'" \
    -quality 92 about.jpg

# Button pictures on a magenta key colour, which becomes transparent; drawn without
# anti-aliasing so no edge pixel is tinted by the key colour.
button() {  # out.gif draw-args...
    local out=$1
    shift
    convert -size 32x32 xc:'#ff00ff' +antialias "$@" -fill none \
        -transparent '#ff00ff' "$out"
}
button add.gif -fill '#2e9d3a' -stroke '#1c6b25' -strokewidth 1 \
    -draw 'roundrectangle 13,4 19,28 2,2' -draw 'roundrectangle 4,13 28,19 2,2'
button save.gif -fill '#2b66a8' -stroke '#173d66' -strokewidth 1 \
    -draw 'roundrectangle 4,4 28,28 3,3' \
    -fill '#ffffff' -stroke none -draw 'rectangle 9,5 23,13' \
    -fill '#173d66' -draw 'rectangle 18,6 21,12' \
    -fill '#dfe8f2' -draw 'rectangle 8,18 24,27'
button delete.gif -stroke '#b3261e' -strokewidth 6 \
    -draw 'line 8,8 24,24' -draw 'line 24,8 8,24'
icotool -l tivor.ico
