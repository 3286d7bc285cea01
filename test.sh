#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (ending with ctest's summary line).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup.sh"
cd "$here/build"
ctest --output-on-failure --parallel "${JOBS:-$(nproc)}" "$@"
