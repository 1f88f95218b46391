#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` into a staging prefix gives exactly the expected tree: the programs, their
# manual pages and completion, and with the windowed program its desktop files. The staged
# programs run, their pages render, and AppStream accepts the tree as a whole.
# Usage: test_install_tree.sh BUILD_DIR GUI(ON|OFF) APP_ID
set -u
. "$(dirname "$0")/help_options.sh"
need cmake man appstreamcli xmllint
build=$1
gui=$2
id=$3
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage" >/dev/null || fail "cmake --install failed"

programs="korvane-cli korvane-sim"
expected="bin/korvane-cli
bin/korvane-sim
share/bash-completion/completions/korvane-cli
share/bash-completion/completions/korvane-sim
share/doc/korvane/copyright
share/man/man1/korvane-cli.1.gz
share/man/man1/korvane-sim.1.gz"
case $gui in
ON | on | 1 | TRUE | true)
    programs="korvane $programs"
    expected="$expected
bin/korvane
libexec/korvane/korvane-picture
share/applications/$id.desktop
share/icons/hicolor/scalable/apps/$id.svg
share/man/man1/korvane.1.gz
share/metainfo/$id.metainfo.xml
share/mime/packages/$id.xml"
    ;;
esac
expected=$(printf '%s\n' "$expected" | sort)
found=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | sort)
if [ "$found" != "$expected" ]; then
    fail "the staged tree differs from the expected one:"
    printf '%s\n' "$expected" >"$stage.expected"
    printf '%s\n' "$found" | diff "$stage.expected" - | sed -n '/^[<>]/p'
    rm -f "$stage.expected"
fi

for program in $programs; do
    "$stage/bin/$program" --version >/dev/null || fail "the staged $program does not run"
    MANWIDTH=80 MANPAGER=cat man -l "$stage/share/man/man1/$program.1.gz" 2>&1 |
        grep -q "^NAME" || fail "the staged manual page of $program does not render"
done
if [ -f "$stage/share/metainfo/$id.metainfo.xml" ]; then
    out=$(appstreamcli validate-tree --no-net "$stage" 2>&1) ||
        { fail "appstreamcli validate-tree:"; printf '%s\n' "$out"; }
    xmllint --noout "$stage/share/icons/hicolor/scalable/apps/$id.svg" ||
        fail "the icon is not well-formed SVG"
fi
exit $failed
