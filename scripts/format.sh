#!/usr/bin/env bash
# Formats every C and C++ source file of the repository with the project's .clang-format, or, with
# --check, lists the files that differ from it and fails (as .ci/run does).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
if [[ "${1:-}" != "--check" ]]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# Each differing spot is one "<file>:<line>:<column>: error: code should be clang-formatted" line.
mapfile -t differ < <(printf '%s\0' "${files[@]}" |
  xargs -0 clang-format --dry-run -Werror 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if ((${#differ[@]})); then
  echo "format: ${#differ[@]} file(s) differ from .clang-format:" >&2
  printf '  %s\n' "${differ[@]}" >&2
  echo "format: run ./scripts/format.sh to format them, then commit the result." >&2
  exit 1
fi
echo "format: every source file follows .clang-format"
