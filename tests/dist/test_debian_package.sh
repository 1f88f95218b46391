#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# CPack makes korvane_RELEASE_ARCH.deb from the build: it holds exactly what `cmake --install`
# puts under /usr, its programs stripped, and depends on the libraries dpkg-shlibdeps found.
# Usage: test_debian_package.sh BUILD_DIR RELEASE
set -u
. "$(dirname "$0")/help_options.sh"
need cpack cmake dpkg-deb dpkg-shlibdeps file
build=$1
release=$2
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
deb=$work/korvane_${release}_$(dpkg --print-architecture).deb
if ! (cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || [ ! -f "$deb" ]; then
    fail "cpack made no $(basename "$deb"):"
    cat "$work/cpack.log"
    ls "$work"
    exit 1
fi

[ "$(dpkg-deb -f "$deb" Package)" = korvane ] || fail "the package is not named korvane"
[ "$(dpkg-deb -f "$deb" Version)" = "$release" ] || fail "the package's version is not $release"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6; do
    case ", $depends," in
    *", $library "* | *", $library,"*) ;;
    *) fail "Depends lacks $library (did dpkg-shlibdeps run?): $depends" ;;
    esac
done

dpkg-deb -x "$deb" "$work/unpacked"
cmake --install "$build" --prefix "$work/staged/usr" >/dev/null
packaged=$(cd "$work/unpacked" && find . ! -type d | sort)
staged=$(cd "$work/staged" && find . ! -type d | sort)
[ "$packaged" = "$staged" ] || fail "the package holds another tree than the install:
$(printf '%s\n' "$staged" >"$work/staged.list"; printf '%s\n' "$packaged" | diff "$work/staged.list" -)"
for program in "$work"/unpacked/usr/bin/*; do
    file "$program" | grep -q ', stripped' || fail "$(basename "$program") is not stripped"
done
exit $failed
