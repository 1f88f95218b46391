#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Each program states its release and its licence with --version, and exits with 0.
# Usage: test_version.sh RELEASE PROGRAM...
set -u
release=$1
shift
failed=0
for program in "$@"; do
    name=$(basename "$program")
    out=$("$program" --version)
    rc=$?
    if [ $rc -ne 0 ]; then
        echo "FAIL: $name --version exited with $rc"
        failed=1
        continue
    fi
    first=$(printf '%s\n' "$out" | head -n 1)
    if [ "$first" != "$name $release" ]; then
        echo "FAIL: $name --version begins with '$first', not '$name $release'"
        failed=1
    fi
    if ! printf '%s\n' "$out" | grep -q '^License GPL-3.0-or-later: GNU GPL version 3 or later'; then
        echo "FAIL: $name --version does not name the licence:"
        printf '%s\n' "$out"
        failed=1
    fi
done
exit $failed
