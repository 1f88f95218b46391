#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Each program's manual page renders without a warning at 80 columns and documents every
# option its --help lists.
# Usage: test_man_pages.sh MANDIR PROGRAM...   (MANDIR holds PROGRAM.1 for each)
set -u
. "$(dirname "$0")/help_options.sh"
need man groff
mandir=$1
shift
failed=0
for program in "$@"; do
    name=$(basename "$program")
    page=$mandir/$name.1
    warnings=$(MANWIDTH=80 MANPAGER=cat LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
    text=$(MANWIDTH=80 MANPAGER=cat LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null)
    if [ -n "$warnings" ] || [ -z "$text" ]; then
        echo "FAIL: $page does not render cleanly:"
        printf '%s\n' "$warnings"
        failed=1
    fi
    options=$(help_options "$program")
    if [ -z "$options" ]; then
        echo "FAIL: $name --help lists no options"
        failed=1
    fi
    for option in $options; do
        if ! printf '%s\n' "$text" | grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|\$)"; then
            echo "FAIL: $option of $name --help is missing from $page"
            failed=1
        fi
    done
done
exit $failed
