#!/usr/bin/env bash
# Installs what is missing, builds, lays out the program folder in dist/ and starts the player.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup.sh"
exec "$here/scripts/start-player.sh"
