// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Signal.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// An empty vector passes a count of 0, with a data pointer that may be null.
void Fill(CSignal& s, const std::vector<uint32_t>& values) {
    s.SetValues(values.data(), static_cast<int32_t>(values.size()));
}

// Sample indices first and last are both inclusive and may lie outside the values. The limits are
// doubles because an unsigned 32-bit maximum does not fit int32_t.
struct MinMaxCase {
    const char* what;
    int32_t radix;
    int32_t numBits;
    std::vector<uint32_t> values;
    int32_t first;
    int32_t last;
    double min;
    double max;
};

TEST(SignalRangeTest, GetMinMax) {
    // Ranges are clamped before they are judged: -5 to 100 over three values becomes 0 to 2 and
    // gives 1 and 4, while 2 to 100 leaves one sample, which yields 0 and 0 rather than 4 and 4.
    const MinMaxCase cases[] = {
        {"single value", RadixHex, 8, {5, 9}, 1, 1, 0, 0},
        {"no values", RadixHex, 8, {}, 0, 10, 0, 0},
        {"first after last", RadixHex, 8, {5, 9, 7}, 2, 0, 0, 0},
        {"4-bit signed", RadixSigned, 4, {0x7, 0x8}, 0, 1, -8, 7},
        {"4-bit hex", RadixHex, 4, {0x7, 0x8}, 0, 1, 7, 8},
        {"4-bit unsigned", RadixUnsigned, 4, {0x8, 0x7}, 0, 1, 7, 8},
        {"clamped to the values", RadixHex, 8, {3, 1, 4}, -5, 100, 1, 4},
        {"clamping leaves one value", RadixHex, 8, {3, 1, 4}, 2, 100, 0, 0},
        {"inner range only", RadixHex, 8, {100, 3, 1, 4, 0}, 1, 3, 1, 4},
        {"unsigned keeps its magnitude", RadixUnsigned, 32, {0, 0xFFFFFFFF}, 0, 1, 0, 4294967295.0},
        {"signed 32-bit limits",
         RadixSigned,
         32,
         {0x80000000, 0x7FFFFFFF},
         0,
         1,
         -2147483648.0,
         2147483647.0},
        {"indices far apart", RadixHex, 8, {1, 2}, INT_MAX, INT_MIN, 0, 0},
    };
    // Outlives every signal below, since each is constructed with its address.
    SignalList list;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSignal s(&list);
        // Radix and width decide how a word reads: 0x8 in 4 bits is -8 when signed, 8 otherwise.
        s.m_radix = c.radix;
        s.SetField(0, c.numBits);
        Fill(s, c.values);
        // No row expects -1, so a call that leaves its outputs unwritten fails even where 0 and 0
        // are due.
        double min = -1;
        double max = -1;
        s.GetMinMax(c.first, c.last, min, max);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
    }
}

// Limits round outward to whole numbers: signed 4-bit values span -8 to 7, five percent of 15 is
// 0.75, and -8.75 and 7.75 become -9 and 8.
TEST(SignalRangeTest, AutoRange) {
    const struct {
        const char* what;
        int32_t radix;
        int32_t numBits;
        std::vector<uint32_t> values;
        int32_t min;
        int32_t max;
    } cases[] = {
        {"flat line gets a margin of 1", RadixHex, 8, {100, 100, 100}, 98, 101},
        {"five percent margin", RadixHex, 8, {0, 200}, -10, 210},
        {"signed 4-bit", RadixSigned, 4, {0x7, 0x8}, -9, 8},
        {"fewer than two values", RadixHex, 8, {42}, -1, 1},
        // max + margin lies beyond int32: held at the limit rather than converted out of range.
        {"full unsigned word", RadixUnsigned, 32, {0, 0xFFFFFFFF}, -214748365, INT_MAX},
    };
    SignalList list;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSignal s(&list);
        s.m_radix = c.radix;
        s.SetField(0, c.numBits);
        Fill(s, c.values);
        // The last index is inclusive, hence the count less one.
        s.AutoRange(0, static_cast<int32_t>(c.values.size()) - 1);
        EXPECT_EQ(s.m_min, c.min);
        EXPECT_EQ(s.m_max, c.max);
    }
}

} // namespace
