// SPDX-License-Identifier: GPL-3.0-or-later
// A document spreads a large capture's signals over the cores: what each signal ends up with
// must not depend on that, and the helper that spreads them must run every piece exactly once
// whoever calls it, from however many threads.

#include "model/KorvaneDoc.h"
#include "platform/ParallelFor.h"
#include "test_signal_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

TEST(ParallelForTest, RunsEveryIndexOnceWhoeverCalls) {
    for (const size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{33}, size_t{1000}}) {
        std::vector<std::atomic<int>> runs(count);
        ParallelFor(count, [&](size_t i) { runs[i].fetch_add(1); });
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(runs[i].load(), 1) << "index " << i << " of " << count;
        }
    }
    // Callers that meet in the pool, and a body that spreads work of its own, still run every
    // index once: whoever finds the pool taken works alone.
    constexpr size_t kOuter = 8;
    constexpr size_t kInner = 64;
    std::vector<std::atomic<int>> runs(4 * kOuter * kInner);
    std::vector<std::thread> callers;
    for (size_t c = 0; c < 4; ++c) {
        callers.emplace_back([&, c] {
            ParallelFor(kOuter, [&](size_t o) {
                ParallelFor(kInner,
                            [&](size_t i) { runs[(c * kOuter + o) * kInner + i].fetch_add(1); });
            });
        });
    }
    for (std::thread& t : callers) {
        t.join();
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        ASSERT_EQ(runs[i].load(), 1) << "index " << i;
    }
    EXPECT_GE(ParallelWidth(), 1u);
}

// Every signal of the document holds the values, and finds the changes, it would alone.
void ExpectEachAsAlone(const CKorvaneDoc& doc, const TestCapture& capture, size_t samples) {
    for (const auto& s : doc.Signals()) {
        SignalList list;
        CSignal alone(&list);
        alone.SetField(s->FirstBit(), s->NumBits());
        if (!s->m_freeze) {
            alone.Extract(capture.buffer());
        }
        ASSERT_EQ(ValuesOf(*s), ValuesOf(alone))
            << samples << " samples, bits " << s->FirstBit() << "+" << s->NumBits();
        const uint32_t mask = ~uint32_t{0};
        for (int32_t i = 0; i < s->Count(); i += 61) {
            ASSERT_EQ(s->Changes().NextChange(s->Values(), i, mask),
                      alone.Changes().NextChange(alone.Values(), i, mask));
            ASSERT_EQ(s->Changes().LastChange(s->Values(), i, mask),
                      alone.Changes().LastChange(alone.Values(), i, mask));
            ASSERT_EQ(s->Changes().ChangesWithin(s->Values(), i, i + 200, mask),
                      alone.Changes().ChangesWithin(alone.Values(), i, i + 200, mask));
        }
    }
}

std::vector<uint32_t> RunsOfWords(size_t samples) {
    std::mt19937 rng(7);
    std::vector<uint32_t> words(samples);
    uint32_t word = 0;
    for (size_t i = 0; i < samples; ++i) {
        if (rng() % 8 == 0) {
            word = static_cast<uint32_t>(rng());
        }
        words[i] = word;
    }
    return words;
}

TEST(ParallelTakeTest, EachSignalHoldsWhatItWouldAlone) {
    // Enough words and signals for the document to spread them, in stretches whose last one is
    // whole, ends in a short block, or is one block long; fields of every store width; runs of
    // random length so the change summaries have something to say.
    for (const size_t samples :
         {size_t{1} << 15, (size_t{1} << 15) + 37, 3 * (size_t{1} << 14) + 64}) {
        const TestCapture capture(RunsOfWords(samples));

        CKorvaneDoc doc;
        constexpr int32_t kWidths[] = {1, 3, 8, 12, 16, 20, 32};
        for (int32_t k = 0; k < 40; ++k) {
            CSignal* s = &doc.AppendSignal();
            s->SetField(k % 29, kWidths[k % 7]);
        }
        doc.Signals().back()->m_freeze = true; // a frozen one keeps nothing new
        ASSERT_TRUE(doc.TakeCapture(capture.buffer()));

        ExpectEachAsAlone(doc, capture, samples);
    }
}

TEST(ParallelTakeTest, LanesTakenTogetherHoldWhatEachWouldAlone) {
    // The word and each of its bits as a lane, a second signal of one bit and a frozen lane,
    // at lengths around a block's and a stretch's edges.
    for (const size_t samples : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{129},
                                 (size_t{1} << 14) + 1, (size_t{1} << 15) + 37}) {
        const TestCapture capture(RunsOfWords(samples));
        CKorvaneDoc doc;
        doc.RemoveAllSignals();
        doc.AppendSignal().SetField(0, 32);
        for (int32_t k = 0; k < 32; ++k) {
            doc.AppendSignal().SetField(k, 1);
        }
        doc.AppendSignal().SetField(5, 1);
        CSignal& frozen = doc.AppendSignal();
        frozen.SetField(9, 1);
        frozen.m_freeze = true;
        ASSERT_TRUE(doc.TakeCapture(capture.buffer()));
        ExpectEachAsAlone(doc, capture, samples);
    }
}

} // namespace
