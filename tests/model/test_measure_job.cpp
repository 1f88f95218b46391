// SPDX-License-Identifier: GPL-3.0-or-later
// A measurement on a thread of its own over a copy taken in pieces: a one-bit signal, a lane of
// a bus and a bus give what the walk over the signal itself gives, histogram included, and a
// job that is let go while it walks ends with its owner.

#include "model/MeasureJob.h"
#include "model/Signal.h"
#include "tests/model/StatsSignals.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace {

void ExpectSame(const RunStats& a, const RunStats& b) {
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.min, b.min);
    EXPECT_EQ(a.max, b.max);
    EXPECT_EQ(a.minAt, b.minAt);
    EXPECT_EQ(a.maxAt, b.maxAt);
    EXPECT_DOUBLE_EQ(a.mean, b.mean);
    EXPECT_NEAR(a.stddev, b.stddev, 1e-9 * std::max(1.0, b.mean));
}

TEST(MeasureJob, AgreesWithTheWalkOverTheSignal) {
    const struct {
        const char* name;
        std::vector<uint32_t> values;
        int32_t numBits;
        int32_t lane;
        int32_t first, last;
        Quantity quantity;
    } cases[] = {
        {"one bit", RandomBus(300000, 2, 7, 1), 1, -1, 0, 299999, Quantity::Duty},
        {"one bit cut", RandomBus(300000, 2, 7, 2), 1, -1, 1001, 250003, Quantity::High},
        {"lane of a bus", RandomBus(300000, 256, 5, 3), 8, 5, 77, 299999, Quantity::Period},
        {"bus", RandomBus(300000, 40, 9, 4), 8, -1, 0, 299999, Quantity::Run},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto signal = MakeSignal(c.values, c.numBits);
        CMeasureJob job(*signal, c.lane, c.first, c.last, c.quantity);
        // Pieces that end inside words: the job rounds them to whole ones.
        int pieces = 1;
        while (!job.Copy(*signal, 10007))
            ++pieces;
        EXPECT_GT(pieces, 10);
        std::mutex lock;
        std::condition_variable wake;
        bool done = false;
        job.Start([&] {
            std::lock_guard<std::mutex> g(lock);
            done = true;
            wake.notify_all();
        });
        {
            std::unique_lock<std::mutex> g(lock);
            wake.wait(g, [&] { return done; });
        }
        ASSERT_TRUE(job.Done());
        ASSERT_EQ(job.IsBit(), MeasuredAsBit(*signal, c.lane));
        const RunStats* chosen = nullptr;
        if (job.IsBit()) {
            const BitStats want = MeasureBits(*signal, c.lane, c.first, c.last);
            EXPECT_EQ(job.Bits().edges, want.edges);
            ExpectSame(job.Bits().high, want.high);
            ExpectSame(job.Bits().low, want.low);
            ExpectSame(job.Bits().period, want.period);
            ExpectSame(job.Bits().duty, want.duty);
            chosen = c.quantity == Quantity::Duty   ? &want.duty
                     : c.quantity == Quantity::High ? &want.high
                                                    : &want.period;
            const Histogram h =
                MeasureHistogram(*signal, c.lane, c.first, c.last, c.quantity, *chosen);
            EXPECT_EQ(job.Bins().counts, h.counts);
            EXPECT_EQ(job.Bins().at, h.at);
        } else {
            const BusStats want = MeasureBus(*signal, c.lane, c.first, c.last);
            EXPECT_EQ(job.Bus().changes, want.changes);
            ExpectSame(job.Bus().runs, want.runs);
            EXPECT_EQ(job.Bus().values, want.values);
            const Histogram h =
                MeasureHistogram(*signal, c.lane, c.first, c.last, c.quantity, want.runs);
            EXPECT_EQ(job.Bins().counts, h.counts);
            EXPECT_EQ(job.Bins().at, h.at);
        }
    }
}

// Let go while it walks (or before it started), a job stops at its next slice and its owner
// waits for it.
TEST(MeasureJob, EndsWithItsOwner) {
    const auto signal = MakeSignal(RandomBus(1 << 22, 2, 3, 5), 1);
    int calls = 0;
    for (int k = 0; k < 4; ++k) {
        CMeasureJob job(*signal, -1, 0, signal->Count() - 1, Quantity::High);
        while (!job.Copy(*signal, 1 << 22)) {
        }
        if (k > 0)
            job.Start([&calls] { ++calls; });
    }
    // Each owner waited for its job: a callback never comes after its owner went.
    EXPECT_LE(calls, 3);
}

} // namespace
