// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/CaptureDiff.h"

#include "platform/HotLoop.h"

#include <algorithm>

namespace {

// Compares two value arrays block by block and collects the differing stretches. DifferingRuns
// walks the common length once: Compare judges a block, a mixed block is split sample by sample,
// and a uniform one may be stretched over a still region with the change summaries. Append
// receives the runs in ascending order, which lets it join neighbours and RunAtOrAfter search by
// end.
constexpr int32_t kBlock = CChangeIndex::kBlock;

void Append(std::vector<SampleRun>& runs, int32_t start, int32_t end) {
    if (start >= end) {
        return;
    }
    if (!runs.empty() && runs.back().end == start) {
        runs.back().end = end;
    } else {
        runs.push_back(SampleRun{start, end});
    }
}

// Whether any and whether every value of a block differs: one pass the compiler vectorises.
struct BlockVerdict {
    bool anyDiffers;
    bool allDiffer;
};

// n must be at least 1: an empty block would report allDiffer without anyDiffers.
KORVANE_AVX2_CLONE BlockVerdict Compare(const uint32_t* a, const uint32_t* b, int32_t n) {
    uint32_t differs = 0;
    uint32_t equal = 0;
    for (int32_t i = 0; i < n; ++i) {
        differs |= a[i] ^ b[i];
        equal |= static_cast<uint32_t>(a[i] == b[i]);
    }
    return BlockVerdict{differs != 0, equal == 0};
}

} // namespace

std::vector<SampleRun> DifferingRuns(const ValuesWithSummary& a, const ValuesWithSummary& b) {
    std::vector<SampleRun> runs;
    const int32_t n = std::max(0, std::min(a.count, b.count));
    constexpr uint32_t kAll = ~uint32_t{0};
    int32_t s = 0;
    while (s < n) {
        int32_t e = std::min(n, s + kBlock);
        const BlockVerdict v = Compare(a.values + s, b.values + s, e - s);
        if (v.anyDiffers && !v.allDiffer) {
            for (int32_t i = s; i < e;) {
                int32_t j = i;
                const bool differs = a.values[i] != b.values[i];
                while (j < e && (a.values[j] != b.values[j]) == differs) {
                    ++j;
                }
                if (differs) {
                    Append(runs, i, j);
                }
                i = j;
            }
            s = e;
            continue;
        }
        // The whole block agrees with itself; where neither side changes beyond it, neither
        // does the verdict, and the summaries say how far that holds.
        if (a.values[s] == a.values[e - 1] && b.values[s] == b.values[e - 1] &&
            a.changes != nullptr && b.changes != nullptr) {
            const int32_t still = std::min(a.changes->NextChange(a.values, s, kAll),
                                           b.changes->NextChange(b.values, s, kAll));
            // The max keeps the compared block whole when a change lies inside it; the min keeps
            // the jump within the common length. For a block ending before 3000, changes at 5000
            // and 3000 with n 4000 move e to 3000.
            e = std::max(e, std::min(still, n));
        }
        if (v.allDiffer) {
            Append(runs, s, e);
        }
        s = e;
    }
    // Counts of 100 and 130 add [100, 130), joined to a run that ends at 100; equal counts add
    // nothing.
    Append(runs, n, std::max(a.count, b.count));
    return runs;
}

// With runs [2, 5) and [8, 9), sample 4 gives the first, 5 the second and 9 null. The pointer is
// into runs, so it lasts only while that vector is unchanged.
const SampleRun* RunAtOrAfter(const std::vector<SampleRun>& runs, int32_t sample) {
    const auto it = std::upper_bound(runs.begin(), runs.end(), sample,
                                     [](int32_t x, const SampleRun& r) { return x < r.end; });
    return it != runs.end() ? &*it : nullptr;
}
