// SPDX-License-Identifier: GPL-3.0-or-later
// The walk over the change summary hands over the runs of the walk over every sample, run for
// run: for bus rows, lanes and analog curves, over random and structured values (no change,
// changes at every kind of node boundary of the summary and one sample either side), zoomed in
// and out, from first samples on and off the boundaries, down to a single visible sample. The
// reference walk's runs keep their own contract: they follow on from each other from the
// trace's left edge to the column of the last sample.

#include "model/ChangeIndex.h"
#include "tests/support/TraceWalk.h"
#include "tests/view/ViewTestSupport.h"
#include "view/AnalogScale.h"
#include "view/ChangeWalk.h"
#include "view/TraceRuns.h"
#include "view/ViewGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kLeft = 100;
constexpr int32_t kColumns = 48; // units of trace walked
constexpr int32_t kBlock = CChangeIndex::kBlock;
constexpr int32_t kNode1 = kBlock * CChangeIndex::kFan; // a node of the level above the blocks
constexpr int32_t kNode2 = kNode1 * CChangeIndex::kFan; // and of the one above that
constexpr int32_t kSteps[] = {160, 21, 4, 3, 2, 1, -1, -2, -3, -4, -63, -64, -65, -512, -4096};
constexpr int32_t kFirsts[] = {0, kBlock - 1, kBlock, kNode2 + 37};
constexpr int32_t kCount = kNode2 + 37 + kColumns * 4096 + 1;

struct Pattern {
    std::string name;
    std::function<uint32_t(int32_t)> value;
};

std::vector<Pattern> Patterns() {
    std::vector<uint32_t> random(static_cast<size_t>(kCount));
    std::vector<uint32_t> runs(static_cast<size_t>(kCount));
    std::mt19937 rng(17);
    for (auto& v : random) {
        v = rng() & 0xFF;
    }
    // Runs of random length around the 3-unit threshold at every step, random values.
    uint32_t held = 0;
    int32_t left = 0;
    for (auto& v : runs) {
        if (left-- <= 0) {
            held = rng() & 0xFF;
            const int32_t scales[] = {1, 2, 3, 4, 5, 64, 192, 320, 4096, 12288};
            left = scales[rng() % 10] + static_cast<int32_t>(rng() % 3) - 1;
        }
        v = held;
    }
    const auto at = [](std::vector<uint32_t> values) {
        return [values = std::move(values)](int32_t i) { return values[static_cast<size_t>(i)]; };
    };
    return {
        {"random", at(std::move(random))},
        {"runs", at(std::move(runs))},
        {"no change", [](int32_t) { return 0xA5u; }},
        {"toggling", [](int32_t i) { return static_cast<uint32_t>(i & 1) * 0xFFu; }},
        {"counter", [](int32_t i) { return static_cast<uint32_t>(i) & 0xFF; }},
        {"changes at block starts",
         [](int32_t i) { return static_cast<uint32_t>(i / kBlock * 37) & 0xFF; }},
        {"changes at level-1 node starts",
         [](int32_t i) { return static_cast<uint32_t>(i / kNode1 * 0x55) & 0xFF; }},
        {"changes at level-2 node starts",
         [](int32_t i) { return static_cast<uint32_t>(i / kNode2 & 1) * 0x81; }},
        {"changes one sample before node starts",
         [](int32_t i) { return static_cast<uint32_t>((i + 1) / kNode1 & 1) * 0xFF; }},
        {"changes one sample after node starts",
         [](int32_t i) { return static_cast<uint32_t>(((i - 1) / kNode1 & 1) * 0xFF); }},
        {"one change on a level-2 boundary", [](int32_t i) { return i < kNode2 ? 0x0Fu : 0xF0u; }},
        {"one spike", [](int32_t i) { return i == kNode2 + 40 ? 0x80u : 0x01u; }},
        {"values wider than the field", [](int32_t i) { return (i * 2654435761u) >> 23; }},
    };
}

// Bus rows see every bit; lanes one bit, or one the field lacks.
constexpr uint32_t kMasks[] = {0xFFFFFFFFu, 0x1u, 0x80u, 0x100u};

const AnalogScale kScales[] = {
    AnalogScale{false, 8, 0xFF, 0, 255, 30}, AnalogScale{true, 8, 0xFF, -100, 100, 30},
    // The difference from the minimum wraps between the values 47 and 48.
    AnalogScale{false, 8, 0xFF, -2147483600, 200, 30},
    AnalogScale{false, 8, 0xFF, 9, 9, 30}, // an empty range
};

std::vector<TraceRun> Runs(bool summary, const CSignal& s, int32_t first, int32_t last,
                           int32_t step, uint32_t mask) {
    std::vector<TraceRun> runs;
    const auto take = [&runs](const TraceRun& run) { runs.push_back(run); };
    if (summary) {
        ChangeRuns(s, first, last, kLeft, step, mask, take);
    } else {
        WalkRuns(s, first, last, kLeft, step, mask, take);
    }
    return runs;
}

std::vector<AnalogRun> AnalogRuns(bool summary, const CSignal& s, const AnalogScale& scale,
                                  int32_t first, int32_t last, int32_t step, int32_t down) {
    std::vector<AnalogRun> runs;
    const auto take = [&runs](const AnalogRun& run) { runs.push_back(run); };
    const int32_t y0 = down > 0 ? 4 : -4;
    if (summary) {
        ChangeAnalogRuns(s, scale, first, last, kLeft, step, y0, down, take);
    } else {
        WalkAnalogRuns(s, scale, first, last, kLeft, step, y0, down, take);
    }
    return runs;
}

std::string Describe(const TraceRun& r) {
    return "[" + std::to_string(r.start) + ", " + std::to_string(r.end) + ") " +
           (r.valued ? std::to_string(r.value) + " then " + std::to_string(r.after) : "unvalued");
}

// The reference's runs follow on from the left edge to the column of the last sample, and
// only the first may be 0 units wide.
void ExpectWellFormed(const std::vector<TraceRun>& runs, int32_t first, int32_t last, int32_t step,
                      const std::string& what) {
    ASSERT_FALSE(runs.empty()) << what;
    EXPECT_EQ(runs.front().start, kLeft) << what;
    EXPECT_EQ(runs.back().end, SampleToX(last, first, step, kLeft)) << what;
    for (size_t r = 0; r < runs.size(); ++r) {
        EXPECT_TRUE(runs[r].valued) << what << ", run " << r;
        if (r > 0) {
            EXPECT_EQ(runs[r].start, runs[r - 1].end) << what << ", run " << r;
            EXPECT_GT(runs[r].end, runs[r].start) << what << ", run " << r;
        }
    }
}

// Run for run: the same columns, and the same values wherever the summary's walk gives them,
// which it must for every run wider than 1 unit.
void ExpectSameRuns(const std::vector<TraceRun>& walk, const std::vector<TraceRun>& changes,
                    const std::string& what, int& unvalued) {
    ASSERT_EQ(walk.size(), changes.size()) << what;
    for (size_t r = 0; r < walk.size(); ++r) {
        const TraceRun& a = walk[r];
        const TraceRun& b = changes[r];
        const bool same =
            a.start == b.start && a.end == b.end &&
            (b.valued ? a.value == b.value && a.after == b.after : b.end - b.start <= 1);
        ASSERT_TRUE(same) << what << ", run " << r << ": " << Describe(a) << " against "
                          << Describe(b);
        unvalued += b.valued ? 0 : 1;
    }
}

class TraceRuns : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }

    // The first..last cases of one step: a trace that many units wide from each first sample,
    // and single samples on and off the boundaries.
    static std::vector<std::pair<int32_t, int32_t>> Ranges(int32_t step,
                                                           int32_t columns = kColumns) {
        const int64_t visible = step > 0 ? columns / step + 1 : int64_t{columns} * -step;
        std::vector<std::pair<int32_t, int32_t>> ranges;
        for (const int32_t first : kFirsts) {
            ranges.emplace_back(
                first, static_cast<int32_t>(std::min<int64_t>(first + visible, kCount - 1)));
        }
        for (const int32_t one : {0, kNode1, kNode2 + 40, kCount - 1}) {
            ranges.emplace_back(one, one);
        }
        // A range that ends on the data's last sample.
        ranges.emplace_back(kCount - 1 - static_cast<int32_t>(std::min<int64_t>(visible, 9999)),
                            kCount - 1);
        return ranges;
    }
};

TEST_F(TraceRuns, BusAndLanesRunForRun) {
    std::vector<uint32_t> values(static_cast<size_t>(kCount));
    int unvalued = 0;
    for (const Pattern& pattern : Patterns()) {
        for (int32_t i = 0; i < kCount; ++i) {
            values[static_cast<size_t>(i)] = pattern.value(i);
        }
        CKorvaneDoc doc;
        doc.RemoveAllSignals();
        const CSignal& s = AddSignal(doc, 8, values);
        ASSERT_EQ(s.Changes().Count(), s.Count()); // the summary describes the values
        for (const int32_t step : kSteps) {
            for (const auto& [first, last] : Ranges(step)) {
                for (const uint32_t mask : kMasks) {
                    const std::string what = pattern.name + ", step " + std::to_string(step) +
                                             ", samples " + std::to_string(first) + ".." +
                                             std::to_string(last) + ", mask " +
                                             std::to_string(mask);
                    const std::vector<TraceRun> walk = Runs(false, s, first, last, step, mask);
                    ExpectWellFormed(walk, first, last, step, what);
                    ExpectSameRuns(walk, Runs(true, s, first, last, step, mask), what, unvalued);
                    if (HasFatalFailure()) {
                        return;
                    }
                }
            }
        }
    }
    // Dense columns were met, and passed over without reading their values.
    EXPECT_GT(unvalued, 0);
}

// A signal of a single value: one run, 0 units wide, at every step.
TEST_F(TraceRuns, OneValue) {
    CKorvaneDoc doc;
    doc.RemoveAllSignals();
    const CSignal& one = AddSignal(doc, 8, {0x42});
    for (const int32_t step : kSteps) {
        const std::vector<TraceRun> expected{TraceRun{kLeft, kLeft, 0x42, 0x42, true}};
        EXPECT_EQ(Runs(false, one, 0, 0, step, 0xFFFFFFFFu), expected) << step;
        EXPECT_EQ(Runs(true, one, 0, 0, step, 0xFFFFFFFFu), expected) << step;
    }
}

TEST_F(TraceRuns, AnalogRunForRun) {
    std::vector<uint32_t> values(static_cast<size_t>(kCount));
    const std::vector<Pattern> patterns = Patterns();
    for (const Pattern& pattern : patterns) {
        for (int32_t i = 0; i < kCount; ++i) {
            values[static_cast<size_t>(i)] = pattern.value(i);
        }
        CKorvaneDoc doc;
        doc.RemoveAllSignals();
        const CSignal& s = AddSignal(doc, 8, values);
        for (const int32_t step : kSteps) {
            // A curve walks every value under each column: a narrower trace keeps it quick.
            for (const auto& [first, last] : Ranges(step, kColumns / 4)) {
                for (const AnalogScale& scale : kScales) {
                    for (const int32_t down : {1, -1}) {
                        const std::vector<AnalogRun> walk =
                            AnalogRuns(false, s, scale, first, last, step, down);
                        const std::vector<AnalogRun> changes =
                            AnalogRuns(true, s, scale, first, last, step, down);
                        // Whole columns only, each a unit wide, or a slot per sample.
                        const int64_t expected = step > 0 ? int64_t{last} - first + 1
                                                          : (int64_t{last} - first + 1) / -step;
                        ASSERT_EQ(static_cast<int64_t>(walk.size()), expected)
                            << pattern.name << ", step " << step;
                        ASSERT_TRUE(walk == changes)
                            << pattern.name << ", step " << step << ", samples " << first << ".."
                            << last << ", range " << scale.min << ".." << scale.max << ", down "
                            << down;
                    }
                }
            }
        }
    }
}

} // namespace
