// SPDX-License-Identifier: GPL-3.0-or-later
// Zooming about the pointer, dragging and the modified wheel over an analog trace, as numbers;
// and where an analog value lies on its graph.

#include "view/AnalogScale.h"
#include "view/Navigation.h"
#include "view/ViewGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// A client 1000 pixels wide with the name column of 100.
constexpr int32_t kLeft = 100;
constexpr int32_t kRight = 1000;

ZoomState Zoom(const ZoomState& now, int32_t x, bool in, int32_t count) {
    return ZoomAt(now, x, in, count, kLeft, kRight, kRight);
}

TEST(ZoomAt, KeepsTheSampleUnderThePointer) {
    // 0..45 visible, the pointer halfway: anchor 22.5, 31 samples visible after.
    const ZoomState in = Zoom({20.0, 20, 0}, 550, true, 1000);
    EXPECT_DOUBLE_EQ(in.zoom, 30.0);
    EXPECT_EQ(in.step, 30);
    EXPECT_EQ(in.firstSample, 7);

    // Out: 70 visible about 22.5 would start before 0.
    const ZoomState out = Zoom({20.0, 20, 0}, 550, false, 1000);
    EXPECT_DOUBLE_EQ(out.zoom, 20.0 / 1.5);
    EXPECT_EQ(out.step, 13);
    EXPECT_EQ(out.firstSample, 0);

    // Zoomed out far, a step -k shows k samples per pixel: 2800 lies under the pointer.
    const ZoomState packed = Zoom({0.25, -4, 1000}, 550, false, 100000);
    EXPECT_DOUBLE_EQ(packed.zoom, 0.25 / 1.5);
    EXPECT_EQ(packed.step, -6);
    EXPECT_EQ(packed.firstSample, static_cast<int32_t>(2800 - 0.5 * 5400 + 0.5));
}

TEST(ZoomAt, RepeatedNotchesKeepThePointersSample) {
    // Zoomed out over 4096 samples, the pointer on sample 2048; in, notch after notch.
    ZoomState z{0.25, -4, 0};
    for (int i = 0; i < 12; ++i) {
        z = Zoom(z, 612, true, 4096);
        // Each notch rounds the first sample and, zoomed in, counts one sample more than the
        // area holds: at most half a sample each. The paint's first..last spread over the area
        // would have moved it by over a hundred.
        EXPECT_NEAR(SampleAtX(612, z.firstSample, z.step, kLeft, kRight), 2048, 0.5 * (i + 1))
            << "notch " << i << " step " << z.step;
    }
}

TEST(ZoomAt, InStopsAt160) {
    ZoomState z{20.0, 20, 0};
    std::vector<double> zooms;
    for (int i = 0; i < 7; ++i) {
        z = Zoom(z, 550, true, 1000);
        zooms.push_back(z.zoom);
    }
    const std::vector<double> expected{30, 45, 67.5, 101.25, 151.875, 160, 160};
    ASSERT_EQ(zooms.size(), expected.size());
    for (size_t i = 0; i < zooms.size(); ++i) {
        EXPECT_DOUBLE_EQ(zooms[i], expected[i]) << "notch " << i;
    }
    EXPECT_EQ(z.step, 160);
}

TEST(ZoomAt, OutStopsOnceTheCaptureFitsTheClient) {
    // 1000 samples in 1000 pixels: the zoom may fall while it is above 1.
    ZoomState z{20.0, 20, 0};
    std::vector<double> zooms;
    for (int i = 0; i < 10; ++i) {
        z = Zoom(z, 550, false, 1000);
        zooms.push_back(z.zoom);
    }
    const double last = zooms.back();
    EXPECT_LE(last, 1.0);
    EXPECT_GT(last * 1.5, 1.0); // the notch before was still above the limit
    EXPECT_DOUBLE_EQ(zooms[zooms.size() - 2], last);

    // Without a capture the limit is infinite: out does nothing.
    const ZoomState none = Zoom({20.0, 20, 5}, 550, false, 0);
    EXPECT_DOUBLE_EQ(none.zoom, 20.0);
    EXPECT_EQ(none.firstSample, 5);
}

TEST(ZoomAt, NothingOverTheNameColumn) {
    for (const int32_t x : {100, 40, -5}) {
        const ZoomState z = Zoom({20.0, 20, 30}, x, true, 1000);
        EXPECT_DOUBLE_EQ(z.zoom, 20.0) << x;
        EXPECT_EQ(z.step, 20) << x;
        EXPECT_EQ(z.firstSample, 30) << x;
    }
}

TEST(Drag, PansWhereTheCaptureAllowsIt) {
    const struct {
        int32_t step;
        int32_t sampleCount;
        bool allowed;
    } cases[] = {
        {20, 0, true},     // zoomed in: always
        {-1, 900, false},  // 900 samples in 900 pixels fit
        {-1, 901, true},   // one more does not
        {-4, 3600, false}, // 900 pixels of 4 samples
        {-4, 3604, true},  //
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanAllowed(c.step, 1000, kLeft, c.sampleCount), c.allowed)
            << c.step << " " << c.sampleCount;
    }
}

TEST(Drag, MovesTheFirstSampleByPixelsOverZoom) {
    const struct {
        int32_t downFirst;
        int32_t dx;
        double zoom;
        int32_t first;
    } cases[] = {
        {10, 40, 20.0, 8},     // right shows earlier samples
        {10, -45, 20.0, 12},   // 12.25 truncated
        {10, 400, 20.0, 0},    // never below 0
        {100, -30, 0.25, 220}, // four samples per pixel
        {100, 30, 0.25, 0},    //
        {std::numeric_limits<int32_t>::max(), -1000, 1.0 / 4096,
         std::numeric_limits<int32_t>::max()}, // held within int32, no wrap
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DragFirstSample(c.downFirst, c.dx, c.zoom), c.first)
            << c.downFirst << " " << c.dx << " " << c.zoom;
    }
}

TEST(Drag, ScrollsRowsBetweenTheirEndAndTheHeader) {
    // Rows of 300 (gaps included) under a header of 55.
    const struct {
        int32_t clientHeight;
        int32_t downScroll;
        int32_t dy;
        int32_t scroll;
    } cases[] = {
        {500, 0, -100, 0}, // everything fits
        {500, 0, 100, 0},  //
        {200, 0, -100, -100},
        {200, 0, -500, -155}, // the last row's bottom meets the client's bottom
        {200, -100, 60, -40},
        {200, -100, 300, 0}, // never below the header
        {355, 0, -10, 0},    // exactly fits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DragScrollY(c.downScroll, c.dy, 300, 55, c.clientHeight), c.scroll)
            << c.clientHeight << " " << c.downScroll << " " << c.dy;
    }
}

TEST(Fit, TheWholeCaptureShowsWithinTheArea) {
    // A client 1000 wide: 890 units for the samples, the visible range's margin left out.
    const struct {
        int32_t sampleCount;
        double zoom;
        int32_t step;
    } cases[] = {
        {1, 160.0, 160}, // at most the wheel's largest
        {5, 160.0, 160}, // 890 / 5 = 178 would be more
        {6, 148.0, 148}, //
        {100, 8.0, 8},   // 800 of 890
        {445, 2.0, 2},   // exactly
        {446, 1.0, -1},  // one per pixel
        {890, 1.0, -1},  // exactly
        {891, 0.5, -2},  // one sample more: two per pixel
        {4096, 0.2, -5}, // 4096 / 5 = 819 pixels
        {1 << 24, 1.0 / 18851, -18851},
        {std::numeric_limits<int32_t>::max(), 1.0 / 2412903, -2412903},
    };
    for (const auto& c : cases) {
        const double zoom = FitZoom(c.sampleCount, kLeft, kRight);
        EXPECT_DOUBLE_EQ(zoom, c.zoom) << c.sampleCount;
        const int32_t step = StepFromZoom(zoom);
        EXPECT_EQ(step, c.step) << c.sampleCount;
        // Every sample is drawn, and the trace ends within the area's units.
        EXPECT_GE(VisibleLast(0, kRight, kLeft, step), c.sampleCount - 1) << c.sampleCount;
        EXPECT_LE(TraceWidth(0, c.sampleCount - 1, step), 890) << c.sampleCount;
    }
    // Nothing to fit, or no room to fit it in.
    EXPECT_EQ(FitZoom(0, kLeft, kRight), 0.0);
    EXPECT_EQ(FitZoom(-3, kLeft, kRight), 0.0);
    EXPECT_EQ(FitZoom(100, kLeft, kLeft + 10), 0.0);
}

TEST(Centre, TheSampleLiesInTheMiddleOfTheArea) {
    const struct {
        int32_t sample;
        int32_t step;
        int32_t first;
    } cases[] = {
        {100, 20, 78},    // 45 samples over 900 pixels: sample 100 covers x 540..560
        {22, 20, 0},      //
        {10, 20, 0},      // never below 0
        {5000, -4, 3200}, // 3600 samples: 1800 left of the middle
        {5000, -1, 4550},
        {std::numeric_limits<int32_t>::max(), 20,
         std::numeric_limits<int32_t>::max() - 22}, // no overflow
        {-50, 20, 0},
    };
    for (const auto& c : cases) {
        const int32_t first = CentredFirstSample(c.sample, c.step, kLeft, kRight);
        EXPECT_EQ(first, c.first) << c.sample << " " << c.step;
        if (first > 0) {
            // The middle pixel shows the sample.
            const int64_t x = SampleToX(c.sample, first, c.step, kLeft);
            EXPECT_LE(x, 550) << c.sample << " " << c.step;
            EXPECT_GT(c.step > 0 ? x + c.step : x + 1, 550) << c.sample << " " << c.step;
        }
    }
}

TEST(AnalogWheel, CtrlDoublesOrHalvesTheGraphWithinItsLimits) {
    std::vector<int32_t> up;
    for (int32_t h = 50, i = 0; i < 6; ++i) {
        h = WheelGraphHeight(h, true);
        up.push_back(h);
    }
    EXPECT_EQ(up, (std::vector<int32_t>{100, 200, 400, 800, 1024, 1024}));
    EXPECT_EQ(WheelGraphHeight(50, false), 32);
    EXPECT_EQ(WheelGraphHeight(32, false), 32);
    EXPECT_EQ(WheelGraphHeight(1024, false), 512);
    // A height from a file beyond every limit does not overflow.
    EXPECT_EQ(WheelGraphHeight(std::numeric_limits<int32_t>::max(), true), 1024);
}

TEST(AnalogWheel, ShiftNarrowsOrWidensAboutThePointer) {
    const struct {
        ValueRange range;
        int32_t y;
        bool up;
        ValueRange after;
    } cases[] = {
        {{0, 1024}, 80, true, {128, 896}},    // the middle of a 55..105 trace: 512
        {{0, 1024}, 80, false, {-170, 1194}}, // 1.33333, not 4/3
        {{0, 1024}, 55, true, {256, 1024}},   // at the top the maximum stays
        {{0, 1024}, 105, true, {0, 768}},     // at the bottom the minimum stays
        {{-100, 100}, 80, false, {-133, 133}},
        {{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
         80,
         false,
         {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}}, // held
    };
    for (const auto& c : cases) {
        const ValueRange r = WheelValueRange(c.range, 55, 105, c.y, c.up);
        EXPECT_EQ(r.min, c.after.min) << c.range.min << ".." << c.range.max << " y " << c.y;
        EXPECT_EQ(r.max, c.after.max) << c.range.min << ".." << c.range.max << " y " << c.y;
    }
}

TEST(AnalogScale, ValueToYWithinTheGraph) {
    const AnalogScale plain{false, 12, 0xFFF, 0, 1024, 50};
    const AnalogScale signed16{true, 16, 0xFFFF, 0, 1024, 50};
    const AnalogScale signedRange{true, 16, 0xFFFF, -1000, 1000, 100};
    const AnalogScale empty{false, 12, 0xFFF, 300, 300, 50};
    const AnalogScale wide{false,
                           32,
                           0xFFFFFFFF,
                           std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max(),
                           64};
    const struct {
        const char* what;
        const AnalogScale& scale;
        uint32_t v;
        int32_t y;
    } cases[] = {
        {"min at the bottom", plain, 0, 150},
        {"halfway", plain, 512, 125},
        {"max at the top", plain, 1024, 100},
        {"above max: top", plain, 2000, 100},
        {"-1 signed: below min, bottom", signed16, 0xFFFF, 150},
        {"0xFFFF unsigned: above max, top", plain, 0xFFF, 100},
        {"signed -500", signedRange, 0xFE0C, 175},
        {"signed 999", signedRange, 999, 100},
        {"empty range: the top", empty, 0, 100},
        {"empty range, above: the top", empty, 301, 100},
        {"full 32-bit range, lowest", wide, 0x80000000u, 164},
        {"full 32-bit range, highest", wide, 0x7FFFFFFFu, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnalogValueToY(c.v, c.scale, 100), c.y) << c.what;
    }
    // On a page y grows upwards: min at y0 - height, max at y0.
    EXPECT_EQ(AnalogValueToY(0, plain, -200, -1), -250);
    EXPECT_EQ(AnalogValueToY(512, plain, -200, -1), -225);
    EXPECT_EQ(AnalogValueToY(2000, plain, -200, -1), -200);
}

} // namespace
