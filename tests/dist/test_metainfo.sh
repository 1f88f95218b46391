#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The AppStream metadata validates without the network, names the licence and the release.
# Usage: test_metainfo.sh METAINFO RELEASE
set -u
. "$(dirname "$0")/help_options.sh"
need appstreamcli
metainfo=$1
release=$2
failed=0
if ! out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
    echo "FAIL: appstreamcli validate --no-net $metainfo:"
    printf '%s\n' "$out"
    failed=1
fi
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
    { echo "FAIL: $metainfo does not name GPL-3.0-or-later"; failed=1; }
grep -q "<release version=\"$release\"" "$metainfo" ||
    { echo "FAIL: $metainfo does not list release $release"; failed=1; }
exit $failed
