#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, builds and opens the windowed program on an analyzer simulated inside the
# process on 127.0.0.1 (discovery on the loopback adapter only). Needs a display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-demo.sh korvane korvane-cli korvane-sim
echo "Opening korvane: choose 127.0.0.1:PORT in \"Select FPGA\" to see live captures." >&2
exec build/demo/gui/korvane --simulate "$@"
