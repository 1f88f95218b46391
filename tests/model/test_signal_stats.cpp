// SPDX-License-Identifier: GPL-3.0-or-later
// Statistics of a row's runs against a plain computation over every sample, on a table of
// signals (clock, PWM of changing duty, a lone pulse, no edge, spans cut by markers, buses of
// few and many values, a lane); walks in small steps agree with one walk; histogram bins hold
// every instance.

#include "model/Signal.h"
#include "model/SignalStats.h"
#include "tests/model/StatsSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A negative lane means the whole word. A lane above 31 reads low and must not reach the shift,
// which would be undefined for a count of 32 or more.
uint32_t RowValue(const std::vector<uint32_t>& v, int32_t i, int32_t lane) {
    return lane < 0 ? v[size_t(i)] : lane < 32 ? (v[size_t(i)] >> lane) & 1 : 0;
}

// Every sample once: the edges in the span, then the whole runs between them.
struct Plain {
    // Each list has a partner ending in At: entry k there is the sample where instance k starts.
    std::vector<double> high, low, period, duty, run;
    std::vector<int32_t> highAt, lowAt, periodAt, dutyAt, runAt;
    // Counts the runs of each value, not its samples. The map's rising order of keys also settles
    // ties when the values are ranked later.
    std::map<uint32_t, int64_t> seen;
    int64_t edges = 0;
};

// The span includes both ends. This reference favours plainness over speed, so that its results
// can be checked by reading.
Plain Compute(const std::vector<uint32_t>& v, int32_t lane, int32_t first, int32_t last) {
    Plain p;
    std::vector<int32_t> edges;
    // An edge at j compares samples j - 1 and j, so the search cannot start before 1. An edge on
    // the first sample of the span counts, although the sample before it lies outside.
    for (int32_t j = std::max(first, 1); j <= last && j < int32_t(v.size()); ++j)
        if (RowValue(v, j, lane) != RowValue(v, j - 1, lane))
            edges.push_back(j);
    p.edges = int64_t(edges.size());
    // An empty span, or one that starts past the end, has no sample and so no value seen.
    if (first <= last && first < int32_t(v.size())) {
        // The run that holds the first sample is seen once, also when it starts on the first.
        if (edges.empty() || edges.front() != first)
            ++p.seen[RowValue(v, first, lane)];
        for (int32_t e : edges)
            ++p.seen[RowValue(v, e, lane)];
    }
    // Only runs with both edges in the span have a known length. The pieces before the first edge
    // and after the last are cut off by the span: they count as values seen but give no instance
    // here.
    for (size_t k = 0; k + 1 < edges.size(); ++k) {
        const int32_t a = edges[k], b = edges[k + 1];
        p.run.push_back(b - a);
        p.runAt.push_back(a);
        if (RowValue(v, a, lane) != 0) {
            p.high.push_back(b - a);
            p.highAt.push_back(a);
        } else {
            p.low.push_back(b - a);
            p.lowAt.push_back(a);
        }
    }
    // A period goes from one rise to the next. On a bus every change to a nonzero value would pass
    // as a rise, but the tests compare periods and duties only for rows measured as a bit.
    std::vector<int32_t> rises;
    for (int32_t e : edges)
        if (RowValue(v, e, lane) != 0)
            rises.push_back(e);
    for (size_t k = 0; k + 1 < rises.size(); ++k) {
        const int32_t a = rises[k], b = rises[k + 1];
        int32_t fall = a;
        // A bus's rise may go from one value to another: it falls by the next rise at the latest.
        while (fall < b && RowValue(v, fall, lane) != 0)
            ++fall;
        p.period.push_back(b - a);
        p.periodAt.push_back(a);
        // In the PWM signal the rise at 40 falls at 44 and the next rise is at 80, which gives
        // 100.0 * 4 / 40 = 10 percent. Starting with 100.0 keeps the division out of integers.
        p.duty.push_back(100.0 * (fall - a) / (b - a));
        p.dutyAt.push_back(a);
    }
    return p;
}

// Checks one set of statistics against the instances and their places. A failed ASSERT leaves only
// this helper, so the caller goes on to its next quantity.
void ExpectStats(const RunStats& s, const std::vector<double>& x, const std::vector<int32_t>& at,
                 const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(s.count, int64_t(x.size()));
    if (x.empty()) {
        // Without an instance there is no place to point to, which -1 marks.
        EXPECT_EQ(s.minAt, -1);
        EXPECT_EQ(s.maxAt, -1);
        return;
    }
    double sum = 0;
    size_t lo = 0, hi = 0;
    for (size_t k = 0; k < x.size(); ++k) {
        sum += x[k];
        // The strict comparisons keep the first of equal instances, and minAt and maxAt must do
        // the same.
        if (x[k] < x[lo])
            lo = k;
        if (x[k] > x[hi])
            hi = k;
    }
    const double mean = sum / double(x.size());
    // The deviation is that of the whole population: the squares are divided by the count, not by
    // the count less one, so a single instance has a deviation of 0.
    double squares = 0;
    for (double value : x)
        squares += (value - mean) * (value - mean);
    EXPECT_DOUBLE_EQ(s.min, x[lo]);
    EXPECT_DOUBLE_EQ(s.max, x[hi]);
    EXPECT_EQ(s.minAt, at[lo]); // the first instance of each
    EXPECT_EQ(s.maxAt, at[hi]);
    // Sums may round differently depending on how they are built up, so the mean and deviation get
    // a relative tolerance, with a floor for means below 1.
    EXPECT_NEAR(s.mean, mean, 1e-9 * std::max(1.0, mean));
    EXPECT_NEAR(s.stddev, std::sqrt(squares / double(x.size())), 1e-9 * std::max(1.0, mean));
}

// Starts low, with an edge at each multiple of half: Clock(1000, 10) changes at 10, 20, 30 and so
// on.
std::vector<uint32_t> Clock(size_t n, int half) {
    std::vector<uint32_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (i / size_t(half)) % 2;
    return v;
}

// Pulses whose high time grows by one sample each period of 40.
std::vector<uint32_t> Pwm(size_t n) {
    // The high time runs from 3 to 32 samples and then starts over, so each whole period of 40 has
    // both a high and a low part.
    std::vector<uint32_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (i % 40) < 3 + (i / 40) % 30 ? 1 : 0;
    return v;
}

// The pulse must fit: at + width may not exceed n, as the writes are not checked.
std::vector<uint32_t> LonePulse(size_t n, size_t at, size_t width) {
    std::vector<uint32_t> v(n, 0);
    for (size_t i = at; i < at + width; ++i)
        v[i] = 1;
    return v;
}

// One bit whose runs last 1 to 24 samples: many words and thousands of edges, with runs of one
// sample and words of many edges among them.
std::vector<uint32_t> RandomPulses(size_t n, uint32_t seed) {
    // The standard fixes the output of mt19937 for a given seed, so the same pulses come out on
    // every platform.
    std::mt19937 rng(seed);
    std::vector<uint32_t> v(n);
    uint32_t bit = 0;
    for (size_t i = 0; i < n;) {
        const size_t run = 1 + rng() % 24;
        for (size_t k = 0; k < run && i < n; ++k, ++i)
            v[i] = bit;
        bit ^= 1;
    }
    return v;
}

// A lane of -1 stands for the whole row. The span includes first and last, and last may lie past
// the capture or before first.
struct Case {
    const char* name;
    std::vector<uint32_t> values;
    int32_t numBits;
    int32_t lane;
    int32_t first;
    int32_t last; // -1: the capture's last sample
};

std::vector<Case> Cases() {
    // The cut rows aim at runs that lose an edge. The lone pulse rises at 700 and falls at 755, so
    // a span from 710 holds one edge and no whole run, while the clock span from 20 starts exactly
    // on an edge.
    return {
        {"clock", Clock(5000, 7), 1, -1, 0, -1},
        {"clock on block edges", Clock(4096, 64), 1, -1, 0, -1},
        {"pwm", Pwm(20000), 1, -1, 0, -1},
        {"pwm cut by markers", Pwm(20000), 1, -1, 1234, 9876},
        {"span starting on an edge", Clock(1000, 10), 1, -1, 20, 60},
        {"lone pulse", LonePulse(3000, 700, 55), 1, -1, 0, -1},
        {"lone pulse cut", LonePulse(3000, 700, 55), 1, -1, 710, 2000},
        {"no edge", std::vector<uint32_t>(1000, 1), 1, -1, 0, -1},
        {"random pulses", RandomPulses(200000, 6), 1, -1, 0, -1},
        {"random pulses cut", RandomPulses(200000, 7), 1, -1, 33333, 150001},
        {"one sample", Clock(1000, 3), 1, -1, 500, 500},
        {"span past the end", Clock(1000, 3), 1, -1, 900, 5000},
        {"empty span", Clock(1000, 3), 1, -1, 600, 500},
        {"lane of a bus", RandomBus(9000, 256, 5, 1), 8, 3, 0, -1},
        {"lane above the word", RandomBus(1000, 256, 5, 2), 8, 40, 0, -1},
        {"bus of few values", RandomBus(30000, 4, 9, 3), 8, -1, 0, -1},
        {"bus of many values", RandomBus(30000, 5000, 2, 4), 16, -1, 0, -1},
        {"bus cut", RandomBus(30000, 20, 30, 5), 8, -1, 777, 25000},
        {"bus span starting on an edge",
         [] {
             // The value changes every 4 samples, so the span from 40 to 57 has edges at 40, 44,
             // 48, 52 and 56: five changes and four whole runs. The value 10 starts on the first
             // sample and must be counted once, not twice.
             std::vector<uint32_t> v(100);
             for (size_t i = 0; i < v.size(); ++i)
                 v[i] = uint32_t(i / 4);
             return v;
         }(),
         8, -1, 40, 57},
        {"counter",
         [] {
             // Each sample differs from the one before: 2999 edges, 2998 whole runs of one sample,
             // and 3000 different values.
             std::vector<uint32_t> v(3000);
             for (size_t i = 0; i < v.size(); ++i)
                 v[i] = uint32_t(i);
             return v;
         }(),
         32, -1, 0, -1},
    };
}

TEST(SignalStats, AgreeWithAPlainComputation) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto signal = MakeSignal(c.values, c.numBits);
        const int32_t last = c.last < 0 ? int32_t(c.values.size()) - 1 : c.last;
        // Only the reference gets a clamped end. The measuring functions receive last as the case
        // gives it, 5000 for a capture of 1000 samples, and have to stop at the end themselves.
        const Plain p =
            Compute(c.values, c.lane, c.first, std::min(last, int32_t(c.values.size()) - 1));
        // A row is measured as a bit when it is one bit wide or when a lane is picked from it,
        // even a lane above the word.
        ASSERT_EQ(MeasuredAsBit(*signal, c.lane), c.numBits == 1 || c.lane >= 0);
        if (MeasuredAsBit(*signal, c.lane)) {
            const BitStats s = MeasureBits(*signal, c.lane, c.first, last);
            EXPECT_EQ(s.edges, p.edges);
            ExpectStats(s.high, p.high, p.highAt, "high");
            ExpectStats(s.low, p.low, p.lowAt, "low");
            ExpectStats(s.period, p.period, p.periodAt, "period");
            ExpectStats(s.duty, p.duty, p.dutyAt, "duty");
            continue;
        }
        const BusStats s = MeasureBus(*signal, c.lane, c.first, last);
        EXPECT_EQ(s.changes, p.edges);
        ExpectStats(s.runs, p.run, p.runAt, "runs");
        std::vector<std::pair<uint32_t, int64_t>> want(p.seen.begin(), p.seen.end());
        // Values are ranked by how many runs they have, most first. The list comes from the map in
        // rising order and the sort is stable, so equal counts stay ordered by value.
        std::stable_sort(want.begin(), want.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        const size_t kept = std::min(want.size(), BusStats::kMaxValues);
        // moreValues counts the different values left out of the list, not their runs.
        EXPECT_EQ(s.moreValues, int64_t(want.size() - kept));
        want.resize(kept);
        EXPECT_EQ(s.values, want);
    }
}

// A one-bit store walked in stretches side by side, some of them without an edge, gives what
// one walk gives: the same counts, extremes and places, the means and deviations to rounding.
TEST(SignalStats, StretchesSideBySideAgreeWithOneWalk) {
    for (const Case& c : Cases()) {
        // The side-by-side measurement takes no lane, so only one-bit signals measured whole take
        // part.
        if (c.numBits != 1 || c.lane >= 0)
            continue;
        SCOPED_TRACE(c.name);
        const auto signal = MakeSignal(c.values, c.numBits);
        const int32_t last = c.last < 0 ? int32_t(c.values.size()) - 1 : c.last;
        CRunWalker walker(*signal, -1, c.first, last);
        // Step returns true once the walk is done. The budget is far above the 200000 samples of
        // the longest case.
        while (!walker.Step(int64_t{1} << 30)) {
        }
        const BitStats& one = walker.Bits();
        // With 40 threads the one-sample span has more threads than samples, and the lone pulse
        // leaves most of any stretches without an edge, so joining must carry an open run across
        // them.
        for (const unsigned threads : {2u, 3u, 7u, 40u}) {
            SCOPED_TRACE(threads);
            const BitStats s = MeasureBitsAside(RunSource::Of(*signal), c.first, last, threads);
            EXPECT_EQ(s.edges, one.edges);
            const std::pair<const RunStats*, const RunStats*> pairs[] = {{&s.high, &one.high},
                                                                         {&s.low, &one.low},
                                                                         {&s.period, &one.period},
                                                                         {&s.duty, &one.duty}};
            for (const auto& [a, b] : pairs) {
                EXPECT_EQ(a->count, b->count);
                EXPECT_EQ(a->min, b->min);
                EXPECT_EQ(a->max, b->max);
                EXPECT_EQ(a->minAt, b->minAt);
                EXPECT_EQ(a->maxAt, b->maxAt);
                // Counts, extremes and places must match exactly, but the partial sums are joined
                // in another order than one walk adds them.
                EXPECT_NEAR(a->mean, b->mean, 1e-9 * std::max(1.0, b->mean));
                EXPECT_NEAR(a->stddev, b->stddev, 1e-9 * std::max(1.0, b->mean));
            }
        }
    }
}

TEST(SignalStats, KnownAnswers) {
    // A clock of 7 high, 7 low: every period 14, duty 50 %, no spread.
    const auto clock = MakeSignal(Clock(1400, 7), 1);
    const BitStats c = MeasureBits(*clock, -1, 0, 1399);
    // The rises are at 7, 21 and so on up to 1393, 100 of them, which bound 99 periods.
    EXPECT_EQ(c.period.count, 99);
    EXPECT_EQ(c.period.min, 14);
    EXPECT_EQ(c.period.max, 14);
    EXPECT_EQ(c.duty.mean, 50);
    EXPECT_EQ(c.duty.stddev, 0);
    // A lone pulse has a high time but no period, and cut by a marker it has nothing.
    const auto pulse = MakeSignal(LonePulse(3000, 700, 55), 1);
    const BitStats whole = MeasureBits(*pulse, -1, 0, 2999);
    EXPECT_EQ(whole.high.count, 1);
    EXPECT_EQ(whole.high.min, 55);
    EXPECT_EQ(whole.high.minAt, 700);
    // The low stretches before 700 and after 755 each lack one edge, so neither is an instance.
    // With a single rise there is no period either.
    EXPECT_EQ(whole.low.count, 0);
    EXPECT_EQ(whole.period.count, 0);
    // The rise at 700 is outside this span, so the fall at 755 has nothing to pair with.
    EXPECT_EQ(MeasureBits(*pulse, -1, 701, 2999).high.count, 0);
    // Markers on the pulse's two edges measure it exactly.
    EXPECT_EQ(MeasureBits(*pulse, -1, 700, 755).high.count, 1);
}

TEST(SignalStats, StepsOfAFewEdgesAgreeWithOneWalk) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto signal = MakeSignal(c.values, c.numBits);
        const int32_t last = c.last < 0 ? int32_t(c.values.size()) - 1 : c.last;
        CRunWalker walker(*signal, c.lane, c.first, last);
        double progress = 0;
        // Steps this small stop the walk in the middle of runs and periods, so its state has to
        // carry over between calls. Progress may stand still but must not go back, and has to be
        // exactly 1 at the end.
        while (!walker.Step(3)) {
            EXPECT_GE(walker.Progress(), progress);
            progress = walker.Progress();
        }
        EXPECT_EQ(walker.Progress(), 1);
        if (walker.IsBit()) {
            const BitStats one = MeasureBits(*signal, c.lane, c.first, last);
            EXPECT_EQ(walker.Bits().duty.count, one.duty.count);
            // The comparison is exact: stopping and going on must not change the order of the
            // additions, unlike the stretches above.
            EXPECT_EQ(walker.Bits().duty.mean, one.duty.mean);
            EXPECT_EQ(walker.Bits().high.stddev, one.high.stddev);
        } else {
            const BusStats one = MeasureBus(*signal, c.lane, c.first, last);
            EXPECT_EQ(walker.Bus().runs.mean, one.runs.mean);
            EXPECT_EQ(walker.Bus().values, one.values);
        }
    }
}

TEST(SignalStats, HistogramBinsHoldEveryInstance) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto signal = MakeSignal(c.values, c.numBits);
        const int32_t last = c.last < 0 ? int32_t(c.values.size()) - 1 : c.last;
        const Plain p =
            Compute(c.values, c.lane, c.first, std::min(last, int32_t(c.values.size()) - 1));
        std::vector<std::pair<Quantity, const std::vector<double>*>> quantities;
        // Both are declared outside the branches because stats below refers into one of them for
        // as long as the bins are checked.
        BitStats bits;
        BusStats bus;
        if (MeasuredAsBit(*signal, c.lane)) {
            bits = MeasureBits(*signal, c.lane, c.first, last);
            // The pairs point at the lists inside p, which has to outlive them.
            quantities = {{Quantity::High, &p.high},
                          {Quantity::Low, &p.low},
                          {Quantity::Period, &p.period},
                          {Quantity::Duty, &p.duty}};
        } else {
            bus = MeasureBus(*signal, c.lane, c.first, last);
            quantities = {{Quantity::Run, &p.run}};
        }
        for (const auto& [q, x] : quantities) {
            SCOPED_TRACE(QuantityName(q));
            const RunStats& stats = q == Quantity::High     ? bits.high
                                    : q == Quantity::Low    ? bits.low
                                    : q == Quantity::Period ? bits.period
                                    : q == Quantity::Duty   ? bits.duty
                                                            : bus.runs;
            // A limit of one bin forces all instances together, where the lowest and the highest
            // value must share it.
            for (size_t maxBins : {size_t(1), size_t(7), size_t(64)}) {
                const Histogram h =
                    MeasureHistogram(*signal, c.lane, c.first, last, q, stats, maxBins);
                // A quantity without instances has no bins at all, so the checks below would have
                // nothing to index.
                if (x->empty()) {
                    EXPECT_TRUE(h.counts.empty());
                    continue;
                }
                ASSERT_LE(h.counts.size(), maxBins);
                std::vector<int64_t> want(h.counts.size(), 0);
                for (double value : *x) {
                    // The bin's own bounds hold the value: the last one its upper end too.
                    const size_t k = h.BinOf(value);
                    EXPECT_GE(value, h.lo + double(k) * h.width - 1e-9);
                    if (k + 1 < h.counts.size())
                        EXPECT_LT(value, h.lo + double(k + 1) * h.width);
                    else
                        EXPECT_LE(value, h.lo + double(k + 1) * h.width + 1e-9);
                    ++want[k];
                }
                EXPECT_EQ(h.counts, want);
                // A bin has a place to show exactly when it holds an instance; for an empty one it
                // is negative.
                for (size_t k = 0; k < h.counts.size(); ++k)
                    EXPECT_EQ(h.at[k] >= 0, h.counts[k] > 0);
            }
        }
    }
}

} // namespace
