#!/usr/bin/env bash
# Draws the program's icon (a teal tile with a white check mark over three digest bars) and
# writes src/res/Veskar.ico with the sizes Windows asks for. Needs ImageMagick; run it again
# only when the design changes, the .ico is kept in the repository.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 256x256 xc:none \
  -fill '#0f7c8c' -draw 'roundrectangle 8,8 247,247 44,44' \
  -fill '#d8f1f4' -draw 'roundrectangle 40,52 168,72 8,8' \
  -draw 'roundrectangle 40,100 140,120 8,8' -draw 'roundrectangle 40,148 110,168 8,8' \
  -stroke white -strokewidth 26 -fill none -draw 'stroke-linejoin round stroke-linecap round polyline 120,170 160,210 220,110' \
  "$tmp/icon-256.png"
for s in 16 24 32 48 64; do
  convert "$tmp/icon-256.png" -resize "${s}x${s}" "$tmp/icon-$s.png"
done
convert "$tmp/icon-16.png" "$tmp/icon-24.png" "$tmp/icon-32.png" "$tmp/icon-48.png" \
  "$tmp/icon-64.png" "$tmp/icon-256.png" "$root/src/res/Veskar.ico"
