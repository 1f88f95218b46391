// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ViewLayout.h"

#include "model/AnnotationTrack.h"
#include "model/KorvaneDoc.h"
#include "view/AnnotationDraw.h"
#include "view/ViewGeometry.h"

#include <algorithm>
#include <limits>

namespace {
// Rows grow downwards on screen; a height read from a file may reach past the coordinates.
CRect RowRect(int32_t left, int32_t right, int32_t top, int32_t height) {
    const int32_t bottom = Clamp32(int64_t{top} + height);
    // Ordering the edges keeps top at or above bottom even for a negative height.
    return CRect{left, std::min(top, bottom), right, std::max(top, bottom)};
}
} // namespace

// Matches by address, not by content. The result points into rows, so it is valid only as long as
// this layout and its rows stay unchanged.
const RowLayout* ViewLayout::Find(const CSignal& signal) const {
    for (const RowLayout& row : rows) {
        if (row.signal == &signal) {
            return &row;
        }
    }
    return nullptr;
}

// A null track takes no rows at all, while one that exists but has no rows yet counts as 1. The
// index must be below Tracks().size().
size_t TrackRowCount(const CKorvaneDoc& doc, size_t track) {
    const auto& t = doc.Tracks()[track];
    return t != nullptr ? std::max<size_t>(t->rows.size(), 1) : 0;
}

// Walks the signals from top to bottom, then the tracks, carrying top and the shrinking visible
// range along. The order matters: a short signal shortens its own row and those after it, not
// those before. With a visible end of 999 and counts of 1000, 400 and 800, the rows end at 999,
// 399 and 399.
ViewLayout LayoutView(const CKorvaneDoc& doc, const ViewPlace& place) {
    ViewLayout layout;
    layout.step = StepFromZoom(place.zoom);
    layout.lastSample = VisibleLast(place.firstSample, place.width, place.traceLeft, layout.step);
    layout.rows.reserve(doc.Signals().size());
    // scrollY is added, so it gets more negative as the view scrolls down to later rows.
    int32_t top = place.headerHeight + place.scrollY;
    for (const auto& s : doc.Signals()) {
        const CSignal& signal = *s;
        const int32_t height = signal.RowHeight();
        RowLayout row;
        // The layout borrows the document's signals; it must not be used after one of them is
        // removed.
        row.signal = &signal;
        row.top = top;
        // A signal without values draws nothing; it must not hide the traces below it.
        if (signal.Count() > 0 && layout.lastSample >= signal.Count()) {
            layout.lastSample = signal.Count() - 1;
        }
        row.last = layout.lastSample;
        row.nameRect = RowRect(0, place.traceLeft, top, height);
        if (signal.Count() > 0) {
            const int32_t right =
                Clamp32(place.traceLeft + TraceWidth(place.firstSample, row.last, layout.step));
            row.traceRect = RowRect(place.traceLeft, right, top, height);
        }
        layout.sampleCount = signal.Count();
        layout.rows.push_back(row);
        top = NextRowTop(top, height, kScreenRowGap);
    }
    // The decoders' rows below the signals, as wide as the visible samples.
    const int32_t right =
        Clamp32(place.traceLeft + TraceWidth(place.firstSample, layout.lastSample, layout.step));
    for (size_t t = 0; t < doc.Tracks().size(); ++t) {
        const size_t count = TrackRowCount(doc, t);
        for (size_t r = 0; r < count; ++r) {
            TrackRowLayout row;
            row.track = t;
            row.row = r;
            row.top = top;
            row.nameRect = RowRect(0, place.traceLeft, top, kScreenTrackRowHeight);
            // If the range ends before the first sample shown, right could fall left of the trace
            // area; the rectangle is then empty instead of reversed.
            row.traceRect = RowRect(place.traceLeft, std::max(right, place.traceLeft), top,
                                    kScreenTrackRowHeight);
            layout.trackRows.push_back(row);
            // Rows of one track touch, and the gap follows its last row: two rows starting at 200
            // lie at 200 and 220, and the next track starts at 250.
            top = NextRowTop(top, kScreenTrackRowHeight, r + 1 < count ? 0 : kScreenRowGap);
        }
    }
    return layout;
}

ViewLayout LayoutPage(const CKorvaneDoc& doc, int32_t last, int32_t step) {
    ViewLayout layout;
    layout.step = step;
    layout.rows.reserve(doc.Signals().size());
    int32_t y = 0;
    for (const auto& s : doc.Signals()) {
        const CSignal& signal = *s;
        // The same lowering as on screen, done on the parameter itself, so each row gets the end
        // reached so far and the layout the final one.
        if (signal.Count() > 0 && last >= signal.Count()) {
            last = signal.Count() - 1;
        }
        RowLayout row;
        row.signal = &signal;
        row.top = y;
        row.last = last;
        layout.sampleCount = signal.Count();
        layout.rows.push_back(row);
        // Direction -1 makes y fall down the page: rows 200 and 300 high put the tops at 0 and
        // -250, and whatever follows at -600.
        y = NextRowTop(y, signal.RowHeight(), kPrintRowGap, -1);
    }
    layout.lastSample = last;
    // The decoders' rows follow the signals.
    const int32_t height = TrackRowHeight(TraceMedium::Print);
    for (size_t t = 0; t < doc.Tracks().size(); ++t) {
        const size_t count = TrackRowCount(doc, t);
        for (size_t r = 0; r < count; ++r) {
            TrackRowLayout row;
            row.track = t;
            row.row = r;
            row.top = y;
            layout.trackRows.push_back(row);
            // As on screen, only a track's last row is followed by the gap; the height here is the
            // print medium's.
            y = NextRowTop(y, height, r + 1 < count ? 0 : kPrintRowGap, -1);
        }
    }
    return layout;
}
