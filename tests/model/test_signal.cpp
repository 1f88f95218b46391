// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ExtractField.h"
#include "model/Signal.h"
#include "model/SignalEditor.h"
#include "test_signal_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

// Widths of 0 or less give an empty mask and widths of 32 or more a full one. The cases on both
// sides of 0 and 32 matter because shifting a 32-bit value by a negative count, or by 32 or more,
// is undefined in C++.
TEST(SignalTest, MaskForEveryKindOfWidth) {
    const struct {
        int32_t numBits;
        uint32_t mask;
    } cases[] = {
        {INT_MIN, 0},     {-1, 0},          {0, 0},
        {1, 0x1},         {8, 0xFF},        {31, 0x7FFFFFFF},
        {32, 0xFFFFFFFF}, {33, 0xFFFFFFFF}, {INT_MAX, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSignal::MaskFor(c.numBits), c.mask) << "numBits " << c.numBits;
    }
}

// The rules are tried in order: one bit, then analog, then expanded, and a collapsed row is what
// remains. Rows with several flags set pin that order. For the last case 18 * INT_MAX does not fit
// an int32_t, so the height has to stop at INT_MAX instead of wrapping to a negative number.
TEST(SignalTest, RowHeightByFirstRuleThatApplies) {
    const struct {
        int32_t numBits;
        bool analog;
        bool expanded;
        int32_t height;
    } cases[] = {
        {1, true, true, 16},    // one bit is always a lane
        {8, true, true, 50},    // analog before expanded
        {8, false, true, 170},  // 8 * (16 + 2) + 26
        {8, false, false, 26},  // collapsed bus
        {32, false, true, 602}, // 32 * 18 + 26
        {0, false, true, 26},
        {INT_MAX, false, true, INT_MAX}, // a width from a file cannot overflow the height
    };
    SignalList list;
    for (const auto& c : cases) {
        CSignal s(&list);
        s.SetField(0, c.numBits);
        s.m_analog = c.analog;
        s.m_expanded = c.expanded;
        EXPECT_EQ(s.RowHeight(), c.height) << "numBits " << c.numBits;
    }
}

struct ExtractCase {
    const char* what;
    int32_t numBits;
    int32_t firstBit;
    bool allBits;
    uint32_t word;
    uint32_t value;
};

// A field is the word shifted down by the first bit, then masked: 0x12345678 >> 4 is 0x01234567,
// and & 0xFF leaves 0x67. A first bit outside 0 to 31 must give 0 without any shift being done.
TEST(SignalExtractTest, FieldOfEveryWordOfTheCapture) {
    const ExtractCase cases[] = {
        {"8 bits from bit 4", 8, 4, false, 0x12345678, 0x67},
        {"whole word", 32, 0, false, 0x12345678, 0x12345678},
        {"width 0 masks everything", 0, 0, false, 0xFFFFFFFF, 0},
        {"top bit", 1, 31, false, 0x80000000, 1},
        {"field past the top reads zeros", 8, 28, false, 0xFFFFFFFF, 0xF},
        {"width above 32", 40, 0, false, 0xDEADBEEF, 0xDEADBEEF},
        {"first bit 32 lies outside", 8, 32, false, 0xFFFFFFFF, 0},
        {"first bit 40 lies outside", 8, 40, false, 0xFFFFFFFF, 0},
        {"negative first bit lies outside", 8, -1, false, 0xFFFFFFFF, 0},
        {"most negative first bit", 8, INT_MIN, false, 0xFFFFFFFF, 0},
        // allBits forces the whole word, its mask included.
        {"allBits takes the whole word", 4, 8, true, 0x12345678, 0x12345678},
        {"allBits overrides a bad first bit", 32, 40, true, 0x12345678, 0x12345678},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An odd count leaves a tail after the vector steps.
        const std::vector<uint32_t> words(37, c.word);
        // The default offset of 1 puts the words at an odd place in the buffer, so the extraction
        // also runs on unaligned data.
        TestCapture capture(words);
        SignalList list;
        CSignal s(&list);
        s.SetField(c.firstBit, c.numBits);
        s.SetAllBits(c.allBits);
        s.Extract(capture.buffer());
        EXPECT_EQ(ValuesOf(s), std::vector<uint32_t>(words.size(), c.value));
        // Extract is what rewrites the field to 32 bits from bit 0. SetAllBits alone leaves the
        // width as it was, which the copy test below relies on.
        if (c.allBits) {
            EXPECT_EQ(s.NumBits(), 32);
            EXPECT_EQ(s.FirstBit(), 0);
        }
        EXPECT_EQ(s.Mask(), CSignal::MaskFor(s.NumBits())) << "the mask follows the width";
    }
}

// The lengths lie on both sides of 8, and 1 has nothing but a tail.
TEST(SignalExtractTest, EachSampleKeepsItsPlaceAtEveryLength) {
    // Distinct words catch a vector loop that reorders, skips or repeats samples in its tail.
    for (int32_t n : {1, 7, 8, 9, 31, 1000}) {
        std::vector<uint32_t> words(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            // An odd multiplier gives each index its own word modulo 2^32, and unsigned arithmetic
            // may wrap. The top five bits of the first two words are 19 and 7, so swapped
            // neighbours show up there.
            words[static_cast<size_t>(i)] = 0x9E3779B9u * static_cast<uint32_t>(i + 1);
        }
        TestCapture capture(words, 32, 3);
        SignalList list;
        CSignal s(&list);
        s.SetField(27, 5);
        s.Extract(capture.buffer());
        // This stops the test on a wrong count, since the loop below reads n values.
        ASSERT_EQ(s.Count(), n);
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(s.Value(i), words[static_cast<size_t>(i)] >> 27)
                << "n " << n << " sample " << i;
        }
    }
}

TEST(SignalExtractTest, EmptyOrForeignCapturesChangeNothing) {
    SignalList list;
    CSignal s(&list);
    // The temporary capture lives only to the end of this statement, so the values read later must
    // be the signal's own. No field is set: a new signal takes whole words.
    s.Extract(TestCapture({1, 2, 3}).buffer());
    const size_t store = s.StoreBytes();

    const TestCapture empty({});
    // Five samples of 7 against the three held values: a capture taken by mistake would change
    // both the count and the contents.
    const TestCapture sixteenBit({7, 7, 7, 7, 7}, 16);
    const TestCapture eightBit({7, 7, 7, 7, 7}, 8);
    for (const CaptureView* c : {&empty.buffer(), &sixteenBit.buffer(), &eightBit.buffer()}) {
        s.Extract(*c);
        EXPECT_EQ(ValuesOf(s), (std::vector<uint32_t>{1, 2, 3}));
        EXPECT_EQ(s.StoreBytes(), store);
    }
}

// One capture is longer and one shorter than the four values held, so a count that follows the
// capture is caught in either direction.
TEST(SignalExtractTest, FrozenSignalKeepsValuesAndCountThroughCaptures) {
    SignalList list;
    CSignal s(&list);
    s.Extract(TestCapture({0xA, 0xB, 0xC, 0xD}).buffer());
    s.m_freeze = true;
    s.Extract(TestCapture({1, 2, 3, 4, 5, 6, 7, 8}).buffer());
    s.Extract(TestCapture({9}).buffer());
    EXPECT_EQ(ValuesOf(s), (std::vector<uint32_t>{0xA, 0xB, 0xC, 0xD}));
}

// StoreBytes tells the room held, not the values in use. It stays the same as the count goes from
// 8 to 4 and back to 8, and only 16 samples need more.
TEST(SignalExtractTest, StoreGrowsForLargerCapturesAndIsReusedForSmaller) {
    SignalList list;
    CSignal s(&list);
    s.Extract(TestCapture(std::vector<uint32_t>(8, 5)).buffer());
    const size_t store = s.StoreBytes();

    s.Extract(TestCapture({1, 2, 3, 4}).buffer());
    EXPECT_EQ(s.StoreBytes(), store);
    EXPECT_EQ(ValuesOf(s), (std::vector<uint32_t>{1, 2, 3, 4}));
    s.Extract(TestCapture(std::vector<uint32_t>(8, 6)).buffer());
    EXPECT_EQ(s.StoreBytes(), store) << "the store kept its room for 8";

    s.Extract(TestCapture(std::vector<uint32_t>(16, 9)).buffer());
    EXPECT_EQ(ValuesOf(s), std::vector<uint32_t>(16, 9));
}

// A list whose first signal holds the whole word of one capture, as in a document.
class RederiveTest : public ::testing::Test {
protected:
    // The first signal keeps the whole words, so that other signals can cut any field from them.
    void SetUp() override {
        m_all.SetField(0, 32);
        m_all.Extract(TestCapture({0x12345678, 0xFFFFFFFF, 0}).buffer());
    }
    SignalList m_list;
    // m_list has to be declared before this member, whose initializer adds to it. The reference is
    // to the signal itself and not to its slot in the vector, so it stays valid if the list grows.
    CSignal& m_all = *m_list.emplace_back(std::make_unique<CSignal>(&m_list));
};

// Freezing holds off Extract but not Rederive. The signal only points to the list as its owner and
// is not in it, so the source is the list's first entry.
TEST_F(RederiveTest, TakesTheFieldFromTheFirstSignalEvenWhenFrozen) {
    CSignal s(&m_list);
    s.SetField(4, 8);
    s.m_freeze = true;
    s.Rederive();
    EXPECT_EQ(ValuesOf(s), (std::vector<uint32_t>{0x67, 0xFF, 0}));
}

TEST_F(RederiveTest, AppliesInPlaceWhenTheSignalIsFirst) {
    m_all.SetField(4, 8);
    // Source and target are the same store here, so each word must be read before its field is
    // written over it.
    m_all.Rederive();
    EXPECT_EQ(ValuesOf(m_all), (std::vector<uint32_t>{0x67, 0xFF, 0}));
}

TEST_F(RederiveTest, FollowsAllBitsAndGuardsTheShift) {
    CSignal forced(&m_list);
    forced.SetAllBits(true);
    // The field is set after the flag, the reverse of the extraction test: the flag wins in either
    // order.
    forced.SetField(12, 4);
    forced.Rederive();
    EXPECT_EQ(forced.NumBits(), 32);
    EXPECT_EQ(forced.FirstBit(), 0);
    EXPECT_EQ(forced.Mask(), 0xFFFFFFFFu);
    EXPECT_EQ(ValuesOf(forced), (std::vector<uint32_t>{0x12345678, 0xFFFFFFFF, 0}));

    CSignal outside(&m_list);
    // A shift by 33 would be undefined, so a first bit past the word has to yield zeros, one for
    // each source value.
    outside.SetField(33, 8);
    outside.Rederive();
    EXPECT_EQ(ValuesOf(outside), (std::vector<uint32_t>{0, 0, 0}));
}

TEST_F(RederiveTest, ShrinksToTheSourceCount) {
    CSignal s(&m_list);
    s.Extract(TestCapture({1, 2, 3, 4, 5, 6}).buffer());
    const size_t store = s.StoreBytes();
    s.Rederive();
    EXPECT_EQ(ValuesOf(s), (std::vector<uint32_t>{0x12345678, 0xFFFFFFFF, 0}));
    EXPECT_EQ(s.StoreBytes(), store) << "the larger store is kept";
}

// The source can be missing in three ways: an empty list, no owner at all, and a first entry that
// is null. Each leaves the count and the values alone.
TEST(SignalRederiveTest, NothingChangesWithoutASource) {
    SignalList empty;
    CSignal s(&empty);
    s.Rederive();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.StoreBytes(), 0u);

    CSignal orphan(nullptr);
    orphan.Extract(TestCapture({4, 5}).buffer());
    orphan.Rederive();
    EXPECT_EQ(ValuesOf(orphan), (std::vector<uint32_t>{4, 5}));

    SignalList holdingNull;
    holdingNull.emplace_back();
    CSignal s2(&holdingNull);
    s2.Rederive();
    EXPECT_EQ(s2.Count(), 0);
}

TEST(SignalCopyTest, CopiesEverythingButOwnerAndFreeze) {
    SignalList listA, listB;
    CSignal a(&listA);
    a.Extract(TestCapture({3, 1, 4, 1, 5}).buffer());
    a.m_name = u"bus";
    // No Extract or Rederive follows, so the flag has not forced the width yet. The copy must
    // carry 12 bits from bit 3 as they stand, beside the flag, with the mask 0xFFF.
    a.SetField(3, 12);
    a.SetAllBits(true);
    a.m_freeze = true;
    a.m_expanded = false;
    a.m_selected = true;
    a.m_colorTheme = 0;
    a.m_analog = true;
    a.m_min = -7;
    a.m_max = 99;
    a.m_graphHeight = 80;
    a.m_radix = RadixSigned;

    CSignal b(&listB);
    // The target starts with other values and another count, so leftovers of its own would show.
    b.Extract(TestCapture({9, 9}).buffer());
    b.CopyFrom(a);
    EXPECT_EQ(ValuesOf(b), ValuesOf(a));
    EXPECT_EQ(b.m_name, a.m_name);
    EXPECT_EQ(b.NumBits(), 12);
    EXPECT_EQ(b.FirstBit(), 3);
    EXPECT_TRUE(b.AllBits());
    EXPECT_EQ(b.Mask(), 0xFFFu);
    EXPECT_FALSE(b.m_expanded);
    EXPECT_TRUE(b.m_selected);
    EXPECT_EQ(b.m_colorTheme, 0);
    EXPECT_TRUE(b.m_analog);
    EXPECT_EQ(b.m_min, -7);
    EXPECT_EQ(b.m_max, 99);
    EXPECT_EQ(b.m_graphHeight, 80);
    EXPECT_EQ(b.m_radix, RadixSigned);
    EXPECT_EQ(b.m_owner, &listB);
    EXPECT_FALSE(b.m_freeze);
}

// Takes the place of the properties dialog: the function changes the signal as a user would, and
// its result tells EditProperties whether the edit was accepted.
class FakeEditor : public ISignalEditor {
public:
    explicit FakeEditor(std::function<bool(CSignal&)> edit) : m_edit(std::move(edit)) {}
    bool Edit(CSignal& signal) override { return m_edit(signal); }

private:
    std::function<bool(CSignal&)> m_edit;
};

TEST_F(RederiveTest, AcceptedEditRecomputesMaskAndRederives) {
    CSignal s(&m_list);
    FakeEditor accept([](CSignal& e) {
        // Only the field is set here; the three values checked below come from the Rederive that
        // EditProperties runs after an accepted edit.
        e.SetField(4, 8);
        return true;
    });
    EXPECT_TRUE(s.EditProperties(accept));
    EXPECT_EQ(s.Mask(), 0xFFu);
    EXPECT_EQ(ValuesOf(s), (std::vector<uint32_t>{0x67, 0xFF, 0}));
}

TEST_F(RederiveTest, CancelledEditLeavesMaskAndValues) {
    CSignal s(&m_list);
    // A cancelled dialog writes nothing back: a new signal keeps its wide mask, no values.
    FakeEditor cancel([](CSignal&) { return false; });
    EXPECT_FALSE(s.EditProperties(cancel));
    EXPECT_EQ(s.Mask(), 0xFFFFFFFFu);
    // The source holds three values, so a count of 0 shows that nothing was rederived.
    EXPECT_EQ(s.Count(), 0);
}

} // namespace
