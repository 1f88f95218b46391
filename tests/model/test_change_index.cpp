// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <functional>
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
        const SignalValues values(p.values.data(), static_cast<int32_t>(p.values.size()));
        CChangeIndex index;
        index.Build(values);
        ASSERT_EQ(index.Count(), static_cast<int32_t>(p.values.size()));
        const auto n = static_cast<int32_t>(p.values.size());
        for (uint32_t mask : masks) {
            for (int32_t i = -1; i <= n; ++i) {
                // Long patterns: each node's edges, and a sample of positions between.
                const int32_t r = (i + B) % B;
                if (n > 3000 && r > 1 && r < B - 2 && i % 37 != 0) {
                    continue;
                }
                ASSERT_EQ(index.NextChange(values, i, mask), SlowNext(p.values, i, mask))
                    << p.name << " next after " << i << " mask " << mask;
                ASSERT_EQ(index.LastChange(values, i, mask), SlowLast(p.values, i, mask))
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
        const SignalValues values(p.values.data(), static_cast<int32_t>(p.values.size()));
        CChangeIndex index;
        index.Build(values);
        const auto n = static_cast<int32_t>(p.values.size());
        for (uint32_t mask : masks) {
            for (int32_t a : starts) {
                for (int32_t length : lengths) {
                    for (int32_t b : {a + length - 1, n - 1 - length % 3, n + length}) {
                        const int32_t next = SlowNext(p.values, std::max(a, 1) - 1, mask);
                        const bool expected = next <= std::min(b, n - 1);
                        ASSERT_EQ(index.ChangesWithin(values, a, b, mask), expected)
                            << p.name << " within " << a << ".." << b << " mask " << mask;
                        // A probe made for ranges of this length, asked about this range.
                        ASSERT_EQ(index.Probe(length).ChangesWithin(values, a, b, mask), expected)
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
    const SignalValues values(v.data(), static_cast<int32_t>(v.size()));
    CChangeIndex index;
    index.Build(values);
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
            values, first, end, [](uint32_t a, uint32_t b) { return a < 0x800 && b >= 0x800; },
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
    SignalList scratch;
    const auto add = [&] { return &doc.AppendSignal(); };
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

    CSignal copy(&scratch);
    before = copy.Changes().Generation();
    copy.CopyFrom(*second);
    ExpectSummaryOf(copy, before, "copied");

    CArchive out;
    second->Serialize(out);
    CSignal read(&scratch);
    CArchive in{std::span<const uint8_t>(out.Buffer())};
    before = read.Changes().Generation();
    ASSERT_TRUE(read.Serialize(in));
    ExpectSummaryOf(read, before, "read from a file");

    before = read.Changes().Generation();
    read.SetValues(words.data(), 7);
    ExpectSummaryOf(read, before, "set");
}

// The pieces CoverRange hands over, in order.
std::vector<std::pair<uint32_t, uint32_t>> Cover(const CChangeIndex& index, const SignalValues& v,
                                                 int32_t first, int32_t end, uint32_t widest) {
    std::vector<std::pair<uint32_t, uint32_t>> pieces;
    index.CoverRange(
        v, first, end, [widest](uint32_t lo, uint32_t hi) { return hi - lo > widest; },
        [&](uint32_t lo, uint32_t hi) { pieces.emplace_back(lo, hi); });
    return pieces;
}

// Every answer of `got` (over values gv) equals that of `want` (over wv): each node of every
// level is asked, under each single bit, whether it changes, and for its lowest and highest.
void ExpectSameAnswers(const CChangeIndex& got, const SignalValues& gv, const CChangeIndex& want,
                       const SignalValues& wv, const std::string& what) {
    const int32_t n = want.Count();
    ASSERT_EQ(got.Count(), n) << what;
    std::vector<uint32_t> masks = {0xFFFFFFFFu, 0};
    for (int32_t bit = 0; bit < 32; ++bit) {
        masks.push_back(uint32_t{1} << bit);
    }
    for (uint32_t mask : masks) {
        for (int32_t i = -1; i <= n; ++i) {
            const int32_t r = (i + B) % B;
            if (n > 3000 && r > 1 && r < B - 2 && i % 61 != 0) {
                continue;
            }
            ASSERT_EQ(got.NextChange(gv, i, mask), want.NextChange(wv, i, mask))
                << what << " next after " << i << " mask " << mask;
            ASSERT_EQ(got.LastChange(gv, i, mask), want.LastChange(wv, i, mask))
                << what << " last at " << i << " mask " << mask;
        }
        // Exactly the nodes of each level, so their own record of changes answers.
        for (int32_t span = B; span < 8 * int64_t{n} + B; span *= CChangeIndex::kFan) {
            for (int32_t a = 0; a < n; a += span) {
                const int32_t b = a + span - 1;
                ASSERT_EQ(got.ChangesWithin(gv, a, b, mask), want.ChangesWithin(wv, a, b, mask))
                    << what << " within " << a << ".." << b << " mask " << mask;
                ASSERT_EQ(got.Probe(span).ChangesWithin(gv, a, b, mask),
                          want.Probe(span).ChangesWithin(wv, a, b, mask))
                    << what << " probe within " << a << ".." << b << " mask " << mask;
            }
        }
    }
    // Unsplit, the pieces are the nodes themselves; split finely, they reach single values.
    for (uint32_t widest : {0xFFFFFFFFu, 0x100u, 1u, 0u}) {
        for (const auto& [first, end] : {std::pair{0, n}, std::pair{1, n - 1}, std::pair{B, n}}) {
            ASSERT_EQ(Cover(got, gv, first, end, widest), Cover(want, wv, first, end, widest))
                << what << " cover " << first << ".." << end << " split above " << widest;
        }
    }
}

// A capture's words and values taken in one pass give the same values, and a summary that
// answers every query as the summary built from those values afterwards: at lengths on and
// beside the nodes of each level, for fields at either end of the word, across all of it and
// outside it, over values that change everywhere, nowhere, or at a block's edges.
TEST(ChangeIndexTest, ExtractionSummarisesAsBuildWouldFromTheValues) {
    std::vector<std::pair<std::string, std::function<uint32_t(size_t)>>> patterns;
    std::mt19937 rng(11);
    std::vector<uint32_t> noise(9 * size_t{L2});
    for (auto& x : noise) {
        x = rng();
    }
    patterns.emplace_back("random", [&](size_t i) { return noise[i]; });
    patterns.emplace_back("constant", [](size_t) { return 0xA5A5A5A5u; });
    patterns.emplace_back("toggling low bit",
                          [](size_t i) { return uint32_t(0x80000000u | (i & 1)); });
    // Only the top bit moves, so an order of values taken as signed would be upside down.
    patterns.emplace_back("top bit in runs",
                          [](size_t i) { return (i / 100) % 2 == 0 ? 0x7FFFFFFFu : 0x80000000u; });
    // Changes only on the first sample of each block, and the last.
    patterns.emplace_back("edges of blocks",
                          [](size_t i) { return uint32_t(((i + 1) / size_t{B}) * 0x01010101u); });
    patterns.emplace_back("bursts", [&](size_t i) { return i % 2000 < 30 ? noise[i] : 0xF0u; });

    const struct {
        int32_t firstBit;
        int32_t numBits;
    } fields[] = {{0, 1},  {4, 8},  {31, 1}, {0, 32}, {28, 8},
                  {5, 16}, {9, 13}, {32, 4}, {40, 1}, {-1, 4}};
    const int32_t sizes[] = {L2 * 8 + B * 3 + 5, 0,         1,  2,      B - 1,  B, B + 1,
                             2 * B - 1,          2 * B + 1, L1, L1 + 1, L2 + 17};

    SignalList list;
    for (const auto& [patternName, word] : patterns) {
        CSignal reused(&list);
        for (int32_t n : sizes) {
            std::vector<uint32_t> words(static_cast<size_t>(n));
            for (size_t i = 0; i < words.size(); ++i) {
                words[i] = word(i);
            }
            // With no byte before the first word, a read before it is out of bounds.
            const TestCapture capture(words, 32, 0);
            for (const auto& f : fields) {
                const std::string what = patternName + " of " + std::to_string(n) + ", bits " +
                                         std::to_string(f.firstBit) + "+" +
                                         std::to_string(f.numBits);
                // A store and summary left from a longer capture must not show through; an
                // empty capture leaves a signal as it was, so that one takes a new signal.
                CSignal fresh(&list);
                CSignal& signal = n > 0 ? reused : fresh;
                signal.SetField(f.firstBit, f.numBits);
                signal.Extract(capture.buffer());

                const bool inside = f.firstBit >= 0 && f.firstBit <= 31;
                std::vector<uint32_t> expected(words.size());
                for (size_t i = 0; i < words.size(); ++i) {
                    expected[i] =
                        inside ? (words[i] >> f.firstBit) & CSignal::MaskFor(f.numBits) : 0;
                }
                ASSERT_EQ(ValuesOf(signal), expected) << what;
                CChangeIndex built;
                const SignalValues plain(expected.data(), n);
                built.Build(plain);
                ExpectSameAnswers(signal.Changes(), signal.Values(), built, plain, what);
            }
        }
    }
}

// Values kept a bit a sample are their own lowest levels: every question, the counts and the
// searches for a value among them, is answered as by the summary of the same values kept as
// words, whether the values were set or rebuilt after a longer set.
TEST(ChangeIndexTest, ValuesKeptABitASampleAnswerAsTheSameValuesAsWords) {
    SignalList list;
    CSignal reused(&list);
    reused.SetValues(std::vector<uint32_t>(size_t{8} * L2, 1).data(), 8 * L2);
    for (const Pattern& p : Patterns()) {
        std::vector<uint32_t> bits(p.values.size());
        std::transform(p.values.begin(), p.values.end(), bits.begin(),
                       [](uint32_t v) { return v & 1u; });
        const auto n = static_cast<int32_t>(bits.size());
        reused.SetValues(bits.data(), n);
        ASSERT_NE(reused.Values().BitWords(), nullptr) << p.name;
        CChangeIndex words;
        const SignalValues plain(bits.data(), n);
        words.Build(plain);
        const CChangeIndex& got = reused.Changes();
        const SignalValues gv = reused.Values();
        ExpectSameAnswers(got, gv, words, plain, p.name);
        for (int32_t a : {0, 1, B - 1, B + 1, L1, L2 - 1, n / 2}) {
            for (int32_t b : {a + 1, a + B, a + L1 + 3, n - 1, n + 5}) {
                ASSERT_EQ(got.CountChanges(gv, a, b, 1), words.CountChanges(plain, a, b, 1))
                    << p.name << " count " << a << ".." << b;
            }
            for (uint32_t want : {0u, 1u}) {
                ASSERT_EQ(got.NextRunStart(gv, a, 1, 1, want),
                          words.NextRunStart(plain, a, 1, 1, want))
                    << p.name << " next run of " << want << " after " << a;
                ASSERT_EQ(got.PreviousRunStart(gv, n - a, 1, 1, want),
                          words.PreviousRunStart(plain, n - a, 1, 1, want))
                    << p.name << " previous run of " << want << " before " << n - a;
            }
        }
    }
}

// A summary stays in proportion to the values it describes: a lane's to its bits, a narrow
// field's to its bytes, for a capture of 2^20 samples that changes everywhere.
TEST(ChangeIndexTest, ASummaryIsSmallBesideTheValuesItDescribes) {
    constexpr int32_t n = 1 << 20;
    std::mt19937 rng(9);
    std::vector<uint32_t> words(size_t{n});
    for (auto& w : words) {
        w = rng();
    }
    const TestCapture capture(words);
    const struct {
        int32_t numBits;
        double most; // the summary's bytes over the store's, at most
    } cases[] = {{1, 1.0 / 16}, {8, 0.25}, {16, 0.125}, {32, 0.0625}};
    for (const auto& c : cases) {
        SignalList list;
        CSignal signal(&list);
        signal.SetField(3, c.numBits);
        signal.Extract(capture.buffer());
        ASSERT_EQ(signal.Count(), n);
        EXPECT_LE(double(signal.Changes().NodeBytes()), c.most * double(signal.StoreBytes()))
            << c.numBits << " bits: " << signal.Changes().NodeBytes() << " bytes of summary for "
            << signal.StoreBytes() << " of values";
    }
}

} // namespace
