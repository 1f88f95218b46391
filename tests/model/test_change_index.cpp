// The change summary against the obvious scans: next and last change under every kind of mask,
// ranges covered exactly, at sizes and positions on and beside every level's boundaries; and
// every way a signal's values are written leaves a summary of exactly those values.

#include "model/ChangeIndex.h"
#include "model/KorvaneDoc.h"
#include "model/Signal.h"
#include "platform/Archive.h"
#include "test_signal_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

int32_t SlowNext(const std::vector<uint32_t>& v, int32_t i, uint32_t mask) {
    const auto n = static_cast<int32_t>(v.size());
    for (int32_t j = std::max(i, 0) + 1; j < n; ++j) {
        if (((v[size_t(j)] ^ v[size_t(j) - 1]) & mask) != 0) {
            return j;
        }
    }
    return n;
}

int32_t SlowLast(const std::vector<uint32_t>& v, int32_t i, uint32_t mask) {
    for (int32_t j = std::min<int32_t>(i, static_cast<int32_t>(v.size()) - 1); j >= 1; --j) {
        if (((v[size_t(j)] ^ v[size_t(j) - 1]) & mask) != 0) {
            return j;
        }
    }
    return 0;
}

struct Pattern {
    std::string name;
    std::vector<uint32_t> values;
};

constexpr int32_t B = CChangeIndex::kBlock;
constexpr int32_t L1 = B * CChangeIndex::kFan;
constexpr int32_t L2 = L1 * CChangeIndex::kFan;

// Sizes and change positions that sit on, just before and just after the nodes of the lowest
// level and of the levels above.
std::vector<Pattern> Patterns() {
    std::vector<Pattern> p;
    std::mt19937 rng(3);
    for (int32_t n : {0, 1, 2, B - 1, B, B + 1, L1 - 1, L1, L1 + 1, L2 + 1, 5 * L2 + 3}) {
        std::vector<uint32_t> random(static_cast<size_t>(n));
        for (auto& x : random) {
            x = rng() & 0x0F;
        }
        p.push_back({"random " + std::to_string(n), random});
        p.push_back({"constant " + std::to_string(n), std::vector<uint32_t>(size_t(n), 7)});
    }
    std::vector<uint32_t> toggle(3000);
    for (size_t i = 0; i < toggle.size(); ++i) {
        toggle[i] = i & 1;
    }
    p.push_back({"toggle", toggle});
    for (int32_t at : {1, B - 1, B, B + 1, L1 - 1, L1, L2, 4 * L2, 4 * L2 + 1, 5 * L2 - 1}) {
        std::vector<uint32_t> one(5 * L2, 0x80000000u);
        std::fill(one.begin() + at, one.end(), 0x80000001u);
        p.push_back({"one change at " + std::to_string(at), one});
    }
    // Bursts of noise between long quiet stretches, in all 32 bits.
    std::vector<uint32_t> bursts(10 * L2, 0);
    for (size_t start = 500; start + 100 < bursts.size(); start += 7919) {
        for (size_t i = start; i < start + 100; ++i) {
            bursts[i] = rng();
        }
    }
    p.push_back({"bursts", bursts});
    return p;
}

TEST(ChangeIndexTest, NextAndLastChangeAgreeWithAScanEverywhere) {
    const uint32_t masks[] = {0xFFFFFFFFu, 1, 2, 8, 0x80000000u, 0};
    for (const Pattern& p : Patterns()) {
        CChangeIndex index;
        index.Build(p.values.data(), static_cast<int32_t>(p.values.size()));
        ASSERT_EQ(index.Count(), static_cast<int32_t>(p.values.size()));
        const auto n = static_cast<int32_t>(p.values.size());
        for (uint32_t mask : masks) {
            for (int32_t i = -1; i <= n; ++i) {
                // Long patterns: each node's edges, and a sample of positions between.
                const int32_t r = (i + B) % B;
                if (n > 3000 && r > 1 && r < B - 2 && i % 37 != 0) {
                    continue;
                }
                ASSERT_EQ(index.NextChange(p.values.data(), i, mask), SlowNext(p.values, i, mask))
                    << p.name << " next after " << i << " mask " << mask;
                ASSERT_EQ(index.LastChange(p.values.data(), i, mask), SlowLast(p.values, i, mask))
                    << p.name << " last at " << i << " mask " << mask;
            }
        }
    }
}

// Ranges that start and end on, just before and just after the nodes of every level, and run
// past either end of the values; asked directly and through a probe made for their length.
TEST(ChangeIndexTest, ChangesWithinAgreesWithAScan) {
    const uint32_t masks[] = {0xFFFFFFFFu, 1, 8, 0x80000000u, 0};
    const int32_t starts[] = {-1, 0, 1, 2, B - 1, B, B + 1, L1 - 1, L1, L1 + 3, L2, 4 * L2 + 1};
    const int32_t lengths[] = {0, 1, 2, B - 1, B, B + 1, 2 * B, L1 - 1, L1, L1 + 1, L2 + 7, 6 * L2};
    for (const Pattern& p : Patterns()) {
        CChangeIndex index;
        index.Build(p.values.data(), static_cast<int32_t>(p.values.size()));
        const auto n = static_cast<int32_t>(p.values.size());
        for (uint32_t mask : masks) {
            for (int32_t a : starts) {
                for (int32_t length : lengths) {
                    for (int32_t b : {a + length - 1, n - 1 - length % 3, n + length}) {
                        const int32_t next = SlowNext(p.values, std::max(a, 1) - 1, mask);
                        const bool expected = next <= std::min(b, n - 1);
                        ASSERT_EQ(index.ChangesWithin(p.values.data(), a, b, mask), expected)
                            << p.name << " within " << a << ".." << b << " mask " << mask;
                        // A probe made for ranges of this length, asked about this range.
                        ASSERT_EQ(index.Probe(length).ChangesWithin(p.values.data(), a, b, mask),
                                  expected)
                            << p.name << " probe " << length << " within " << a << ".." << b
                            << " mask " << mask;
                    }
                }
            }
        }
    }
}

TEST(ChangeIndexTest, CoverRangeGivesExactlyTheRangeAndSplitsWhereAsked) {
    std::mt19937 rng(5);
    std::vector<uint32_t> v(20 * L2);
    for (size_t i = 0; i < v.size(); ++i) {
        v[i] = (i / 1000) % 2 == 0 ? rng() & 0xFF : 0x1000 + (rng() & 0xFF);
    }
    CChangeIndex index;
    index.Build(v.data(), static_cast<int32_t>(v.size()));
    const std::pair<int32_t, int32_t> ranges[] = {
        {0, 1},      {0, 32},      {31, 33},   {32, 64},      {5, 300},
        {256, 2304}, {100, 69999}, {0, 70000}, {2048, 18432}, {69990, 70000},
    };
    for (const auto& [first, end] : ranges) {
        const auto [lo, hi] = std::minmax_element(v.begin() + first, v.begin() + end);
        // A mapping that breaks at 0x800 must never get a piece that reaches across it.
        uint32_t gotLo = 0xFFFFFFFFu;
        uint32_t gotHi = 0;
        bool across = false;
        index.CoverRange(
            v.data(), first, end, [](uint32_t a, uint32_t b) { return a < 0x800 && b >= 0x800; },
            [&](uint32_t a, uint32_t b) {
                across = across || (a < 0x800 && b >= 0x800);
                gotLo = std::min(gotLo, a);
                gotHi = std::max(gotHi, b);
            });
        EXPECT_EQ(gotLo, *lo) << first << ".." << end;
        EXPECT_EQ(gotHi, *hi) << first << ".." << end;
        EXPECT_FALSE(across) << first << ".." << end;
    }
}

// A signal whose summary describes its values exactly, and is newer than before.
void ExpectSummaryOf(const CSignal& s, uint64_t before, const char* what) {
    const CChangeIndex& index = s.Changes();
    ASSERT_EQ(index.Count(), s.Count()) << what;
    EXPECT_GT(index.Generation(), before) << what;
    const std::vector<uint32_t> v = ValuesOf(s);
    for (int32_t i = 0; i < s.Count(); ++i) {
        ASSERT_EQ(index.NextChange(s.Values(), i, 0xFFFFFFFFu), SlowNext(v, i, 0xFFFFFFFFu))
            << what << " at " << i;
    }
}

TEST(ChangeIndexTest, EveryWriteOfASignalsValuesRebuildsItsSummary) {
    std::vector<uint32_t> words(1000);
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<uint32_t>(i * i / 97);
    }
    const TestCapture capture(words);
    CKorvaneDoc doc;
    doc.RemoveAllSignals();
    SignalList& list = doc.m_signals;
    const auto add = [&] {
        auto s = std::make_unique<CSignal>(&list);
        CSignal* raw = s.get();
        list.emplace_back(s.release());
        return raw;
    };
    CSignal* first = add();
    first->SetField(0, 32);
    CSignal* second = add();

    uint64_t before = first->Changes().Generation();
    first->Extract(capture.buffer());
    ExpectSummaryOf(*first, before, "extracted");

    second->SetField(3, 4);
    before = second->Changes().Generation();
    second->Rederive();
    ExpectSummaryOf(*second, before, "re-derived");

    // A frozen signal keeps its values, and so its summary.
    second->m_freeze = true;
    before = second->Changes().Generation();
    second->Extract(TestCapture(std::vector<uint32_t>(10, 5)).buffer());
    EXPECT_EQ(second->Changes().Generation(), before);

    CSignal copy(&list);
    before = copy.Changes().Generation();
    copy.CopyFrom(*second);
    ExpectSummaryOf(copy, before, "copied");

    CArchive out;
    second->Serialize(out);
    CSignal read(&list);
    CArchive in{std::span<const uint8_t>(out.Buffer())};
    before = read.Changes().Generation();
    ASSERT_TRUE(read.Serialize(in));
    ExpectSummaryOf(read, before, "read from a file");

    before = read.Changes().Generation();
    read.SetValues(words.data(), 7);
    ExpectSummaryOf(read, before, "set");
}

} // namespace
