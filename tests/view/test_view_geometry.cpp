// SPDX-License-Identifier: GPL-3.0-or-later
// The view's time geometry as numbers: step rule, sample-to-x, the sample under x, the visible
// range, the width of a trace and the fit of a printed page.

#include "view/ViewGeometry.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ViewGeometry, StepFollowsTheZoomRule) {
    const struct {
        double zoom;
        int32_t step;
    } cases[] = {
        {20.0, 20},
        {160.0, 160},
        {1.2, 1},
        {1.5, 2},
        {1.0, -1},
        {0.4, -3},
        {0.25, -4},
        {0.5, -2},
        {0.3, -3},
        {1.0 / 64, -64},
        {1e-300, -std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StepFromZoom(c.zoom), c.step) << "zoom " << c.zoom;
    }
    // Degenerate zooms still give a step, never 0.
    EXPECT_LT(StepFromZoom(0.0), 0);
    EXPECT_LT(StepFromZoom(-3.0), 0);
}

TEST(ViewGeometry, SampleToXWidensOrPacksSamples) {
    const struct {
        int64_t i;
        int32_t first;
        int32_t step;
        int64_t x;
    } cases[] = {
        {0, 0, 20, 100},
        {1, 0, 20, 120},
        {500, 480, 20, 500},
        {479, 480, 20, 80},
        {7, 0, -4, 101},
        {8, 0, -4, 102},
        {-3, 0, -4, 100}, // truncation towards zero
        {-5, 0, -4, 99},
        {3, 0, -1, 103},
        {int64_t{1} << 31, 0, 160, 100 + (int64_t{1} << 31) * 160},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SampleToX(c.i, c.first, c.step, 100), c.x) << c.i << " step " << c.step;
    }
}

TEST(ViewGeometry, SampleAtXIsTheUnroundedInverse) {
    EXPECT_DOUBLE_EQ(SampleAtX(330, 0, 20, 100, 1000), 11.5);
    EXPECT_DOUBLE_EQ(SampleAtX(100, 0, 20, 100, 1000), 0.0);
    EXPECT_DOUBLE_EQ(SampleAtX(101, 0, -4, 100, 1000), 4.0);
    EXPECT_DOUBLE_EQ(SampleAtX(1000, 250, 20, 100, 1000), 295.0);
    EXPECT_DOUBLE_EQ(SampleAtX(550, 10, -1, 100, 1000), 460.0);
}

TEST(ViewGeometry, VisibleRangeOfAThousandPixelClient) {
    EXPECT_EQ(VisibleCount(1000, 100, 20), 45);
    EXPECT_EQ(VisibleCount(1000, 100, -4), 3560);
    EXPECT_EQ(VisibleCount(1000, 100, -1), 890);
    EXPECT_EQ(VisibleCount(1000, 100, 21), 43);
    EXPECT_EQ(VisibleLast(0, 1000, 100, 20), 45);
    EXPECT_EQ(VisibleLast(480, 1000, 100, 20), 525);
    // Far zoomed out the last index saturates instead of wrapping.
    EXPECT_EQ(VisibleLast(1000, 1000, 100, -std::numeric_limits<int32_t>::max()),
              std::numeric_limits<int32_t>::max());
}

TEST(ViewGeometry, TraceWidthPerStep) {
    EXPECT_EQ(TraceWidth(0, 399, -4), 100);
    EXPECT_EQ(TraceWidth(0, 45, 20), 920);
    EXPECT_EQ(TraceWidth(10, 12, -4), 0);
    EXPECT_EQ(TraceWidth(0, 0, 1), 1);
}

TEST(ViewGeometry, PageFitsItsSamples) {
    const struct {
        int64_t units;
        int64_t samples;
        int32_t step;
    } cases[] = {
        {1800, 46, 39},   // whole units per sample
        {1800, 1800, 1},  // exactly one unit each
        {1800, 1801, -2}, // one more than units: two samples per unit
        {1800, 3600, -2},      {1800, 3601, -3},
        {1800, 1 << 20, -583}, {0, 10, -10}, // no room at all: every sample on the one column
    };
    for (const auto& c : cases) {
        const int32_t step = FitStep(c.units, c.samples);
        EXPECT_EQ(step, c.step) << c.units << " units, " << c.samples << " samples";
        if (c.units > 0) {
            EXPECT_LE(TraceWidth(0, static_cast<int32_t>(c.samples - 1), step), c.units);
        }
    }
}

TEST(ViewGeometry, RowTopsStopFarBeyondEverySurface) {
    EXPECT_EQ(NextRowTop(55, 16, 10), 81);
    EXPECT_EQ(NextRowTop(0, 16, 50, -1), -66);
    const int32_t far = NextRowTop(55, std::numeric_limits<int32_t>::max(), 10);
    EXPECT_GT(far, 1 << 29);
    EXPECT_EQ(NextRowTop(far, std::numeric_limits<int32_t>::max(), 10), far);
    EXPECT_EQ(NextRowTop(0, std::numeric_limits<int32_t>::max(), 50, -1), -far);
}

TEST(ViewGeometry, MarkerIsTheSampleUnderTheClickRoundedHalfUp) {
    const struct {
        int32_t x;
        int32_t first;
        int32_t step;
        int32_t sampleCount;
        int32_t marker;
    } cases[] = {
        {330, 0, 20, 1000, 12},    // 11.5 rounds up
        {320, 0, 20, 1000, 11},    // exactly on a sample's edge
        {100, 0, 20, 1000, -1},    // the trace's left edge is still the name column
        {40, 0, 20, 1000, -1},     // over the name column
        {101, 0, -4, 1000, 4},     // four samples per pixel: always a multiple of 4 from first
        {102, 0, -4, 1000, 8},     //
        {330, 480, 20, 1000, 492}, // scrolled
        {330, 0, 20, 11, -1},      // beyond the capture's end
        {330, 0, 20, 12, 12},      // just below the count rounds to one past the last sample
        {330, 0, 20, 0, -1},       // no capture
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarkerAtX(c.x, c.first, c.step, 100, 1000, c.sampleCount), c.marker)
            << "x " << c.x << " first " << c.first << " step " << c.step;
    }
}

TEST(ViewGeometry, IndicatorShowsTheVisibleShareOfTheCapture) {
    const struct {
        int32_t first;
        int32_t last;
        int32_t sampleCount;
        int32_t xa;
        int32_t xb;
    } cases[] = {
        {250, 295, 1000, 325, 365}, // 365.5 truncated
        {0, 45, 1000, 100, 140},
        {0, 999, 1000, 100, 999},
        {0, 0, 0, 0, 0}, // no capture: no indicator
    };
    for (const auto& c : cases) {
        const IndicatorSpan span = VisibleIndicator(c.first, c.last, c.sampleCount, 100, 1000);
        EXPECT_EQ(span.xa, c.xa) << c.first << ".." << c.last << " of " << c.sampleCount;
        EXPECT_EQ(span.xb, c.xb) << c.first << ".." << c.last << " of " << c.sampleCount;
    }
}

TEST(ViewGeometry, FlagStandsAtTheSampleUnclipped) {
    EXPECT_EQ(FlagX(500, 480, 20, 100), 500);
    EXPECT_EQ(FlagX(12, 0, 20, 100), 340);
    EXPECT_EQ(FlagX(470, 480, 20, 100), -100); // left of the first sample, over the name column
    EXPECT_EQ(FlagX(7, 0, -4, 100), 101);
    // A far trigger index stays a drawable coordinate instead of wrapping around.
    EXPECT_GT(FlagX(std::numeric_limits<int32_t>::max(), 0, 160, 100), 1 << 29);
    EXPECT_LT(FlagX(0, std::numeric_limits<int32_t>::max(), 160, 100), -(1 << 29));
}
