#!/usr/bin/env bash
# The layer check over small trees made here: a tree whose includes all keep the layers (with lookalikes
# in comments and literals) passes; the same tree with one bad include added, in each spelling the
# check reads, fails and names that file and line. Then the project's own tree passes.
# Usage: CheckLayersTest.sh <project folder>
set -uo pipefail
project="$1"
check="$project/scripts/check-layers.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The tree that keeps the layers, in folder $1.
make_good_tree() {
  local t="$1"
  mkdir -p "$t"/src/{platform/kernel,platform/testing,common,framework,controls,library/tags,engine,views,shell} \
    "$t"/src/companion "$t"/apps/OrvoPlayer "$t"/tools/skinpack "$t"/tests/views "$t"/scripts
  for f in platform/kernel/P.h platform/testing/Hooks.h common/C.h framework/F.h controls/W.h library/tags/T.h \
    library/L.h engine/E.h views/V.h shell/S.h companion/K.h; do
    printf '#pragma once\n' >"$t/src/$f"
  done
  printf '#include "platform/kernel/P.h"\n' >"$t/src/platform/testing/Hooks.cpp"
  printf '#include "platform/kernel/P.h"\n#include "common/C.h"\n' >"$t/src/common/C.cpp"
  printf '#include "platform/kernel/P.h"\n' >"$t/src/engine/E.cpp"
  printf '#include "../library/L.h"\n#include <engine/E.h>\n#include <vector>\n#include "NotAnywhere.h"\n' \
    >"$t/src/views/V.cpp"
  printf '#include "views/V.h"\n#include "library/tags/T.h"\n' >"$t/src/shell/S.cpp"
  printf '#include "shell/S.h"\n#include "companion/K.h"\n' >"$t/apps/OrvoPlayer/main.cpp"
  printf '#include "platform/testing/Hooks.h"\n#include "shell/S.h"\n' >"$t/tests/views/VTest.cpp"
  # Lookalikes that are no includes: in comments (over lines, after a quote character, after a digit
  # separator), in a string and in a raw string.
  cat >"$t/src/engine/Lookalikes.cpp" <<'EOF'
#include "engine/E.h"
// #include "shell/S.h"
/* #include "shell/S.h" */
/*
#include "shell/S.h"
*/
const char* a = "/*";
#include "platform/kernel/P.h"
const char b = '"'; /*
#include "shell/S.h"
*/
const long c = 1'000; /*
#include "shell/S.h"
*/
const char* d = R"x(
#include "shell/S.h"
)x";
// a comment going on \
#include "shell/S.h"
EOF
}

run_check() {
  "$check" "$1" >"$work/out" 2>&1
}

good="$work/good"
make_good_tree "$good"
run_check "$good" || fail "the good tree was refused: $(cat "$work/out")"

# name | file (under the tree) | line the check names | the file's text (printf format)
cases=(
  'quotes|src/engine/Bad.cpp|1|#include "shell/S.h"\n'
  'angle brackets|src/engine/Bad.cpp|2|#pragma once\n#include <shell/S.h>\n'
  'indented and apart|src/engine/Bad.cpp|1|  #   include   "shell/S.h"\n'
  'a comment after the directive|src/engine/Bad.cpp|1|#include/**/"shell/S.h"\n'
  'a comment inside the directive|src/engine/Bad.cpp|1|# /* c */ include "shell/S.h"\n'
  'a comment over lines before it|src/engine/Bad.cpp|1|/* a\n*/ #include "shell/S.h"\n'
  'a joined line|src/engine/Bad.cpp|1|#inc\\\nlude "shell/S.h"\n'
  'the digraph|src/engine/Bad.cpp|1|%%:include "shell/S.h"\n'
  'include_next|src/engine/Bad.cpp|1|#include_next "shell/S.h"\n'
  'import|src/engine/Bad.cpp|1|#import "shell/S.h"\n'
  'a path from the including file|src/engine/Bad.cpp|1|#include "../shell/S.h"\n'
  'a .hh header|src/engine/Bad.hh|1|#include "shell/S.h"\n'
  'an .ipp file|src/engine/Bad.ipp|1|#include "views/V.h"\n'
  'a file of any other name|src/engine/Bad.def|1|#include "views/V.h"\n'
  'a macro|src/engine/Bad.cpp|2|#define HEADER "platform/kernel/P.h"\n#include HEADER\n'
  'the engine and the framework|src/engine/Bad.cpp|1|#include "framework/F.h"\n'
  'the engine and the controls|src/engine/Bad.cpp|1|#include "controls/W.h"\n'
  'the engine and common|src/engine/Bad.cpp|1|#include "common/C.h"\n'
  'the engine and the library|src/engine/Bad.cpp|1|#include "library/L.h"\n'
  'the test hooks from a layer|src/views/Bad.cpp|1|#include "platform/testing/Hooks.h"\n'
  'the test hooks from the platform|src/platform/kernel/Bad.cpp|1|#include "../testing/Hooks.h"\n'
  'the test hooks from a program|apps/OrvoPlayer/Bad.cpp|1|#include "platform/testing/Hooks.h"\n'
  'the test hooks from a tool|tools/skinpack/Bad.cpp|1|#include <platform/testing/Hooks.h>\n'
  'the tag reader and the library|src/library/tags/Bad.cpp|1|#include "library/L.h"\n'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name file line text <<<"$entry"
  tree="$work/case"
  rm -rf "$tree"
  cp -r "$good" "$tree"
  # shellcheck disable=SC2059  # the text is the case's printf format
  printf "$text" >"$tree/$file"
  if run_check "$tree"; then
    fail "$name: not refused"
  elif ! grep -qF "layers: $file:$line:" "$work/out"; then
    fail "$name: refused without naming $file:$line: $(cat "$work/out")"
  fi
done

# A folder of src/ that no layer names.
tree="$work/case"
rm -rf "$tree"
cp -r "$good" "$tree"
mkdir -p "$tree/src/extra"
run_check "$tree" && fail "a folder in no layer: not refused"

run_check "$project" || fail "the project's tree: $(cat "$work/out")"

if ((failures)); then
  echo "$failures failed" >&2
  exit 1
fi
echo "layer check: ${#cases[@]} bad includes refused, the good tree and the project's tree pass"
