#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/screenshot.png: korvane --simulate on its own X server inside a private network
# namespace, the simulated analyzer chosen, a few live captures taken, the main window shot.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ "${1:-}" != "--inside" ]; then
  scripts/build-demo.sh korvane
  mkdir -p docs
  # Network and X sockets of our own: nothing reaches a real interface or another display.
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare -nm "$0" --inside
  fi
  exec unshare -rnm "$0" --inside
fi

ip link set lo up
mount -t tmpfs tmpfs /tmp/.X11-unix
work=$(mktemp -d)
trap 'kill "$korvane" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1100x720x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export XDG_CONFIG_HOME="$work"
"$root/build/demo/gui/korvane" --simulate >"$work/korvane.log" 2>&1 &
korvane=$!
xdotool search --sync --name '^Select FPGA$' >/dev/null
xdotool key Return
window=$(xdotool search --sync --name '^Korvane1 - Korvane$' | head -n1)
sleep 3 # several captures, each drawn as it arrives
import -window "$window" "$root/docs/screenshot.png"
echo "Written: docs/screenshot.png" >&2
