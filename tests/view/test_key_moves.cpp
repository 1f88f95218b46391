// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's moves as numbers: pages and tenths of the trace area, the furthest first
// sample, and row steps over rows of different heights.
#include "view/KeyMoves.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(KeyMoves, PagesAndTheFurthestFirstSample) {
    // A client 1110 wide with the names 100 wide leaves 1000 pixels of trace.
    EXPECT_EQ(PageSamples(1110, 100, 10), 101);
    EXPECT_EQ(PageSamples(1110, 100, -4), 4000);
    EXPECT_EQ(PageSamples(50, 100, 10), 1) << "no room still scrolls";
    EXPECT_EQ(LastFirstSample(2000, 1110, 100, 10), 1898); // 1898 + 101 = 1999 in sight
    EXPECT_EQ(LastFirstSample(50, 1110, 100, 10), 0) << "a capture that fits";
    EXPECT_EQ(LastFirstSample(0, 1110, 100, 10), 0);
    EXPECT_EQ(LastFirstSample(INT32_MAX, 1110, 100, -INT32_MAX), 0);
}

TEST(KeyMoves, ScrollingByTenths) {
    struct Case {
        int32_t first, tenths, page, lastFirst, expected;
    } const cases[] = {
        {500, 1, 101, 1898, 510},    {500, -1, 101, 1898, 490},
        {500, 10, 101, 1898, 601},   {5, -1, 101, 1898, 0},
        {1890, 1, 101, 1898, 1898},  {1950, 1, 101, 1898, 1950},
        {1950, -1, 101, 1898, 1940}, {7, 1, 3, 100, 8},
        {7, -1, 3, 100, 6},          {INT32_MAX - 1, 10, INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrolledFirstSample(c.first, c.tenths, c.page, c.lastFirst), c.expected)
            << c.first << " by " << c.tenths;
}

TEST(KeyMoves, RowStepsBringARowsTopToTheHeader) {
    const std::vector<int64_t> tops = {0, 26, 126, 152};
    struct Case {
        int32_t scrollY, rows, expected;
    } const cases[] = {
        {0, 1, -26},    {-26, 1, -126},   {-126, 1, -152}, {-152, 1, -152},
        {0, 3, -152},   {-26, -1, 0},     {0, -1, 0},      {-60, -1, -26},
        {-60, 1, -126}, {-200, -1, -152}, {-152, -9, 0},   {-30, 0, -30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowStepScrollY(tops, c.scrollY, c.rows), c.expected)
            << c.scrollY << " by " << c.rows;
    EXPECT_EQ(RowStepScrollY({}, 0, 1), 0);
}

} // namespace
