#!/usr/bin/env bash
# Installs, builds and runs the console front end on the embedded simulated analyzer:
# discovery on the loopback adapter only, a few captures, then the document and both
# exports written from the last capture into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Its own build directory, so that the test run never inherits the demo's options.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF -DKORVANE_GUI=ON \
  -DKORVANE_SANITIZE=OFF -DKORVANE_TSAN=OFF -DKORVANE_FUZZ=OFF >/dev/null
cmake --build build/demo --target korvane-cli korvane-sim
mkdir -p out
# No terminal on the input: with several analyzers the chooser takes the first one.
build/demo/app/korvane-cli --simulate --captures 3 \
  --save out/demo.KRVN --export-text out/demo.txt --export-testbench out/demo.vhd "$@" </dev/null
echo "Written: out/demo.KRVN (document), out/demo.txt (text export), out/demo.vhd (VHDL testbench)" >&2
