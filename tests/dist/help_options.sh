# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tests: help_options PROGRAM prints every option name that PROGRAM --help
# lists, one a line. An option line begins with blanks and a dash; its names end where two
# blanks begin the description (Qt's and CLI11's help alike).
help_options() {
    "$1" --help | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' |
        grep -oE -- '(^|[ ,])--?[A-Za-z0-9?][A-Za-z0-9-]*' | sed -E 's/^[ ,]//' | sort -u
}

# need TOOL...: fails the test when a tool it needs is missing (scripts/install-deps.sh
# installs them).
need() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "FAIL: $tool is missing; scripts/install-deps.sh installs it"
            exit 1
        fi
    done
}
