#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak resident memory of the window with a document of the whole word and its 32 bits as
# lanes, after one capture of 2^N samples (default 24) from the simulated analyzer is taken and
# drawn fitted, against the capture's words themselves (4 bytes a sample). Runs the program
# under Xvfb in a private network namespace, so nothing it sends leaves this process tree.
#   bench/measure_rss.sh BUILD_DIR [N]
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [SAMPLES_LOG2]}" && pwd)
log2=${2:-24}
here=$(cd "$(dirname "$0")" && pwd)
if [ "${KORVANE_RSS_INSIDE:-}" != 1 ]; then
    exec unshare -rn env KORVANE_RSS_INSIDE=1 bash "$here/measure_rss.sh" "$build" "$log2"
fi
ip link set lo up
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The document: "all_bits" (the whole word) and lanes b0..b31, one bit each, no values yet.
python3 - "$work/lanes.KRVN" <<'PY'
import struct, sys
def name(s):
    return b"\xff\xfe\xff" + bytes([len(s)]) + s.encode("utf-16-le")
def record(label, bits, first, all_bits):
    return (struct.pack("<ii", 1, 0) + name(label) + struct.pack("<ii", bits, first)
            + bytes([all_bits, 0, 0, 0]) + struct.pack("<i", 1) + b"\x00"
            + struct.pack("<iiii", 0, 1024, 50, 2))
records = [record("all_bits", 32, 0, 1)] + [record("b%d" % k, 1, k, 0) for k in range(32)]
open(sys.argv[1], "wb").write(struct.pack("<ii", 1, len(records)) + b"".join(records))
PY

export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    set -eu
    "$0/gui/korvane" --simulate --samples-log2="$1" "$2/lanes.KRVN" &
    pid=$!
    for _ in $(seq 100); do
        win=$(xdotool search --onlyvisible --class "^korvane$" 2>/dev/null | head -1 || true)
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || { echo "no window" >&2; kill $pid; exit 1; }
    # The chooser lists the simulated analyzer, whose button has the focus: Return takes it.
    for _ in $(seq 100); do
        chooser=$(xdotool search --onlyvisible --name "^Select FPGA$" 2>/dev/null | head -1 || true)
        if [ -n "$chooser" ]; then
            xdotool windowactivate --sync "$chooser" 2>/dev/null || true
            xdotool key Return
        elif [ -n "${answered:-}" ]; then
            break
        fi
        [ -n "$chooser" ] && answered=1
        sleep 0.2
    done
    xdotool windowactivate --sync "$win" 2>/dev/null || true
    # The analyzer runs once chosen: Run goes off, and whatever was on its way is let arrive.
    xdotool key F5
    settle() {
        local last=0 still=0 now
        for _ in $(seq ${KORVANE_RSS_WAIT:-600}); do
            sleep 0.1
            now=$(awk "/VmRSS/ {print \$2}" /proc/$pid/status)
            if [ "$now" -gt "$1" ] && [ "$now" = "$last" ]; then
                still=$((still + 1)); [ $still -ge 20 ] && return
            else
                still=0
            fi
            last=$now
        done
    }
    settle 0
    base=$(awk "/VmRSS/ {print \$2}" /proc/$pid/status)
    before=$(awk "/VmHWM/ {print \$2}" /proc/$pid/status)
    # One capture: it has arrived once the resident memory stops growing above the start.
    xdotool key F7
    settle $((base + 16384))
    xdotool key ctrl+0
    sleep 3
    import -window root "$2/shot.png" 2>/dev/null || true
    cp "$2/shot.png" /tmp/korvane-rss-shot.png 2>/dev/null || true
    peak=$(awk "/VmHWM/ {print \$2}" /proc/$pid/status)
    now=$(awk "/VmRSS/ {print \$2}" /proc/$pid/status)
    kill $pid; wait $pid 2>/dev/null || true
    words=$(( (1 << $1) * 4 / 1024 ))
    echo "before the capture: $((base / 1024)) MiB resident (peak $((before / 1024)) MiB); after it: $((now / 1024)) MiB"
    echo "peak resident memory after a capture of 2^$1 samples into the word and 32 lanes, drawn fitted:" \
         "$((peak / 1024)) MiB, $(awk -v p=$peak -v w=$words "BEGIN {printf \"%.2f\", p / w}") times the words" \
         "($((words / 1024)) MiB; goal at 2^24: at most 3)"
' "$build" "$log2" "$work"
