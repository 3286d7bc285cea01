#!/usr/bin/env bash
# Starts dist/OrvoPlayer on the screen, or on a virtual X display when there is none.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
player="$here/dist/OrvoPlayer"
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$player"
fi

echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); starting a virtual X display (Xvfb)."
# Xvfb picks a free display number itself and writes it to the file once it accepts connections.
number_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
xvfb_pid=$!
player_pid=""
# Background jobs of a script ignore Ctrl+C, so the player and Xvfb are stopped here.
cleanup() {
  set +e
  if [[ -n "$player_pid" ]] && kill "$player_pid" 2>/dev/null; then wait "$player_pid" 2>/dev/null; fi
  if kill "$xvfb_pid" 2>/dev/null; then wait "$xvfb_pid" 2>/dev/null; fi
  rm -f "$number_file"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
display_number=""
for _ in $(seq 100); do
  display_number="$(tr -dc '0-9' <"$number_file")"
  [[ -n "$display_number" ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z "$display_number" ]]; then
  echo "run.sh: Xvfb did not start; install the xvfb package or run with a display." >&2
  exit 1
fi
export DISPLAY=":$display_number"
shot="$here/dist/screenshot.png"
echo "run.sh: the player runs on DISPLAY=$DISPLAY; connect an X viewer to it (for example"
echo "run.sh: x11vnc -display $DISPLAY), or look at $shot, saved every 5 seconds. Ctrl+C stops both."
"$player" &
player_pid=$!
save_shot() {
  if command -v import >/dev/null; then import -display "$DISPLAY" -window root "$shot" 2>/dev/null || true; fi
}
sleep 1
save_shot
while kill -0 "$player_pid" 2>/dev/null; do
  sleep 5
  save_shot
done
wait "$player_pid"
