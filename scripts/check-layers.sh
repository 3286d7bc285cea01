#!/usr/bin/env bash
# Fails on an include that crosses the layers, naming the file, the line and the include (every target
# exports src/, so the compiler alone would not refuse it). Usage: check-layers.sh [root], the
# project's folder by default.
#
# What it reads: every file under src/, apps/ and tools/ but the build and documentation files
# (CMakeLists.txt, *.cmake, *.md, *.txt, *.sh, *.py), as the preprocessor reads it: lines ending in a
# backslash joined to the next, each comment (/* */ over any number of lines, // to the end of the
# line) one space, and string, character and raw string literals passed over (a "/*" or a line in one
# starts nothing). Each line that is then "#" (or "%:") and "include", "include_next" or "import",
# with any spaces and comments between, is an include. Its name must be literal, in quotes or angle
# brackets: an include through a macro is refused (this check cannot see what it names). A quoted
# name is looked for beside the including file first, then, as an angle-bracket name, under src/;
# "." and ".." steps are followed. A name found in neither place (a system or third-party header) is
# not checked.
#
# The rules:
# - platform/testing (the test hooks) may be included only from itself; tests/, bench/ and fuzz/,
#   which this check does not read, use it freely.
# - In src/, each layer may include what follows it, which is what its CMake target links:
#   platform: platform               common: platform, common
#   framework: platform, framework   controls: platform, framework, controls
#   library/tags (the tag reader): platform and itself
#   library: platform, common, framework, controls, the tag reader, library
#   engine: platform, engine (side by side with library, neither using the other)
#   views: platform, common, framework, controls, the tag reader, library, engine, views
#   shell: everything but companion
#   companion: platform, common, framework, controls, the tag reader and companion
# - apps/ and tools/ may include any layer.
set -euo pipefail
root="${1:-$(dirname "${BASH_SOURCE[0]}")/..}"
cd "$root"

declare -A allowed=(
  [platform]="platform"
  [platform/testing]="platform platform/testing"
  [common]="platform common"
  [framework]="platform framework"
  [controls]="platform framework controls"
  [library/tags]="platform library/tags"
  [library]="platform common framework controls library/tags library"
  [engine]="platform engine"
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
    platform/testing/*) layer=platform/testing ;;
    *) layer="${1%%/*}" ;;
  esac
}

# Prints "file<TAB>line<TAB>include" for each include of the files named on its input (one a line),
# where include is what follows the directive's name with comments made spaces and the ends trimmed.
# `line` is the line where the directive begins.
read_includes() {
  xargs -d '\n' awk '
    FNR == 1 { carry = ""; code = ""; start = 0; in_comment = 0; raw_end = "" }
    # The rest of the logical line `s` (comments and literals handled), appended to `code`; sets
    # in_comment or raw_end when the line ends inside a comment or a raw string.
    function scan(s,    i, c, word, d, found) {
      while (length(s) > 0) {
        if (in_comment) {
          i = index(s, "*/")
          if (!i) return
          s = substr(s, i + 2); in_comment = 0; code = code " "; continue
        }
        if (raw_end != "") {
          i = index(s, raw_end)
          if (!i) { code = code s; return }
          code = code substr(s, 1, i + length(raw_end) - 1); s = substr(s, i + length(raw_end)); raw_end = ""
          continue
        }
        if (!match(s, /\/\*|\/\/|"|'\''/)) { code = code s; return }
        code = code substr(s, 1, RSTART - 1); c = substr(s, RSTART, RLENGTH); s = substr(s, RSTART + RLENGTH)
        word = ""
        if (match(code, /[A-Za-z0-9_]+$/)) word = substr(code, RSTART)
        if (c == "//") return
        if (c == "/*") { in_comment = 1; continue }
        if (c == "\"" && word ~ /^(u8|u|U|L)?R$/ && match(s, /^[^ ()\\\t]*\(/)) {
          d = substr(s, 1, RLENGTH - 1); code = code "\"" d "("; s = substr(s, RLENGTH + 1)
          raw_end = ")" d "\""; continue
        }
        # A quote after a number is a digit separator (1'\''000), after a prefix (L, u, U, u8) a literal.
        if (c == "'\''" && word != "" && word !~ /^(u8|u|U|L)$/) { code = code c; continue }
        if (c == "\"") found = match(s, /^([^"\\]|\\.)*"/)
        else found = match(s, /^([^'\''\\]|\\.)*'\''/)
        if (!found) { code = code c s; return }
        code = code c substr(s, 1, RLENGTH); s = substr(s, RLENGTH + 1)
      }
    }
    {
      if (carry == "" && !in_comment && raw_end == "") start = FNR
      line = carry $0; carry = ""
      if (line ~ /\\$/) { carry = substr(line, 1, length(line) - 1); next }
      scan(line)
      if (in_comment || raw_end != "") next
      if (match(code, /^[ \t\f\v]*(#|%:)[ \t\f\v]*(include_next|include|import)/)) {
        rest = substr(code, RSTART + RLENGTH)
        if (rest == "" || rest ~ /^[ \t\f\v"<]/) {
          gsub(/^[ \t\f\v]+|[ \t\f\v]+$/, "", rest)
          printf "%s\t%d\t%s\n", FILENAME, start, rest
        }
      }
      code = ""
    }'
}

bad=0
refuse() {
  echo "layers: $1" >&2
  bad=1
}

while IFS=$'\t' read -r file line include; do
  if [[ "$include" =~ ^\"([^\"]+)\"$ ]]; then
    bracket='"'
  elif [[ "$include" =~ ^\<([^\>]+)\>$ ]]; then
    bracket='<'
  else
    refuse "$file:$line: #include $include: refused, an include must name its file in quotes or angle brackets"
    continue
  fi
  name="${BASH_REMATCH[1]}"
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
  layer_of "${resolved#src/}"
  to="$layer"
  if [[ "$file" != src/* ]]; then
    [[ "$to" == platform/testing ]] &&
      refuse "$file:$line: includes $include (src/platform/testing): the test hooks are for tests/, bench/ and fuzz/"
    continue
  fi
  layer_of "${file#src/}"
  from="$layer"
  [[ -n "${allowed[$from]:-}" ]] || continue
  if [[ " ${allowed[$from]} " != *" $to "* ]]; then
    if [[ "$to" == platform/testing ]]; then
      refuse "$file:$line: src/$from includes $include (src/platform/testing): the test hooks are for tests/, bench/ and fuzz/"
    else
      refuse "$file:$line: src/$from includes $include (src/$to), a layer it may not use"
    fi
  fi
done < <(find src apps tools -type f ! -name CMakeLists.txt ! -name '*.cmake' ! -name '*.md' ! -name '*.txt' \
           ! -name '*.sh' ! -name '*.py' 2>/dev/null | LC_ALL=C sort | read_includes)
for folder in src/*/; do
  folder="${folder%/}"
  [[ -n "${allowed[${folder#src/}]:-}" ]] || refuse "$folder is in no layer of scripts/check-layers.sh"
done
if ((bad)); then
  echo "layers: move the code down, or call up through the layer's table of services (see README.md)." >&2
  exit 1
fi
echo "layers: no include from a lower layer into a higher one"
