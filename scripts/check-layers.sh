#!/usr/bin/env bash
# Fails on an include from a lower layer of src/ into a higher one, naming the file, the line and the
# include (every target exports src/, so the compiler alone would not refuse it). The layers, each
# allowed what follows it:
#   platform: platform               common: + common          framework: + framework
#   controls: + controls              library, engine: + themselves (side by side, neither the other)
#   views: + library, engine, views  shell: everything but companion
#   companion: platform, common, framework, controls, companion and the tag reader (library/tags)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

declare -A allowed=(
  [platform]="platform"
  [common]="platform common"
  [framework]="platform common framework"
  [controls]="platform common framework controls"
  [library]="platform common framework controls library"
  [engine]="platform common framework controls engine"
  [views]="platform common framework controls library engine views"
  [shell]="platform common framework controls library engine views shell"
  [companion]="platform common framework controls companion library/tags"
)

bad=0
for layer in "${!allowed[@]}"; do
  [[ -d "src/$layer" ]] || continue
  while IFS= read -r hit; do
    target="${hit#*#include \"}"
    ok=0
    for prefix in ${allowed[$layer]}; do
      [[ "$target" == "$prefix"/* ]] && ok=1
    done
    if ((!ok)); then
      echo "layers: ${hit%%:#include*}: src/$layer includes \"${target%\"*}\" from a layer it may not use" >&2
      bad=1
    fi
  done < <(grep -rnE '^#include "[a-z_]+/' "src/$layer" --include='*.h' --include='*.cpp' --include='*.c' |
           sed -E 's/^([^:]*:[0-9]+):(.*)$/\1:\2/')
done
for folder in src/*/; do
  folder="${folder%/}"
  [[ -n "${allowed[${folder#src/}]:-}" ]] || { echo "layers: $folder is in no layer of scripts/check-layers.sh" >&2; bad=1; }
done
if ((bad)); then
  echo "layers: move the code down, or call up through the layer's table of services (see README.md)." >&2
  exit 1
fi
echo "layers: no include from a lower layer into a higher one"
