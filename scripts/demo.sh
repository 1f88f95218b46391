#!/usr/bin/env bash
# Installs, builds and runs the console front end on the embedded simulated analyzer:
# discovery on the loopback adapter only, a few captures, then the document and both
# exports written from the last capture into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF >/dev/null
cmake --build build/release --target korvane-cli korvane-sim
mkdir -p out
build/release/app/korvane-cli --simulate --captures 3 "$@"
