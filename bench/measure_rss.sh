#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak resident memory of the window with a document of the whole word and its 32 bits as
# lanes, after one capture of 2^N samples (default 24) is taken and drawn fitted, against the
# capture's words themselves (4 bytes a sample). The analyzer is a device of its own: the
# simulated one runs as a process beside the window, so only the window's memory is counted,
# and it waits an hour after an arm, so that the one capture is the one Trig Now asks for.
# Runs in a private network namespace under Xvfb, so nothing sent leaves this process tree.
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
    "$0/sim/korvane-sim" --bind 127.0.0.1 --port 47000 --discovery-port 0 --bytes-log2 2 \
        --samples-log2="$1" --trigger-delay 3600000 >"$2/sim.log" 2>&1 &
    sim=$!
    "$0/gui/korvane" --analyzer 127.0.0.1:47000 "$2/lanes.KRVN" &
    pid=$!
    for _ in $(seq 100); do
        win=$(xdotool search --onlyvisible --class "^korvane$" 2>/dev/null | head -1 || true)
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || { echo "no window" >&2; kill $pid $sim; exit 1; }
    # Run is on once the analyzer is set; its arm waits an hour. Run goes off. No window
    # manager gives the window the keyboard: it is given by hand.
    sleep 1
    xdotool windowfocus --sync "$win" 2>/dev/null || true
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
    sim_rss=$(awk "/VmHWM/ {print \$2}" /proc/$sim/status)
    kill $pid $sim; wait $pid $sim 2>/dev/null || true
    words=$(( (1 << $1) * 4 / 1024 ))
    echo "the simulated analyzer, a process of its own: $((sim_rss / 1024)) MiB at its peak"
    echo "before the capture: $((base / 1024)) MiB resident (peak $((before / 1024)) MiB); after it: $((now / 1024)) MiB"
    echo "peak resident memory after a capture of 2^$1 samples into the word and 32 lanes, drawn fitted:" \
         "$((peak / 1024)) MiB, $(awk -v p=$peak -v w=$words "BEGIN {printf \"%.2f\", p / w}") times the words" \
         "($((words / 1024)) MiB; goal at 2^24: at most 3)"
' "$build" "$log2" "$work"
