// SPDX-License-Identifier: GPL-3.0-or-later
// Where the view stands on the time axis and over the rows, and its markers: what the wheel,
// a drag, the context menu and the callers' commands change, through the same limits and the
// same rule for repainting.

#include "view/KorvaneView.h"

#include "model/SignalSearch.h"
#include "view/RowItem.h"

#include "view/Navigation.h"
#include "view/ViewGeometry.h"

#include <algorithm>

void CKorvaneView::SetZoom(double zoom) {
    if (!(zoom > 0.0)) {
        return;
    }
    MoveTo(std::min(zoom, kMaxZoom), m_firstSample, m_scrollY);
}

void CKorvaneView::ScrollToSample(int32_t first) {
    MoveTo(m_zoom, std::max(first, 0), m_scrollY);
}

void CKorvaneView::CentreSample(int32_t sample) {
    MoveTo(m_zoom, CentredFirstSample(sample, StepFromZoom(m_zoom), m_traceLeft, width()),
           m_scrollY);
}

void CKorvaneView::ScrollRows(int32_t scrollY) {
    MoveTo(m_zoom, m_firstSample,
           DragScrollY(0, scrollY, TotalRowsHeight(), m_headerHeight, height()));
}

void CKorvaneView::ZoomToFit() {
    const double zoom = FitZoom(Layout().sampleCount, m_traceLeft, width());
    if (zoom > 0.0) {
        MoveTo(zoom, 0, m_scrollY);
    }
}

void CKorvaneView::SetMarker1(int32_t sample) {
    PlaceMarkers(std::max(sample, -1), m_marker2);
}

void CKorvaneView::SetMarker2(int32_t sample) {
    PlaceMarkers(m_marker1, std::max(sample, -1));
}

void CKorvaneView::ClearMarkers() {
    PlaceMarkers(-1, -1);
}

void CKorvaneView::ZoomAt(QPoint p, bool zoomIn) {
    const ViewLayout layout = Layout();
    const ZoomState next = ::ZoomAt(ZoomState{m_zoom, layout.step, m_firstSample}, p.x(), zoomIn,
                                    layout.sampleCount, m_traceLeft, width(), width());
    MoveTo(next.zoom, next.firstSample, m_scrollY);
}

int32_t CKorvaneView::MarkerAtContextPoint() const {
    const ViewLayout layout = Layout();
    const int32_t at = MarkerAtX(m_contextPoint.x(), m_firstSample, layout.step, m_traceLeft,
                                 width(), layout.sampleCount);
    if (!m_snapToEdges || at < 0) {
        return at;
    }
    const RowHit hit = HitAt(m_contextPoint);
    const CSignal* signal = hit.part == RowHit::Part::Trace ? hit.signal : nullptr;
    if (signal == nullptr) {
        return at;
    }
    // The nearest edge on either side, in pixels: exact at any zoom, since a marker set on an
    // edge measures from it. Over a lane, the lane's own edges.
    const int32_t lane = hit.lane >= 0 ? hit.lane : kWholeValue;
    int32_t best = at;
    int64_t bestDistance = kSnapPixels + 1;
    for (const int32_t edge : {NextEdge(*signal, lane, at - 1), PreviousEdge(*signal, lane, at)}) {
        if (edge < 0) {
            continue;
        }
        const int64_t distance = std::abs(
            int64_t{FlagX(edge, m_firstSample, layout.step, m_traceLeft)} - m_contextPoint.x());
        if (distance < bestDistance) {
            best = edge;
            bestDistance = distance;
        }
    }
    return best;
}

void CKorvaneView::OnSetMarker1() {
    SetMarker1(MarkerAtContextPoint());
}

void CKorvaneView::OnSetMarker2() {
    SetMarker2(MarkerAtContextPoint());
}

void CKorvaneView::OnClearMarkers() {
    ClearMarkers();
}

void CKorvaneView::MoveTo(double zoom, int32_t firstSample, int32_t scrollY) {
    m_zoom = zoom;
    m_firstSample = firstSample;
    m_scrollY = scrollY;
    RepaintIfChanged();
}

void CKorvaneView::PlaceMarkers(int32_t marker1, int32_t marker2) {
    const bool moved = marker1 != m_marker1 || marker2 != m_marker2;
    m_marker1 = marker1;
    m_marker2 = marker2;
    RepaintIfChanged();
    if (moved) {
        emit markersChanged();
    }
}

void CKorvaneView::RepaintIfChanged() {
    // At once, as the mouse has always had it: a drag shows each step before the next event.
    if (!(Now() == m_painted)) {
        repaint();
    }
}
