#!/usr/bin/env bash
# Installs, builds and opens the windowed program on an analyzer simulated inside the
# process on 127.0.0.1 (discovery on the loopback adapter only). Needs a display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The same build directory and options as the console demo.
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF -DKORVANE_GUI=ON \
  -DKORVANE_SANITIZE=OFF -DKORVANE_TSAN=OFF -DKORVANE_FUZZ=OFF >/dev/null
cmake --build build/demo --target korvane korvane-cli korvane-sim
echo "Opening korvane: choose 127.0.0.1:PORT in \"Select FPGA\" to see live captures." >&2
exec build/demo/app/korvane --simulate "$@"
