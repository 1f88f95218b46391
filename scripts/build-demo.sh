#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed and builds the named targets into build/demo/, the demo's own build
# directory: a release build without tests, so that the test run never inherits its options.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF -DKORVANE_GUI=ON \
  -DKORVANE_SANITIZE=OFF -DKORVANE_TSAN=OFF -DKORVANE_FUZZ=OFF >/dev/null
cmake --build build/demo --target "$@"
