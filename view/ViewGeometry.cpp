// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ViewGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();

// The integer part of a positive real, kept within int32 (a huge or infinite one saturates).
int32_t TruncPositive(double v) {
    // The limit is compared as a double before the cast, because converting a real beyond int32 is
    // undefined.
    return v >= static_cast<double>(kMax32) ? static_cast<int32_t>(kMax32)
                                            : static_cast<int32_t>(v);
}
} // namespace

int32_t StepFromZoom(double zoom) {
    if (zoom > 1.0) {
        // Rounds to the nearest step: a zoom of 2.4 gives 2, and 2.5 gives 3.
        return TruncPositive(zoom + 0.5);
    }
    // Zoom never reaches 0 or below; should it, the most samples per pixel is the safe answer.
    const int32_t s = zoom > 0.0 ? TruncPositive(1.0 / zoom + 0.5) : static_cast<int32_t>(kMax32);
    // A zoom of 0.3 gives 3.83, so step -3; a zoom of exactly 1 gives -1, one sample per pixel.
    // The lower bound of 1 keeps the step from being 0, by which other functions here divide.
    return -std::max(s, 1);
}

int64_t SampleToX(int64_t i, int32_t first, int32_t step, int32_t left) {
    const int64_t d = i - first;
    // At step -4, samples first to first + 3 share the column at left. Truncation towards 0 puts
    // the three samples before first there too.
    return step > 0 ? left + d * step : left + d / -int64_t{step};
}

double SampleAtX(int32_t x, int32_t first, int32_t step, int32_t left, int32_t right) {
    const double w = static_cast<double>(right) - left;
    const double span = step > 0 ? w / step : -static_cast<double>(step) * w;
    return first + ((x - left) / w) * span;
}

int64_t VisibleCount(int32_t clientWidth, int32_t left, int32_t step) {
    const int64_t w = int64_t{clientWidth} - left - 10;
    // With a width of 800 and left at 100, w is 690: step 20 gives 35 samples, step -4 gives 2760.
    return step > 0 ? w / step + 1 : w * -int64_t{step};
}

int32_t VisibleLast(int32_t first, int32_t clientWidth, int32_t left, int32_t step) {
    return Clamp32(first + VisibleCount(clientWidth, left, step));
}

int64_t TraceWidth(int32_t first, int32_t last, int32_t step) {
    const int64_t n = int64_t{last} - first + 1;
    // Only whole columns count when samples are grouped: 10 samples at step -4 are 2 units wide. A
    // last before first - 1 gives a negative width at a positive step.
    return step > 0 ? n * step : n / -int64_t{step};
}

int32_t FitStep(int64_t units, int64_t samples) {
    if (samples <= 0) {
        return 1;
    }
    if (units >= samples) {
        return Clamp32(units / samples);
    }
    // Rounds up, since rounding down would overrun the page: 1000 samples in 300 units need 4 per
    // unit, as 3 would take 334 units. Without any units, all samples go into one.
    const int64_t perUnit = units > 0 ? (samples + units - 1) / units : samples;
    return Clamp32(-perUnit);
}

int32_t NextRowTop(int32_t top, int32_t rowHeight, int32_t gap, int32_t direction) {
    constexpr int64_t kFar = int64_t{1} << 30;
    const int64_t next = top + direction * (int64_t{rowHeight} + gap);
    // Clamping after each row keeps a long stack of tall rows from adding up past int32.
    return static_cast<int32_t>(std::clamp<int64_t>(next, -kFar, kFar));
}

int32_t MarkerAtX(int32_t x, int32_t first, int32_t step, int32_t left, int32_t right,
                  int32_t sampleCount) {
    const double s = SampleAtX(x, first, step, left, right);
    // A view without trace width makes s not a number, which fails these comparisons and so gives
    // -1.
    if (int64_t{x} - left > 0 && s >= 0 && s < sampleCount) {
        return static_cast<int32_t>(s + 0.5);
    }
    return -1;
}

IndicatorSpan VisibleIndicator(int32_t first, int32_t last, int32_t sampleCount, int32_t left,
                               int32_t right) {
    IndicatorSpan span;
    // Without samples the share below would divide by zero, so the span stays empty.
    if (sampleCount == 0) {
        return span;
    }
    const double w = static_cast<double>(right) - left;
    const auto at = [&](int32_t i) {
        const double x = (static_cast<double>(i) / sampleCount) * w + left;
        // The real is bounded before the cast to int64, where a value out of range would be
        // undefined; Clamp32 then cuts it to int32.
        return Clamp32(static_cast<int64_t>(std::clamp(x, -1e12, 1e12)));
    };
    span.xa = at(first);
    span.xb = at(last);
    return span;
}

int32_t FlagX(int64_t i, int32_t first, int32_t step, int32_t left) {
    constexpr int64_t kFar = int64_t{1} << 30;
    return static_cast<int32_t>(std::clamp<int64_t>(SampleToX(i, first, step, left), -kFar, kFar));
}
