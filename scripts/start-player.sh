#!/usr/bin/env bash
# Starts dist/OrvoPlayer on the screen, or on a virtual X display when there is none.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
player="$here/dist/OrvoPlayer"
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$player"
fi

echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); starting a virtual X display."
display_number=99
while [[ -e /tmp/.X${display_number}-lock ]]; do display_number=$((display_number + 1)); done
Xvfb ":$display_number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display_number ]] && break; sleep 0.1; done
export DISPLAY=":$display_number"
shot="$here/dist/screenshot.png"
echo "run.sh: the player runs on DISPLAY=$DISPLAY; connect a VNC/X viewer to it, or look at $shot,"
echo "run.sh: which is saved every 5 seconds. Press Ctrl+C to stop."
"$player" &
player_pid=$!
while kill -0 "$player_pid" 2>/dev/null; do
  sleep 5
  if command -v import >/dev/null; then import -display "$DISPLAY" -window root "$shot" 2>/dev/null || true; fi
done
wait "$player_pid"
