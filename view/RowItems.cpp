// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/RowItems.h"

#include "model/AnnotationTrack.h"
#include "model/KorvaneDoc.h"
#include "model/Signal.h"
#include "view/AnnotationDraw.h"
#include "view/DC.h"
#include "view/DCStateSaver.h"
#include "view/DifferenceMarks.h"
#include "view/ViewGeometry.h"

namespace {
// Turns a layout into row items that paint themselves in layers and answer hit tests. CRowItems
// owns the items and keeps one order over them, which painting, hit testing and the height sum all
// walk. CSignalItem does what bus and analog rows share and leaves the trace itself to PaintTrace.
// Font, text colour and alignment live in the shared context: PaintAll sets them before the layers
// that need them, so an item that changes them must put them back for the next.
constexpr QRgb kFrozenBand = qRgb(60, 40, 30);
// Light on every theme's fill and unlike any of its lines.
constexpr QRgb kSelectedLaneFrame = qRgb(255, 200, 0);

// The painted lanes and the lane hit test must agree on this: a one-bit or analog signal has no
// lanes even when expanded.
bool ShowsLanes(const CSignal& s) {
    return s.m_expanded && !s.m_analog && s.NumBits() > 1;
}
} // namespace

int32_t CSignalItem::Height() const {
    return m_row.signal->RowHeight();
}

// The frozen band goes down before the name, which would otherwise be covered. Names are drawn
// even when the page has no traces to show. The band and the lane frame are for the screen only.
void CSignalItem::Paint(const RowPaint& paint, RowLayer layer) const {
    const CSignal& signal = *m_row.signal;
    if (layer == RowLayer::Back) {
        if (signal.m_freeze && paint.medium == TraceMedium::Screen) {
            paint.dc.FillSolidRect(0, m_row.top, paint.width, signal.RowHeight(), kFrozenBand);
        }
        CRect drawn;
        DrawName(paint.dc, signal, m_row.top, paint.medium, drawn);
    } else if (layer == RowLayer::Middle && paint.traces) {
        PaintTrace(paint);
    } else if (layer == RowLayer::Front && paint.medium == TraceMedium::Screen) {
        PaintSelectedLane(paint);
    }
}

// Counts lanes from the top, 0 being the first, and gives -1 on the bus row, below the last lane
// or when no lanes show. With the row at 100, a bus height of 20, lanes of 10 and gaps of 2, y 133
// lies 13 below the bus row, and 13 / 12 gives lane 1.
int32_t CSignalItem::LaneAt(int32_t y) const {
    const CSignal& s = *m_row.signal;
    const int64_t pitch = int64_t{s.m_laneHeight} + s.m_laneGap;
    // Each lane takes the gap above it, so that every point below the bus row names one.
    const int64_t below = int64_t{y} - m_row.top - s.m_busHeight;
    if (!ShowsLanes(s) || pitch <= 0 || below < 0) {
        return -1;
    }
    const int64_t k = below / pitch;
    return k < s.NumBits() ? static_cast<int32_t>(k) : -1;
}

void CSignalItem::PaintSelectedLane(const RowPaint& paint) const {
    const CSignal& s = *m_row.signal;
    const int32_t bit = paint.doc.SelectedLane(s);
    if (bit < 0) {
        return;
    }
    // The highest bit has the top lane, so bit 7 of 8 is lane 0. With the row at 100, a bus height
    // of 20, lanes of 10 and gaps of 2, that lane covers y 122 to 131 and the frame's lines fall
    // on 121 and 132, just outside it.
    const int64_t k = int64_t{s.NumBits()} - 1 - bit;
    const int64_t top = int64_t{m_row.top} + s.m_busHeight + s.m_laneGap +
                        k * (int64_t{s.m_laneHeight} + s.m_laneGap) - 1;
    const int64_t bottom = top + s.m_laneHeight + 1;
    // From the bit's number in the name column to the trace's end, in the gaps around the lane.
    const int64_t left = int64_t{TraceLeft(paint.medium)} - 28;
    // A row without a trace still gets its frame, around the bit's number alone.
    const int64_t right = m_row.traceRect.Width() <= 0 ? int64_t{TraceLeft(paint.medium)}
                                                       : int64_t{m_row.traceRect.right};
    CDC& dc = paint.dc;
    const auto fill = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        dc.FillSolidRect(CRect{Clamp32(x0), Clamp32(y0), Clamp32(x1), Clamp32(y1)},
                         kSelectedLaneFrame);
    };
    fill(left, top, right, top + 1);
    fill(left, bottom, right, bottom + 1);
    fill(left, top, left + 1, bottom + 1);
    fill(right - 1, top, right, bottom + 1);
}

RowHit CSignalItem::HitTest(int32_t x, int32_t y) const {
    if (m_row.traceRect.PtInRect(x, y)) {
        const int32_t k = LaneAt(y);
        // LaneAt counts from the top and bits count from the bottom: lane 1 of 8 is bit 6. A hit
        // on the bus row itself keeps -1.
        const int32_t bit = k >= 0 ? m_row.signal->NumBits() - 1 - k : -1;
        return RowHit{RowHit::Part::Trace, m_row.signal, -1, bit};
    }
    if (m_row.nameRect.PtInRect(x, y)) {
        return RowHit{RowHit::Part::Name, m_row.signal, -1};
    }
    return {};
}

void CBusItem::PaintTrace(const RowPaint& paint) const {
    CRect drawn;
    // Draws up to the row's own last sample from the layout, not the paint's lastSample, which is
    // the one every row shows.
    DrawTrace(paint.dc, *m_row.signal, paint.first, m_row.last, paint.step, m_row.top, paint.medium,
              drawn);
}

void CAnalogItem::PaintTrace(const RowPaint& paint) const {
    if (m_row.signal->Count() == 0) {
        return;
    }
    CRect drawn;
    DrawAnalog(paint.dc, *m_row.signal, paint.first, m_row.last, paint.step, m_row.top,
               paint.medium, drawn);
}

// The band hangs below its signal's row, so its place follows the row's height and changes when
// the signal is expanded.
int32_t CDifferenceBandItem::Top() const {
    return Clamp32(int64_t{m_row.top} + m_row.signal->RowHeight() + kDifferenceOffset);
}

void CDifferenceBandItem::Paint(const RowPaint& paint, RowLayer layer) const {
    if (layer == RowLayer::Front && paint.medium == TraceMedium::Screen) {
        DrawDifferenceBand(paint.dc, paint.doc, m_row, paint.first, paint.step,
                           TraceLeft(paint.medium));
    }
}

void CTrackRowItem::Paint(const RowPaint& paint, RowLayer layer) const {
    if (layer != RowLayer::Middle) {
        return;
    }
    // The row leaves the context as it found it: what the traces left in force is what the
    // marker box writes with.
    CDC& dc = paint.dc;
    CDCStateSaver kept(dc);
    const TextAlign align = dc.GetTextAlign();
    // The selection is a matter of the screen, so a printed page never shows it.
    const bool selected = paint.medium == TraceMedium::Screen &&
                          static_cast<int32_t>(m_row.track) == paint.doc.SelectedTrack();
    // Without traces the last sample is -1, before every sample, which leaves an empty range to
    // draw.
    DrawTrackRow(dc, *paint.doc.Tracks()[m_row.track], m_row.row, selected, paint.first,
                 paint.traces ? paint.lastSample : -1, paint.step, m_row.top, paint.medium);
    dc.SetTextAlign(align);
}

// A decoder row's name counts as a Trace hit too, and the signal is null: callers must look at the
// track before they use the signal.
RowHit CTrackRowItem::HitTest(int32_t x, int32_t y) const {
    if (m_row.nameRect.PtInRect(x, y) || m_row.traceRect.PtInRect(x, y)) {
        return RowHit{RowHit::Part::Trace, nullptr, static_cast<int32_t>(m_row.track)};
    }
    return {};
}

CRowItems::CRowItems(const ViewLayout& layout, const CKorvaneDoc& doc, TraceMedium medium) {
    const int32_t gap = medium == TraceMedium::Screen ? kScreenRowGap : kPrintRowGap;
    // Room for all first, so that the order can point into the vectors.
    m_buses.reserve(layout.rows.size());
    m_analogs.reserve(layout.rows.size());
    m_bands.reserve(layout.rows.size());
    m_trackRows.reserve(layout.trackRows.size());
    // Each signal row adds two entries, its own item and its difference band; a decoder row adds
    // one.
    m_order.reserve(2 * layout.rows.size() + layout.trackRows.size());
    for (const RowLayout& row : layout.rows) {
        if (row.signal->m_analog) {
            m_order.push_back(&m_analogs.emplace_back(row, gap));
        } else {
            m_order.push_back(&m_buses.emplace_back(row, gap));
        }
        m_order.push_back(&m_bands.emplace_back(row));
    }
    for (size_t k = 0; k < layout.trackRows.size(); ++k) {
        const TrackRowLayout& row = layout.trackRows[k];
        // Rows of one track touch, and only the last carries the gap: a track of three rows gets
        // 0, 0 and gap.
        const bool lastOfTrack = row.row + 1 >= TrackRowCount(doc, row.track);
        m_order.push_back(
            &m_trackRows.emplace_back(row, TrackRowHeight(medium), lastOfTrack ? gap : 0));
    }
}

// The Back layer writes names in the larger font and with the alignment the caller left in force;
// centring starts only with the Middle layer. Font, colour and alignment stay set on return.
void CRowItems::PaintAll(const RowPaint& paint, QRgb nameColor) const {
    CDC& dc = paint.dc;
    dc.SelectObject(CFont::PointFont(100, QStringLiteral("Verdana")));
    dc.SetTextColor(nameColor);
    dc.SetBkMode(BkMode::Transparent);
    Paint(paint, RowLayer::Back);
    dc.SelectObject(CFont::PointFont(80, QStringLiteral("Verdana")));
    dc.SetTextAlign(TextAlign::Center);
    Paint(paint, RowLayer::Middle);
    Paint(paint, RowLayer::Front);
}

// The first item in order that reports a hit wins, so signal rows come before decoder rows where
// rectangles overlap.
RowHit CRowItems::HitAt(int32_t x, int32_t y) const {
    for (const IRowItem* item : m_order) {
        if (const RowHit hit = item->HitTest(x, y); hit.Hit()) {
            return hit;
        }
    }
    return {};
}

int64_t CRowItems::TotalHeight() const {
    int64_t total = 0;
    for (const IRowItem* item : m_order) {
        // Widened before adding, so that many tall rows cannot overflow the sum.
        total += int64_t{item->Height()} + item->Gap();
    }
    return total;
}
