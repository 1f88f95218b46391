// SPDX-License-Identifier: GPL-3.0-or-later
// The history keeps the newest captures within its budget, which counts only the captures that
// it alone keeps alive, the oldest unpinned ones going first; the differences of two captures agree
// with a plain comparison of their values.

#include "model/CaptureDiff.h"
#include "model/CaptureHistory.h"
#include "model/ChangeIndex.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// A capture of `words` 32-bit words whose every byte is `fill`.
struct Words {
    explicit Words(size_t words, uint8_t fill) : bytes(4 * words, fill) {}
    CaptureView View(int32_t number) const {
        CaptureView v;
        v.data = bytes.data();
        v.bytes = bytes.size();
        v.samples = static_cast<int32_t>(bytes.size() / 4);
        v.bitsPerSample = 32;
        v.triggerIndex = 1;
        v.number = number;
        return v;
    }
    std::vector<uint8_t> bytes;
};

std::vector<int32_t> Numbers(const CCaptureHistory& h) {
    std::vector<int32_t> out;
    for (const HistoryEntry& e : h.Entries()) {
        out.push_back(e.number);
    }
    return out;
}

TEST(CaptureHistoryTest, KeepsTheNewestWithinItsBudgetAndSparesPinnedOnes) {
    const Words capture(256, 0x5A); // 1 KiB each
    CCaptureHistory h(3 * 1024);
    for (int32_t k = 1; k <= 3; ++k) {
        ASSERT_NE(h.Add(capture.View(k)), 0u);
    }
    EXPECT_EQ(Numbers(h), (std::vector<int32_t>{1, 2, 3}));
    // The copy is the capture's. Only its id is kept here: an entry held outside the history
    // would cost the budget nothing and never go.
    const uint64_t firstId = h.Entries().front().id;
    EXPECT_EQ(h.Find(firstId)->View().bytes, 1024u);
    EXPECT_EQ(h.Find(firstId)->View().data[100], 0x5A);

    ASSERT_TRUE(h.SetPinned(firstId, true));
    h.Add(capture.View(4));
    h.Add(capture.View(5));
    EXPECT_EQ(Numbers(h), (std::vector<int32_t>{1, 4, 5})) << "the oldest unpinned went first";
    EXPECT_EQ(h.Held(), 3u * 1024);
    EXPECT_EQ(h.Find(firstId)->View().data[1023], 0x5A);

    // Everything pinned: the newest is still taken, above the budget.
    for (const HistoryEntry& e : h.Entries()) {
        h.SetPinned(e.id, true);
    }
    h.Add(capture.View(6));
    EXPECT_EQ(Numbers(h), (std::vector<int32_t>{1, 4, 5, 6}));
    // Unpinning lets the budget apply again, the newest kept.
    for (const HistoryEntry& e : h.Entries()) {
        h.SetPinned(e.id, false);
    }
    // The list went through held every capture while it unpinned them: none could go then,
    // and all count again once it is gone.
    EXPECT_EQ(Numbers(h), (std::vector<int32_t>{1, 4, 5, 6}));
    h.Trim();
    EXPECT_EQ(Numbers(h), (std::vector<int32_t>{4, 5, 6}));
    h.SetBudget(1024);
    EXPECT_EQ(Numbers(h), (std::vector<int32_t>{6}));
    // One capture larger than the whole budget is kept alone.
    const Words big(1024, 1);
    h.Add(big.View(7));
    EXPECT_EQ(Numbers(h), (std::vector<int32_t>{7}));
    EXPECT_EQ(h.IndexOf(h.NewestId()), 0);
    EXPECT_EQ(h.IndexOf(firstId), -1);
    EXPECT_FALSE(h.SetPinned(firstId, true));
}

// The samples where a and b differ, sample by sample, as runs.
std::vector<SampleRun> PlainDiff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::vector<SampleRun> runs;
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const bool differs = i >= a.size() || i >= b.size() || a[i] != b[i];
        if (!differs) {
            continue;
        }
        const auto s = static_cast<int32_t>(i);
        if (!runs.empty() && runs.back().end == s) {
            ++runs.back().end;
        } else {
            runs.push_back(SampleRun{s, s + 1});
        }
    }
    return runs;
}

std::vector<SampleRun> Diff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    CChangeIndex ia;
    CChangeIndex ib;
    const SignalValues va(a.data(), static_cast<int32_t>(a.size()));
    const SignalValues vb(b.data(), static_cast<int32_t>(b.size()));
    ia.Build(va);
    ib.Build(vb);
    return DifferingRuns({va, &ia}, {vb, &ib});
}

TEST(CaptureDiffTest, AgreesWithAPlainComparison) {
    std::mt19937 rng(99);
    // Runs of random lengths over a few values: lanes (0/1) and buses (8 bits).
    const auto runsOf = [&](size_t n, uint32_t values, uint32_t meanRun) {
        std::vector<uint32_t> v(n);
        uint32_t x = 0;
        for (size_t i = 0; i < n; ++i) {
            if (rng() % meanRun == 0) {
                x = static_cast<uint32_t>(rng()) % values;
            }
            v[i] = x;
        }
        return v;
    };
    struct Case {
        std::string name;
        std::vector<uint32_t> a;
        std::vector<uint32_t> b;
    };
    std::vector<Case> cases;
    cases.push_back({"both empty", {}, {}});
    cases.push_back({"one empty", {}, std::vector<uint32_t>(100, 3)});
    cases.push_back(
        {"equal and constant", std::vector<uint32_t>(5000, 7), std::vector<uint32_t>(5000, 7)});
    cases.push_back(
        {"different and constant", std::vector<uint32_t>(5000, 7), std::vector<uint32_t>(5000, 8)});
    {
        // One sample differs, at the edges of summary blocks and at the ends.
        for (const int32_t at : {0, 63, 64, 511, 512, 4095}) {
            std::vector<uint32_t> a(4096, 1);
            std::vector<uint32_t> b = a;
            b[static_cast<size_t>(at)] = 0;
            cases.push_back({"one sample at " + std::to_string(at), a, b});
        }
    }
    {
        std::vector<uint32_t> a(3000);
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] = static_cast<uint32_t>(i);
        }
        std::vector<uint32_t> b = a;
        b.resize(2000);
        cases.push_back({"counter, shorter tail", a, b});
        std::vector<uint32_t> c = a;
        for (size_t i = 1000; i < 1100; ++i) {
            c[i] = 0;
        }
        cases.push_back({"counter, a stretch zeroed", a, c});
    }
    for (int k = 0; k < 6; ++k) {
        const uint32_t values = k % 2 == 0 ? 2 : 256;
        const uint32_t meanRun = k < 2 ? 3 : (k < 4 ? 50 : 2000);
        const size_t n = 20000 + static_cast<size_t>(k) * 77;
        cases.push_back({"random " + std::to_string(k), runsOf(n, values, meanRun),
                         runsOf(n - static_cast<size_t>(k) * 5, values, meanRun)});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(Diff(c.a, c.b), PlainDiff(c.a, c.b)) << c.name;
        EXPECT_EQ(Diff(c.b, c.a), PlainDiff(c.b, c.a)) << c.name << ", swapped";
    }
}

TEST(CaptureDiffTest, FindsTheRunAtOrAfterASample) {
    const std::vector<SampleRun> runs = {{5, 10}, {20, 21}};
    const std::vector<std::pair<int32_t, int32_t>> cases = {{0, 5},   {5, 5},   {9, 5},
                                                            {10, 20}, {20, 20}, {21, -1}};
    for (const auto& [sample, start] : cases) {
        const SampleRun* r = RunAtOrAfter(runs, sample);
        EXPECT_EQ(r != nullptr ? r->start : -1, start) << "sample " << sample;
    }
}

} // namespace

namespace {

// A shared capture of 256 words whose bytes, when its last reference goes, are counted.
CapturePtr Shared(uint64_t serial, int& freed) {
    CCapture::Header h;
    h.serial = serial;
    h.number = static_cast<int32_t>(serial);
    h.samples = 256;
    h.bitsPerSample = 32;
    h.triggerIndex = 128;
    auto data = std::make_unique<uint8_t[]>(1024);
    data[0] = static_cast<uint8_t>(serial);
    return std::make_shared<const CCapture>(
        h, std::move(data), 1024, [&freed](std::unique_ptr<uint8_t[]>, size_t) { ++freed; });
}

TEST(CaptureHistoryShared, HoldsTheCapturesThemselvesAndEvictionFreesOnlyWhatNobodyShows) {
    int freed = 0;
    CCaptureHistory h(2 * 1024);
    CapturePtr shown = Shared(1, freed); // a document shows the first
    ASSERT_NE(h.Add(shown), 0u);
    ASSERT_NE(h.Add(Shared(2, freed)), 0u);
    EXPECT_EQ(h.Entries().front().capture.get(), shown.get()); // no copy
    EXPECT_EQ(h.Entries().front().serial, 1u);
    // The budget counts only what the history alone keeps alive.
    EXPECT_EQ(h.Held(), 1024u);

    // Over the budget: the oldest the history alone holds goes and is freed at once; the
    // shown one stays listed, since dropping it would free nothing.
    ASSERT_NE(h.Add(Shared(3, freed)), 0u);
    ASSERT_NE(h.Add(Shared(4, freed)), 0u);
    EXPECT_EQ(Numbers(h), (std::vector<int32_t>{1, 3, 4}));
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(h.Held(), 2048u);
    EXPECT_EQ(shown->Data()[0], 1);

    // The document lets go: the budget sees the capture again, and the next trim drops it.
    shown.reset();
    EXPECT_EQ(h.Held(), 3072u);
    EXPECT_EQ(freed, 1);
    h.Trim();
    EXPECT_EQ(Numbers(h), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(freed, 2);

    // A capture taken out of the history (a step back) costs it nothing while it is held, and
    // outlives its entry when it is dropped while being taken.
    std::optional<HistoryEntry> back = h.At(0);
    ASSERT_TRUE(back.has_value());
    ASSERT_NE(h.Add(Shared(5, freed)), 0u);
    EXPECT_EQ(Numbers(h), (std::vector<int32_t>{3, 4, 5}));
    EXPECT_EQ(h.Held(), 2048u);
    h.SetBudget(1024);
    EXPECT_EQ(Numbers(h), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(freed, 3);
    back.reset();
    h.Trim();
    EXPECT_EQ(Numbers(h), (std::vector<int32_t>{5}));
    EXPECT_EQ(freed, 4);

    // Held elsewhere when added (the engine still publishes it), counted once let go of.
    CapturePtr published = Shared(6, freed);
    ASSERT_NE(h.Add(published), 0u);
    EXPECT_EQ(h.Held(), 1024u);
    published.reset();
    EXPECT_EQ(h.Held(), 2048u);
    EXPECT_EQ(h.Add(CapturePtr{}), 0u); // nothing to hold

    // The same capture twice is one entry, which still counts once nobody else holds it.
    CapturePtr twice = Shared(7, freed);
    const uint64_t id = h.Add(twice);
    EXPECT_EQ(h.Add(twice), id);
    EXPECT_EQ(h.Count(), 2u);
    twice.reset();
    h.Trim();
    EXPECT_EQ(Numbers(h), (std::vector<int32_t>{7}));
}

TEST(CaptureHistoryShared, LetsGoOfWhatItDropsOutsideItsLock) {
    // The release asks the history something: under the history's lock it could not.
    size_t countWhenFreed = 0;
    int freed = 0;
    bool ask = true; // not while the history itself goes
    CCaptureHistory h(1024);
    for (uint64_t serial = 1; serial <= 3; ++serial) {
        CCapture::Header header;
        header.serial = serial;
        header.samples = 256;
        header.bitsPerSample = 32;
        ASSERT_NE(
            h.Add(std::make_shared<const CCapture>(header, std::make_unique<uint8_t[]>(1024), 1024,
                                                   [&](std::unique_ptr<uint8_t[]>, size_t) {
                                                       if (ask) {
                                                           countWhenFreed = h.Count();
                                                           ++freed;
                                                       }
                                                   })),
            0u);
    }
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(countWhenFreed, 1u);
    ask = false;
}

} // namespace
