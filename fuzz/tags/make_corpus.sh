#!/usr/bin/env bash
# Seeds for the tag fuzz targets: the files the tests generate, one folder per target.
# Usage: fuzz/tags/make_corpus.sh OUTPUT_FOLDER  (then: build/bin/tags_mp3_fuzz OUTPUT_FOLDER/mp3)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$1"
files="$(mktemp -d)"
trap 'rm -rf "$files"' EXIT
/usr/bin/python3 "$here/../../tests/library/tags/make_tag_files.py" "$files"
for target in mp3 ape ogg flac wma m4a; do mkdir -p "$out/$target"; done
# ID3v2 tags with their flags set as writers set them.
/usr/bin/python3 "$here/make_id3_flag_seeds.py" "$out/mp3"
# Blocks, frames, atoms, pages and items that are empty, shorter or longer than they say, in every format.
/usr/bin/python3 "$here/make_edge_seeds.py" "$out"
for f in "$files"/*; do
  case "${f,,}" in
    *.mp3) cp "$f" "$out/mp3/" ;;
    *.wav) cp "$f" "$out/ape/" ;;
    *.ogg) cp "$f" "$out/ogg/" ;;
    *.flac) cp "$f" "$out/flac/" ;;
    *.wma) cp "$f" "$out/wma/" ;;
    *.m4a) cp "$f" "$out/m4a/" ;;
  esac
done
