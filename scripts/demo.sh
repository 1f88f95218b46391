#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, builds and runs the console front end on the embedded simulated analyzer:
# discovery on the loopback adapter only, a few captures, then the document and both
# exports written from the last capture into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
# With a display the window is the demo; without one, the console shows the same captures.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${KORVANE_DEMO_CONSOLE:-}" != 1 ]; then
  exec scripts/demo-window.sh "$@"
fi
scripts/build-demo.sh korvane-cli korvane-sim
mkdir -p out
# No terminal on the input: with several analyzers the chooser takes the first one.
build/demo/cli/korvane-cli --simulate --captures 3 \
  --save out/demo.KRVN --export-text out/demo.txt --export-testbench out/demo.vhd "$@" </dev/null
echo "Written: out/demo.KRVN (document), out/demo.txt (text export), out/demo.vhd (VHDL testbench)" >&2
