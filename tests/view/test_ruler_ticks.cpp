// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/RulerTicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Checks ComputeTicks against a table of axes and FormatTickLabel against fixed strings. Each
// table row gives an axis and the exact ticks it must yield, mostly written through small helpers
// that build evenly spaced lists. Halfway ticks are derived here from the computed major
// positions, since they are not part of the table. This helper includes both ends and counts down
// when the step is negative, as vertical axes need; the step must not be zero.
std::vector<int> Every(int from, int to, int by) {
    std::vector<int> v;
    for (int x = from; by > 0 ? x <= to : x >= to; x += by)
        v.push_back(x);
    return v;
}

std::vector<double> Values(double from, double to, double by) {
    std::vector<double> v;
    // The half step of slack keeps the last value in the list even if repeated addition lands
    // slightly above it; the step must be positive.
    for (double x = from; x <= to + by / 2; x += by)
        v.push_back(x);
    return v;
}

// Halfway ticks lie between neighbouring majors, truncated towards zero.
std::vector<int> Halfway(const std::vector<int>& majors) {
    std::vector<int> h;
    // Starting at 1 gives an empty result for no majors or a single one, without subtracting from
    // an unsigned size.
    for (size_t i = 1; i < majors.size(); ++i)
        h.push_back((majors[i - 1] + majors[i]) / 2);
    return h;
}

// Pixel a carries value va and pixel b carries vb; a vertical axis has a greater than b because y
// grows downwards.
struct TickCase {
    const char* what;
    int a, b;
    double va, vb;
    // Not a strict lower bound on the distance between majors: the row asking for 112 over values
    // 0 to 1000 expects them 90 pixels apart.
    int minSpacing;
    std::vector<double> majorValues;
    std::vector<int> majorPositions;
    // Minors may coincide with majors, as 200 does in the first row, so a list here is not just
    // the ticks in between.
    std::vector<int> minorPositions;
};

class ComputeTicksTable : public testing::TestWithParam<TickCase> {};

TEST_P(ComputeTicksTable, GivesTheTicksOfTheAxis) {
    const TickCase& c = GetParam();
    const RulerTicks t = ComputeTicks(c.a, c.b, c.va, c.vb, c.minSpacing);
    // Must be fatal, because the loop below indexes the computed values by the expected count.
    ASSERT_EQ(t.majorValues.size(), c.majorValues.size()) << c.what;
    for (size_t i = 0; i < c.majorValues.size(); ++i)
        EXPECT_NEAR(t.majorValues[i], c.majorValues[i], 1e-9) << c.what << " major " << i;
    EXPECT_EQ(t.majorPositions, c.majorPositions) << c.what;
    EXPECT_EQ(t.minorPositions, c.minorPositions) << c.what;
}

// Expected positions are truncated, not rounded: value 1000 on the axis from 310 to 110 over 0 to
// 1024 lies at 114.69 and is listed as 114. Axes that cannot be divided expect three empty lists.
INSTANTIATE_TEST_SUITE_P(
    Axes, ComputeTicksTable,
    testing::Values(
        TickCase{"clamped to eight steps, end accepted, start never", 100, 1000, 0, 45, 56,
                 Values(5, 45, 5), Every(200, 1000, 100), Every(120, 1000, 20)},
        TickCase{"offset range", 100, 1000, 480, 525, 84, Values(485, 525, 5),
                 Every(200, 1000, 100), Every(120, 1000, 20)},
        TickCase{"norm 1.25", 100, 1000, 0, 1000, 112, Values(100, 1000, 100), Every(190, 1000, 90),
                 Every(109, 1000, 9)},
        TickCase{"norm 4.5", 100, 1000, 0, 3600, 112, Values(500, 3500, 500), Every(225, 975, 125),
                 Every(125, 1000, 25)},
        TickCase{"norm exactly 1.75, minor spacing 5",
                 0,
                 800,
                 0,
                 14,
                 100,
                 Values(2, 14, 2),
                 {114, 228, 342, 457, 571, 685, 800},
                 {}},
        TickCase{"norm exactly 3.75",
                 0,
                 800,
                 0,
                 30,
                 100,
                 Values(5, 30, 5),
                 {133, 266, 400, 533, 666, 800},
                 {26,  53,  80,  106, 133, 160, 186, 213, 240, 266, 293, 320, 346, 373, 400,
                  426, 453, 480, 506, 533, 560, 586, 613, 640, 666, 693, 720, 746, 773, 800}},
        TickCase{"norm exactly 7",
                 0,
                 800,
                 0,
                 56,
                 100,
                 Values(10, 50, 10),
                 {142, 285, 428, 571, 714},
                 {14,  28,  42,  57,  71,  85,  100, 114, 128, 142, 157, 171, 185, 200,
                  214, 228, 242, 257, 271, 285, 300, 314, 328, 342, 357, 371, 385, 400,
                  414, 428, 442, 457, 471, 485, 500, 514, 528, 542, 557, 571, 585, 600,
                  614, 628, 642, 657, 671, 685, 700, 714, 728, 742, 757, 771, 785, 800}},
        TickCase{"vertical: end accepted for majors, minors strictly inside",
                 310,
                 110,
                 -100,
                 100,
                 100,
                 {0, 100},
                 {210, 110},
                 Every(300, 120, -10)},
        TickCase{"vertical, one major",
                 310,
                 110,
                 0,
                 1024,
                 112,
                 {1000},
                 {114},
                 {290, 270, 251, 231, 212, 192, 173, 153, 134, 114}},
        TickCase{"span shorter than the spacing", 105, 55, 0, 1024, 112, {}, {}, {}},
        TickCase{
            "values against the pixels of a horizontal axis", 100, 1000, 45, 0, 56, {}, {}, {}},
        TickCase{"empty range", 100, 1000, 0, 0, 28, {}, {}, {}},
        TickCase{"zero spacing counts as one", 0, 3, 0, 3, 0, {1, 2, 3}, {1, 2, 3}, {}},
        TickCase{"not a number", 0, 800, 0, NAN, 100, {}, {}, {}},
        TickCase{"range beyond a double", 0, 800, -1e308, 1e308, 100, {}, {}, {}}),
    [](const testing::TestParamInfo<TickCase>& info) {
        // Test names may hold only letters, digits and underscores, so the index stands in for the
        // description, which has spaces; inserting a row renumbers those after it.
        return "case" + std::to_string(info.index);
    });

// Covers odd sums too: majors 225 and 350 add up to 575, and the halfway tick is 287.
TEST(ComputeTicks, HalfwayTicksOfTheExamples) {
    EXPECT_EQ(Halfway(ComputeTicks(100, 1000, 0, 45, 56).majorPositions), Every(250, 950, 100));
    EXPECT_EQ(Halfway(ComputeTicks(100, 1000, 0, 3600, 112).majorPositions), Every(287, 912, 125));
    EXPECT_EQ(Halfway(ComputeTicks(310, 110, -100, 100, 100).majorPositions),
              std::vector<int>{160});
}

TEST(FormatTickLabel, OneDecimalWithoutTrailingZero) {
    EXPECT_EQ(FormatTickLabel(45), "45");
    EXPECT_EQ(FormatTickLabel(2.5), "2.5");
    EXPECT_EQ(FormatTickLabel(-50), "-50");
    EXPECT_EQ(FormatTickLabel(1000), "1000");
    // The sum is slightly more than 0.3 in binary, so this fails if the label shows full
    // precision.
    EXPECT_EQ(FormatTickLabel(0.1 + 0.2), "0.3");
    EXPECT_EQ(FormatTickLabel(-2.5), "-2.5");
}

} // namespace
