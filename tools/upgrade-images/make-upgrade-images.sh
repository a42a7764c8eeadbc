#!/usr/bin/env bash
# Draws the update dialog's picture and the title bar's "new version" badge
# (rc/imgs/upgrade.png, rc/imgs/new.png) with ImageMagick's own shapes.
set -euo pipefail
out="$(cd "$(dirname "$0")/../../rc/imgs" && pwd)"
convert -size 86x78 xc:none \
  -fill '#E8F0FE' -draw 'circle 43,39 43,3' \
  -fill '#377BF6' -draw 'circle 43,39 43,13' \
  -fill '#FFFFFF' -draw 'polygon 43,22 56,38 48,38 48,54 38,54 38,38 30,38' \
  "PNG32:$out/upgrade.png"
convert -size 30x13 xc:none \
  -fill '#FF4D4F' -draw 'roundrectangle 0,0 29,12 6,6' \
  -fill '#FFFFFF' -font DejaVu-Sans-Bold -pointsize 9 -gravity center -annotate +0+0 'NEW' \
  "PNG32:$out/new.png"
