// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/CaptureDiff.h"

#include "platform/HotLoop.h"

#include <algorithm>

namespace {

// Compares two captures' values block by block and gathers the differing stretches as ordered
// runs. DifferingRuns gets a verdict on each block from Compare: a mixed block is scanned value by
// value, a uniform one is taken whole and may be extended through the change summaries. Append
// joins runs that meet, so a difference that crosses blocks stays one run, and RunAtOrAfter
// searches the result.
constexpr int32_t kBlock = CChangeIndex::kBlock;

// Looks only at the last run, so calls must come in rising order.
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

KORVANE_AVX2_CLONE BlockVerdict Compare(const uint32_t* a, const uint32_t* b, int32_t n) {
    uint32_t differs = 0;
    uint32_t equal = 0;
    for (int32_t i = 0; i < n; ++i) {
        differs |= a[i] ^ b[i];
        equal |= static_cast<uint32_t>(a[i] == b[i]);
    }
    // Any differing bit survives in differs, while equal stays 0 only if no pair matched.
    return BlockVerdict{differs != 0, equal == 0};
}

} // namespace

std::vector<SampleRun> DifferingRuns(const ValuesWithSummary& a, const ValuesWithSummary& b) {
    std::vector<SampleRun> runs;
    const int32_t n = std::min(a.values.Count(), b.values.Count());
    constexpr uint32_t kAll = ~uint32_t{0};
    uint32_t scratchA[kBlock];
    uint32_t scratchB[kBlock];
    int32_t s = 0;
    while (s < n) {
        int32_t e = std::min(n, s + kBlock);
        const uint32_t* va = a.values.Block(s, e - s, scratchA);
        const uint32_t* vb = b.values.Block(s, e - s, scratchB);
        const BlockVerdict v = Compare(va, vb, e - s);
        if (v.anyDiffers && !v.allDiffer) {
            for (int32_t i = 0; i < e - s;) {
                int32_t j = i;
                const bool differs = va[i] != vb[i];
                while (j < e - s && (va[j] != vb[j]) == differs) {
                    ++j;
                }
                if (differs) {
                    Append(runs, s + i, s + j);
                }
                i = j;
            }
            s = e;
            continue;
        }
        // The whole block agrees with itself; where neither side changes beyond it, neither
        // does the verdict, and the summaries say how far that holds.
        if (va[0] == va[e - s - 1] && vb[0] == vb[e - s - 1] && a.changes != nullptr &&
            b.changes != nullptr) {
            // If the next changes lie at 5000 and 9000, both past the block, its verdict holds up
            // to 5000. A change inside the block leaves e alone, as the max below never moves it
            // back.
            const int32_t still = std::min(a.changes->NextChange(a.values, s, kAll),
                                           b.changes->NextChange(b.values, s, kAll));
            e = std::max(e, std::min(still, n));
        }
        if (v.allDiffer) {
            Append(runs, s, e);
        }
        s = e;
    }
    // With 100 and 120 values this adds [100, 120), joined to a run ending at 100; equal counts
    // add nothing.
    Append(runs, n, std::max(a.values.Count(), b.values.Count()));
    return runs;
}

const SampleRun* RunAtOrAfter(const std::vector<SampleRun>& runs, int32_t sample) {
    // Ends are exclusive and rise along the runs: for [10, 20), sample 19 finds that run and
    // sample 20 the next.
    const auto it = std::upper_bound(runs.begin(), runs.end(), sample,
                                     [](int32_t x, const SampleRun& r) { return x < r.end; });
    return it != runs.end() ? &*it : nullptr;
}
