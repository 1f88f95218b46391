#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry passes desktop-file-validate, starts korvane with the file it is given,
# and offers it for the document type that the MIME package declares.
# Usage: test_desktop_entry.sh DESKTOP_FILE MIME_XML
set -u
. "$(dirname "$0")/help_options.sh"
need desktop-file-validate
entry=$1
mime=$2
failed=0
if ! out=$(desktop-file-validate "$entry" 2>&1) || [ -n "$out" ]; then
    echo "FAIL: desktop-file-validate $entry:"
    printf '%s\n' "$out"
    failed=1
fi
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Exec)" = "korvane %f" ] || { echo "FAIL: Exec is '$(key Exec)'"; failed=1; }
declared=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime")
[ -n "$declared" ] || { echo "FAIL: $mime declares no type"; failed=1; }
[ "$(key MimeType)" = "$declared;" ] ||
    { echo "FAIL: MimeType is '$(key MimeType)', the package declares '$declared'"; failed=1; }
exit $failed
