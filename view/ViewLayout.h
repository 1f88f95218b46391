// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a view puts everything, as a pure function of the document and the view's own place
// (zoom, first sample, vertical scroll, size): the step, the visible range and each row's name
// and trace rectangles. The paint draws what it says and the mouse, the markers and printing
// read the same, so none of them depends on a paint having happened first.
// User-interface thread only: it reads the document.

#include "view/Rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CKorvaneDoc;
class CSignal;

struct ViewPlace {
    double zoom = 20.0;
    int32_t firstSample = 0;
    int32_t scrollY = 0;
    int32_t headerHeight = 55;
    int32_t traceLeft = 100;
    int32_t width = 0;

    friend bool operator==(const ViewPlace&, const ViewPlace&) = default;
};

struct RowLayout {
    const CSignal* signal = nullptr;
    int32_t top = 0;
    // The last sample this row's trace draws: the visible range lowered to the counts of the
    // rows down to this one.
    int32_t last = 0;
    CRect nameRect;
    CRect traceRect; // empty while the signal has no values (a view keeps its last painted one)
};

// One row of a decoder's track, below the signals.
struct TrackRowLayout {
    size_t track = 0; // into the document's tracks
    size_t row = 0;   // into the track's rows; a track without rows shows one for its status
    int32_t top = 0;
    CRect nameRect;
    CRect traceRect;
};

struct ViewLayout {
    int32_t step = 0;
    int32_t lastSample = 0;  // the visible range's end, lowered to every row's count
    int32_t sampleCount = 0; // the last row's count: the capture the rulers and markers measure
    std::vector<RowLayout> rows;
    std::vector<TrackRowLayout> trackRows;

    // The row of signal, or null when it is not in the document.
    const RowLayout* Find(const CSignal& signal) const;
};

// Rows are this far apart on screen, and on paper (0.1 mm).
inline constexpr int32_t kScreenRowGap = 10;
inline constexpr int32_t kPrintRowGap = 50;

// The rows of a track on screen; the tracks are this far apart.
inline constexpr int32_t kScreenTrackRowHeight = 20;

// The number of rows a track shows: one at least, for its progress or error.
size_t TrackRowCount(const CKorvaneDoc& doc, size_t track);

ViewLayout LayoutView(const CKorvaneDoc& doc, const ViewPlace& place);

// The rows of the printed page, from its top (y 0) downwards in 0.1 mm, for samples up to last
// at step: no rectangles, as nothing hit-tests a page.
ViewLayout LayoutPage(const CKorvaneDoc& doc, int32_t last, int32_t step);
