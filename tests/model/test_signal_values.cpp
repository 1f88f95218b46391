// SPDX-License-Identifier: GPL-3.0-or-later
// A signal keeps its values as narrow as its field allows and reads them back as the 32-bit
// numbers the field's extraction gives, whatever the width, the first bit and the length.
#include "model/Capture.h"
#include "model/KorvaneDoc.h"
#include "model/Signal.h"
#include "test_signal_capture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::vector<uint32_t> RandomWords(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> words(n);
    for (auto& w : words) {
        w = rng();
    }
    return words;
}

// Every way of reading the values gives them: one by one, a block from an odd place, and
// the blocks handed over in order.
void ExpectReadsAs(const CSignal& s, const std::vector<uint32_t>& expected,
                   const std::string& what) {
    ASSERT_EQ(s.Count(), static_cast<int32_t>(expected.size())) << what;
    const auto n = static_cast<int32_t>(expected.size());
    std::vector<uint32_t> one(expected.size());
    for (int32_t i = 0; i < n; ++i) {
        one[size_t(i)] = s.Value(i);
    }
    ASSERT_EQ(one, expected) << what << ": Value";
    ASSERT_EQ(ValuesOf(s), expected) << what << ": Read";
    if (n > 3) {
        std::vector<uint32_t> part(size_t(n - 3));
        s.Values().Read(3, n - 3, part.data());
        ASSERT_TRUE(std::equal(part.begin(), part.end(), expected.begin() + 3)) << what;
    }
    std::vector<uint32_t> blocks;
    s.Values().ForBlocks(std::min(n, 1), n, [&](const uint32_t* v, int32_t at, int32_t count) {
        ASSERT_EQ(at, std::min(n, 1) + static_cast<int32_t>(blocks.size()));
        blocks.insert(blocks.end(), v, v + count);
    });
    ASSERT_TRUE(std::equal(blocks.begin(), blocks.end(), expected.begin() + std::min(n, 1)))
        << what << ": ForBlocks";
}

TEST(SignalValuesTest, EveryFieldReadsAsItsExtractionAtTheEdgesOfThePacking) {
    const int32_t lengths[] = {0, 1, 63, 64, 65, (1 << 16) + 3};
    const std::vector<uint32_t> all = RandomWords((1 << 16) + 3, 7);
    SignalList list;
    CSignal reused(&list);
    for (int32_t n : lengths) {
        const std::vector<uint32_t> words(all.begin(), all.begin() + n);
        const TestCapture capture(words);
        for (int32_t numBits = 1; numBits <= 32; ++numBits) {
            // At the full length every first bit; shorter ones at a few.
            for (int32_t firstBit = 0; firstBit <= 31; firstBit += n > 65 ? 1 : 7) {
                const std::string what = std::to_string(n) + " samples, bits " +
                                         std::to_string(firstBit) + "+" + std::to_string(numBits);
                // A store left from a longer capture at another width must not show through.
                CSignal fresh(&list);
                CSignal& s = n > 0 ? reused : fresh;
                s.SetField(firstBit, numBits);
                s.Extract(capture.buffer());
                std::vector<uint32_t> expected(words.size());
                for (size_t i = 0; i < words.size(); ++i) {
                    expected[i] = (words[i] >> firstBit) & CSignal::MaskFor(numBits);
                }
                ExpectReadsAs(s, expected, what);
            }
        }
    }
}

TEST(SignalValuesTest, AFieldOutsideTheWordReadsAsZeroAndCostsABitASample) {
    const int32_t n = 1000;
    const TestCapture capture(RandomWords(n, 3));
    for (const auto& [firstBit, numBits] : {std::pair{32, 4}, {40, 1}, {-1, 8}, {99, 32}}) {
        SignalList list;
        CSignal s(&list);
        s.SetField(firstBit, numBits);
        s.Extract(capture.buffer());
        ExpectReadsAs(s, std::vector<uint32_t>(n, 0), "bits " + std::to_string(firstBit));
        EXPECT_LE(s.StoreBytes(), size_t{n / 8 + 8});
    }
}

// The store's size follows the field's width: a bit, a byte, two or four bytes a sample. A
// new signal reads every bit until its properties are accepted, so it keeps whole words.
TEST(SignalValuesTest, TheStoreTakesTheWidthOfTheField) {
    const int32_t n = 1 << 16;
    const TestCapture capture(RandomWords(n, 5));
    const struct {
        int32_t firstBit;
        int32_t numBits;
        size_t bytesPerSample8; // eighths of a byte
    } cases[] = {{0, 1, 1},    {31, 1, 1},  {3, 2, 8},   {24, 8, 8}, {4, 9, 16},
                 {16, 16, 16}, {1, 17, 32}, {0, 32, 32}, {28, 8, 8}};
    for (const auto& c : cases) {
        SignalList list;
        CSignal s(&list);
        s.SetField(c.firstBit, c.numBits);
        s.Extract(capture.buffer());
        EXPECT_EQ(s.StoreBytes(), size_t{n} * c.bytesPerSample8 / 8)
            << "bits " << c.firstBit << "+" << c.numBits;
    }
    SignalList list;
    CSignal fresh(&list);
    fresh.Extract(capture.buffer());
    EXPECT_EQ(fresh.StoreBytes(), size_t{n} * 4);
    CSignal whole(&list);
    whole.SetField(5, 1);
    whole.SetAllBits(true);
    whole.Extract(capture.buffer());
    EXPECT_EQ(whole.StoreBytes(), size_t{n} * 4);
}

// Values set from outside (a file, a test) keep every bit they have, even where the field
// is narrower, and are kept as narrow as the values themselves allow.
TEST(SignalValuesTest, SetValuesKeepsEveryBitAtTheNarrowestWidthThatHoldsThem) {
    const struct {
        std::vector<uint32_t> values;
        size_t bytes;
    } cases[] = {
        {{}, 0},
        {{0, 1, 1, 0, 1}, 8},
        {std::vector<uint32_t>(65, 1), 16},
        {{0, 2, 0xFF}, 8},
        {{0x100, 0xFFFF, 7, 1, 0}, 16},
        {{0x10000}, 8},
        {{0xFFFFFFFF, 0, 0x80000000u}, 16},
    };
    for (const auto& c : cases) {
        SignalList list;
        CSignal s(&list);
        s.SetField(0, 1); // narrower than most of the values: they are kept whole all the same
        s.SetValues(c.values.data(), static_cast<int32_t>(c.values.size()));
        ExpectReadsAs(s, c.values, std::to_string(c.values.size()) + " values");
        EXPECT_EQ(s.StoreBytes(), c.bytes);
        CSignal copy(&list);
        copy.CopyFrom(s);
        ExpectReadsAs(copy, c.values, "the copy");
    }
}

// Re-derivation reads the first signal through the accessor at whatever width either keeps:
// from the word to a lane, a byte and back, and the first signal from itself.
TEST(SignalValuesTest, RederivationFollowsWidthChangesBothWays) {
    const std::vector<uint32_t> words = RandomWords(1000, 9);
    SignalList list;
    CSignal& first = *list.emplace_back(std::make_unique<CSignal>(&list));
    first.SetField(0, 32);
    first.Extract(TestCapture(words).buffer());
    CSignal& s = *list.emplace_back(std::make_unique<CSignal>(&list));
    const auto field = [&](int32_t firstBit, int32_t numBits) {
        std::vector<uint32_t> v(words.size());
        for (size_t i = 0; i < v.size(); ++i) {
            v[i] = (words[i] >> firstBit) & CSignal::MaskFor(numBits);
        }
        return v;
    };
    for (const auto& [firstBit, numBits] : {std::pair{3, 1}, {8, 16}, {20, 8}, {0, 32}, {31, 1}}) {
        s.SetField(firstBit, numBits);
        s.Rederive();
        ExpectReadsAs(s, field(firstBit, numBits), "re-derived " + std::to_string(numBits));
    }
    // The first signal narrowed from its own words, then widened again: what it kept is what
    // it has, so the widening finds only the byte.
    first.SetField(4, 8);
    first.Rederive();
    ExpectReadsAs(first, field(4, 8), "first narrowed");
    EXPECT_EQ(first.StoreBytes(), words.size());
    first.SetField(0, 32);
    first.Rederive();
    ExpectReadsAs(first, field(4, 8), "first widened");
}

TEST(SignalValuesTest, AFrozenLaneKeepsItsValuesThroughCapturesOfOtherSizes) {
    SignalList list;
    CSignal s(&list);
    s.SetField(2, 1);
    const std::vector<uint32_t> words = RandomWords(70, 4);
    s.Extract(TestCapture(words).buffer());
    const std::vector<uint32_t> kept = ValuesOf(s);
    s.m_freeze = true;
    for (size_t n : {size_t{1} << 12, size_t{3}, size_t{64}}) {
        const TestCapture other(RandomWords(n, static_cast<uint32_t>(n)));
        s.ReserveFor(other.buffer());
        s.Extract(other.buffer());
        ExpectReadsAs(s, kept, "frozen through " + std::to_string(n));
    }
}

// A document given a shared capture reads the whole word where the capture keeps it: no copy,
// the same values and summary, kept as long as the signal shows them (frozen, through the next
// capture), and a store of its own again once the values are written otherwise.
TEST(SignalValuesTest, TheWholeWordReadsTheSharedCaptureInPlace) {
    const std::vector<uint32_t> words = RandomWords((1 << 15) + 5, 21);
    const TestCapture bytes(words, 32, 0);
    CapturePtr capture = CCapture::CopyOf(bytes.buffer(), 1);
    ASSERT_NE(capture, nullptr);
    CKorvaneDoc doc;
    CSignal& word = *doc.Signals().front();
    word.SetField(0, 32);
    CSignal& lane = doc.AppendSignal();
    lane.SetField(3, 1);
    ASSERT_TRUE(doc.TakeCapture(capture));
    ExpectReadsAs(word, words, "the word");
    EXPECT_EQ(word.StoreBytes(), 0u) << "the word keeps no copy";
    EXPECT_EQ(word.Changes().Count(), word.Count());
    SignalList list;
    CSignal alone(&list);
    alone.SetField(0, 32);
    alone.Extract(bytes.buffer());
    for (int32_t i = 0; i < word.Count(); i += 97) {
        ASSERT_EQ(word.Changes().NextChange(word.Values(), i, 0x10u),
                  alone.Changes().NextChange(alone.Values(), i, 0x10u));
    }
    // Frozen, it keeps the capture it reads while the document moves on to the next.
    word.m_freeze = true;
    const std::weak_ptr<const CCapture> first = capture;
    capture = CCapture::CopyOf(TestCapture(RandomWords(100, 22), 32, 0).buffer(), 2);
    ASSERT_TRUE(doc.TakeCapture(capture));
    EXPECT_FALSE(first.expired());
    ExpectReadsAs(word, words, "the frozen word");
    CSignal copy(&list);
    copy.CopyFrom(word);
    ExpectReadsAs(copy, words, "its copy");
    // Re-derived from itself to a byte, it keeps a store of its own and lets the capture go.
    word.m_freeze = false;
    word.SetField(8, 8);
    word.Rederive();
    std::vector<uint32_t> byte(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        byte[i] = (words[i] >> 8) & 0xFF;
    }
    ExpectReadsAs(word, byte, "re-derived");
    EXPECT_TRUE(first.expired());
}

} // namespace
