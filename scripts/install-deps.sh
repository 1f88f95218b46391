#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Korvane needs to build, test and run. Safe to run again:
# it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  clang-14 libclang-rt-14-dev
  # The test run links with it: much quicker than the default linker on this many programs.
  lld
  iproute2 util-linux
  ghdl
  fonts-dejavu-core fonts-liberation
  qt6-base-dev qt6-svg-dev libgl-dev xvfb xauth imagemagick gtkwave xdotool
  # The window test prints the program's threads with it when the program does not end.
  gdb
  # Desktop integration and manual pages: the checks of what `cmake --install` puts in place.
  desktop-file-utils appstream libxml2-utils shared-mime-info man-db groff-base
  # Protocol decoders; the command line of the same decoders checks that both agree.
  libsigrokdecode-dev sigrok-cli
  # sigrok session files are zip archives; the benchmarks compare with zip and unzip.
  libzip-dev zip unzip
  # WaveDrom's own renderer checks the diagrams the tests write (npm, below).
  nodejs
  # The Debian package (scripts/package.sh): dpkg-shlibdeps finds the libraries with file.
  dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Debian's nodejs comes without npm; another build of Node.js may bring its own.
command -v npm >/dev/null 2>&1 || missing+=(npm)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# WaveDrom's renderer for the tests, at the version they were written against, into the
# checkout's tests/wavedrom (never system-wide).
wavedrom_dir="$(cd "$(dirname "$0")/.." && pwd)/tests/wavedrom"
wavedrom_version=3.5.0
if ! grep -qs "\"version\": \"$wavedrom_version\"" "$wavedrom_dir/node_modules/wavedrom/package.json"; then
  npm install --prefix "$wavedrom_dir" --no-save --no-audit --no-fund "wavedrom@$wavedrom_version" >&2
fi
