// SPDX-License-Identifier: GPL-3.0-or-later
#include "props/DecimalText.h"

#include <QString>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Runs ReadDecimalInt over a table of texts and the numbers they must give.
struct Case {
    const char16_t* text;
    int32_t value;
};

TEST(ReadDecimalInt, ReadsLeadingDecimalLikeTheGrid) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // Leading blanks and one sign are accepted, then digits up to the first other character; "- 3"
    // has no digit right after its sign and gives 0. Values out of range stop at the limit, so
    // 2147483648 reads as kMax.
    const Case cases[] = {
        {u"12abc", 12},
        {u"abc", 0},
        {u"", 0},
        {u"  -5x", -5},
        {u"\t+7", 7},
        {u"- 3", 0},
        {u"3 4", 3},
        {u"007", 7},
        {u"2147483647", kMax},
        {u"2147483648", kMax},
        {u"-2147483648", kMin},
        {u"-99999999999999999999", kMin},
        {u"1e3", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadDecimalInt(QStringView(c.text)), c.value)
            << QString::fromUtf16(c.text).toStdString();
    }
}

} // namespace
