#!/usr/bin/env bash
# Renders every picture of a skin archive into one contact sheet, to look the skin over.
#   tools/skinpack/contact-sheet.sh ARCHIVE OUT.png [BACKGROUND] [SCALE]
# BACKGROUND defaults to the window colour #292D36 (use e.g. '#ECECEC' for the light menus);
# SCALE (percent, default 200) enlarges the small pictures with hard pixels so that edges show; every
# cell is at most 180 x 120, so the large pictures are shown smaller.
# Needs skinpack (SKINPACK, default build/bin/skinpack) and ImageMagick's montage.
set -euo pipefail
archive=${1:?archive}
out=${2:?output png}
background=${3:-#292D36}
scale=${4:-200}
here="$(cd "$(dirname "$0")/../.." && pwd)"
skinpack=${SKINPACK:-$here/build/bin/skinpack}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$skinpack" extract "$archive" "$work/entries" >/dev/null
mapfile -d '' pictures < <(cd "$work/entries" && find . -type f ! -iname '*.txt' -print0 | sort -z)
((${#pictures[@]})) || { echo "contact-sheet: no pictures in $archive" >&2; exit 1; }
mkdir -p "$work/scaled"
args=()
for i in "${!pictures[@]}"; do
  picture=${pictures[$i]#./}
  # ImageMagick reads "[...]" in a name as a frame selection: work on a copy with a plain name.
  extension=png
  [[ ${picture##*/} == *.* ]] && extension=${picture##*.}
  cp "$work/entries/$picture" "$work/scaled/in.$extension"
  # .ico files show every size side by side.
  convert "$work/scaled/in.$extension" -background none +append -filter point -resize "${scale}%" \
    "$work/scaled/$i.png"
  args+=(-label "$picture" "$work/scaled/$i.png")
done
font=$(fc-match -f '%{file}' 'WenQuanYi Micro Hei' 2>/dev/null || true)
montage -background "$background" -fill '#C5CBD6' ${font:+-font "$font"} -pointsize 10 \
  -geometry '180x120>+6+6' -tile 9x "${args[@]}" "$out"
echo "contact-sheet: ${#pictures[@]} pictures in $out"
