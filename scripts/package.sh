#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package build/package/korvane_VERSION_ARCH.deb in its own build directory:
# the programs as the test run builds them (optimised, without tests), installed under /usr,
# stripped, with the dependencies dpkg-shlibdeps finds.
#   sudo apt-get install ./build/package/korvane_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF -DKORVANE_GUI=ON \
  -DKORVANE_SANITIZE=OFF -DKORVANE_TSAN=OFF -DKORVANE_FUZZ=OFF >/dev/null
cmake --build build/package -j "${KORVANE_JOBS:-2}"
rm -f build/package/korvane_*.deb
(cd build/package && cpack -G DEB >/dev/null)
ls build/package/korvane_*.deb
