#!/usr/bin/env bash
# Fails on an include from a lower layer of src/ into a higher one, naming the file, the line and the
# include (every target exports src/, so the compiler alone would not refuse it). Every spelling the
# compiler takes is read: "#" and "include" indented or apart, quotes or angle brackets, and a path
# relative to the including file ("../shell/A.h"); an include that names no file under src/ (a system
# or third-party header) is not checked. The layers, each allowed what follows it:
#   platform: platform               common: + common          framework: + framework
#   controls: + controls              library/tags (the tag reader): platform and itself only
#   library: + the tag reader, library    engine: + engine (side by side with library, neither the other)
#   views: + the tag reader, library, engine, views        shell: everything but companion
#   companion: platform, common, framework, controls, the tag reader and companion
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

declare -A allowed=(
  [platform]="platform"
  [common]="platform common"
  [framework]="platform common framework"
  [controls]="platform common framework controls"
  [library/tags]="platform library/tags"
  [library]="platform common framework controls library/tags library"
  [engine]="platform common framework controls engine"
  [views]="platform common framework controls library/tags library engine views"
  [shell]="platform common framework controls library/tags library engine views shell"
  [companion]="platform common framework controls library/tags companion"
)

# Sets `resolved` to the path with its "." and ".." steps taken ("src/views/../shell/A.h" is
# "src/shell/A.h"); a path that climbs above its start keeps the leading "..".
normalise() {
  local -a parts kept=()
  local part IFS=/
  read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    case "$part" in
      "" | .) ;;
      ..) if ((${#kept[@]})) && [[ "${kept[-1]}" != .. ]]; then unset 'kept[-1]'; else kept+=(..); fi ;;
      *) kept+=("$part") ;;
    esac
  done
  resolved="${kept[*]}"
}

# Sets `layer` to the layer of a path under src/ ("library/tags/Id3Tags.h" is the tag reader's).
layer_of() {
  case "$1" in
    library/tags/*) layer=library/tags ;;
    *) layer="${1%%/*}" ;;
  esac
}

bad=0
include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
while IFS= read -r hit; do
  file="${hit%%:*}"
  rest="${hit#*:}"
  line="${rest%%:*}"
  text="${rest#*:}"
  [[ "$text" =~ $include_line ]] || continue
  bracket="${BASH_REMATCH[1]}"
  name="${BASH_REMATCH[2]}"
  # A quoted name is looked for beside the including file first, then (as an angle-bracket one) on the
  # include path, where src/ is.
  if [[ "$bracket" == '"' && -f "${file%/*}/$name" ]]; then
    normalise "${file%/*}/$name"
  elif [[ -f "src/$name" ]]; then
    normalise "src/$name"
  else
    continue
  fi
  [[ "$resolved" == src/* ]] || continue
  layer_of "${file#src/}"
  from="$layer"
  [[ -n "${allowed[$from]:-}" ]] || continue
  layer_of "${resolved#src/}"
  if [[ " ${allowed[$from]} " != *" $layer "* ]]; then
    close='"'
    [[ "$bracket" == '<' ]] && close='>'
    echo "layers: $file:$line: src/$from includes $bracket$name$close (src/$layer), a layer it may not use" >&2
    bad=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' src \
           --include='*.h' --include='*.hpp' --include='*.inl' --include='*.c' --include='*.cc' --include='*.cpp')
for folder in src/*/; do
  folder="${folder%/}"
  [[ -n "${allowed[${folder#src/}]:-}" ]] || { echo "layers: $folder is in no layer of scripts/check-layers.sh" >&2; bad=1; }
done
if ((bad)); then
  echo "layers: move the code down, or call up through the layer's table of services (see README.md)." >&2
  exit 1
fi
echo "layers: no include from a lower layer into a higher one"
