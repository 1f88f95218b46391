// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/Navigation.h"

#include "view/ViewGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kZoomFactor = 1.5;

// The integer part of a real, held within int32 (a far drag must not wrap around).
int32_t Trunc32(double v) {
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(v), lo, hi));
}
} // namespace

ZoomState ZoomAt(const ZoomState& now, int32_t x, bool zoomIn, int32_t sampleCount, int32_t left,
                 int32_t right, int32_t clientWidth) {
    const int64_t dx = int64_t{x} - left;
    if (dx <= 0) {
        return now;
    }
    const int64_t width = int64_t{right} - left;
    const double w = static_cast<double>(width);
    const double frac = static_cast<double>(dx) / w;
    // The sample under the pointer by the view's own mapping. Spreading the last paint's
    // first..last over the area instead misses it by the visible range's 10-pixel margin, 1% of
    // the span at every notch, and by far more when the capture ends inside the area: zooming
    // in on a point would slide it away.
    const double anchor = SampleAtX(x, now.firstSample, now.step, left, right);

    ZoomState next = now;
    if (zoomIn) {
        next.zoom = now.zoom * kZoomFactor;
    } else if (sampleCount != 0 && now.zoom > static_cast<double>(clientWidth) /
                                                  std::abs(static_cast<double>(sampleCount))) {
        next.zoom = now.zoom / kZoomFactor;
    }
    next.zoom = std::min(next.zoom, kMaxZoom);
    next.step = StepFromZoom(next.zoom);

    const double visible = next.step > 0 ? static_cast<double>(width / next.step + 1)
                                         : -static_cast<double>(next.step) * w;
    next.firstSample = std::max(0, Trunc32(anchor - frac * visible + 0.5));
    return next;
}

bool PanAllowed(int32_t step, int32_t clientWidth, int32_t left, int32_t sampleCount) {
    return step > 0 || int64_t{clientWidth} - left < sampleCount / -int64_t{step};
}

int32_t DragFirstSample(int32_t downFirst, int32_t dx, double zoom) {
    return std::max(0, Trunc32(downFirst - dx / zoom));
}

int32_t DragScrollY(int32_t downScrollY, int32_t dy, int64_t totalRowsHeight, int32_t headerHeight,
                    int32_t clientHeight) {
    const int64_t scroll = std::min<int64_t>(int64_t{downScrollY} + dy, 0);
    const int64_t over = totalRowsHeight + headerHeight - clientHeight;
    if (over < 0) {
        return 0;
    }
    return static_cast<int32_t>(
        std::max({scroll, -over, int64_t{std::numeric_limits<int32_t>::min()}}));
}

double FitZoom(int32_t sampleCount, int32_t left, int32_t clientWidth) {
    // The visible range keeps the same margin: a fitted capture is drawn to its last sample.
    const int64_t units = int64_t{clientWidth} - left - 10;
    if (sampleCount <= 0 || units <= 0) {
        return 0.0;
    }
    if (sampleCount <= units) {
        // A whole zoom above 1 is its own step; 1 itself is one sample per pixel.
        return std::min(static_cast<double>(units / sampleCount), kMaxZoom);
    }
    // 1/k gives the step -k exactly (view/ViewGeometry.h rounds 1/zoom).
    const int64_t k = (sampleCount + units - 1) / units;
    return 1.0 / static_cast<double>(k);
}

int32_t CentredFirstSample(int32_t sample, int32_t step, int32_t left, int32_t right) {
    const int32_t middle = static_cast<int32_t>((int64_t{left} + right) / 2);
    // How many samples the area shows left of its middle, by the view's own mapping.
    const double before = SampleAtX(middle, 0, step, left, right);
    return std::max(0, Trunc32(std::floor(sample - before + 0.5)));
}
