#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The MIME package is well-formed XML that update-mime-database takes, and a document's name
# finds its type in the database built from it.
# Usage: test_mime_type.sh MIME_XML
set -u
. "$(dirname "$0")/help_options.sh"
need xmllint update-mime-database
mime=$1
failed=0
xmllint --noout "$mime" || { echo "FAIL: $mime is not well-formed"; failed=1; }
type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime")
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
db=$data/mime
mkdir -p "$db/packages"
cp "$mime" "$db/packages/"
# The tool says what it does not understand on stderr, and goes on.
if ! out=$(XDG_DATA_HOME=$data XDG_DATA_DIRS=$data update-mime-database "$db" 2>&1) || [ -n "$out" ]; then
    echo "FAIL: update-mime-database:"
    printf '%s\n' "$out"
    failed=1
fi
[ -f "$db/$type.xml" ] || { echo "FAIL: the database has no $type"; failed=1; }
# Globs are matched without regard to case: "*.krvn" covers the program's ".KRVN".
grep -qx "50:$type:\*\.krvn" "$db/globs2" ||
    { echo "FAIL: *.krvn does not name $type:"; cat "$db/globs2"; failed=1; }
exit $failed
