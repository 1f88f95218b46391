// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the view moves over time and rows, as plain functions of numbers: zooming about the
// pointer, dragging, fitting the capture and centring a sample. A step above 0 is pixels per
// sample, -k is k samples per pixel (view/ViewGeometry.h).

#include <cstdint>

// The view's zoom at one moment.
struct ZoomState {
    double zoom = 20.0;
    int32_t step = 20;
    int32_t firstSample = 0;
};

// The most pixels a sample may take.
constexpr double kMaxZoom = 160.0;

// Zooms in (by 1.5) or out about the sample under x over the trace area left..right, which
// keeps that sample under x. Out stops once the whole capture fits the client width; over the
// name column (x <= left) nothing changes.
ZoomState ZoomAt(const ZoomState& now, int32_t x, bool zoomIn, int32_t sampleCount, int32_t left,
                 int32_t right, int32_t clientWidth);

// Whether a drag may move the time axis to later samples: always when zoomed in, otherwise only
// when the capture is wider than the trace area.
bool PanAllowed(int32_t step, int32_t clientWidth, int32_t left, int32_t sampleCount);

// The first sample after dragging dx pixels from a press that saw downFirst; never below 0.
int32_t DragFirstSample(int32_t downFirst, int32_t dx, double zoom);

// The vertical scroll after dragging dy pixels from a press that saw downScrollY: between
// -(rows + header - client height) and 0, and 0 when all rows fit.
int32_t DragScrollY(int32_t downScrollY, int32_t dy, int64_t totalRowsHeight, int32_t headerHeight,
                    int32_t clientHeight);

// The zoom that shows samples 0..sampleCount-1 whole within the trace area left..clientWidth,
// short of the visible range's 10-pixel margin: whole pixels per sample (at most kMaxZoom)
// while they fit, otherwise the fewest whole samples per pixel that do. 0 when there is
// nothing to fit or no room.
double FitZoom(int32_t sampleCount, int32_t left, int32_t clientWidth);

// The first sample that puts sample in the middle of the trace area left..right at this step;
// never below 0.
int32_t CentredFirstSample(int32_t sample, int32_t step, int32_t left, int32_t right);
