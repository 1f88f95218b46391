// SPDX-License-Identifier: GPL-3.0-or-later
// The view's moves for the keyboard and the scroll bars: zoom steps, scrolling by tenths,
// pages and rows, the capture's ends, and the markers' exchange. Each goes through the place
// and the limits the mouse uses, and repaints only what changed.

#include "view/KorvaneView.h"

#include "model/Signal.h"
#include "view/KeyMoves.h"
#include "view/Navigation.h"
#include "view/ViewGeometry.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <utility>

void CKorvaneView::ZoomStep(bool zoomIn) {
    const ViewLayout layout = Layout();
    // About Marker 1 while it is in sight: the sample the user marked stays where it is.
    int32_t x = static_cast<int32_t>((int64_t{m_traceLeft} + width()) / 2);
    if (m_marker1 >= m_firstSample && m_marker1 <= layout.lastSample) {
        const int64_t mx = SampleToX(m_marker1, m_firstSample, layout.step, m_traceLeft);
        if (mx > m_traceLeft && mx < width())
            x = Clamp32(mx);
    }
    ZoomAt(QPoint(x, m_headerHeight), zoomIn);
}

int32_t CKorvaneView::PageSamples() const {
    return ::PageSamples(width(), m_traceLeft, StepFromZoom(m_zoom));
}

int32_t CKorvaneView::LastFirstSample() const {
    return ::LastFirstSample(Layout().sampleCount, width(), m_traceLeft, StepFromZoom(m_zoom));
}

void CKorvaneView::ScrollTenths(int32_t tenths) {
    ScrollToSample(ScrolledFirstSample(m_firstSample, tenths, PageSamples(), LastFirstSample()));
}

void CKorvaneView::ScrollToStart() {
    ScrollToSample(0);
}

void CKorvaneView::ScrollToEnd() {
    ScrollToSample(LastFirstSample());
}

std::vector<int64_t> CKorvaneView::RowOffsets() const {
    const ViewLayout layout = Layout();
    const int64_t origin = int64_t{m_headerHeight} + m_scrollY;
    std::vector<int64_t> offsets;
    offsets.reserve(layout.rows.size() + layout.trackRows.size());
    for (const RowLayout& row : layout.rows)
        offsets.push_back(row.top - origin);
    for (const TrackRowLayout& row : layout.trackRows)
        offsets.push_back(row.top - origin);
    return offsets;
}

void CKorvaneView::ScrollRowsBy(int32_t rows) {
    ScrollRows(RowStepScrollY(RowOffsets(), m_scrollY, rows));
}

void CKorvaneView::ScrollRowPages(int32_t pages) {
    const int64_t page = std::max<int64_t>(int64_t{height()} - m_headerHeight, 1);
    ScrollRows(Clamp32(int64_t{m_scrollY} - page * pages));
}

int64_t CKorvaneView::RowsHeight() const {
    return TotalRowsHeight();
}

void CKorvaneView::SetMarkers(int32_t marker1, int32_t marker2) {
    PlaceMarkers(std::max(marker1, -1), std::max(marker2, -1));
}

void CKorvaneView::SwapMarkers() {
    SetMarkers(m_marker2, m_marker1);
}

void CKorvaneView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update(0, 0, m_traceLeft, m_headerHeight);
}

void CKorvaneView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update(0, 0, m_traceLeft, m_headerHeight);
}

void CKorvaneView::DrawFocusFrame(QPainter& painter) const {
    // The header's bars start at the trace area: left of it the header is background, which
    // this frame alone draws on, and only while the view has the focus.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(4, 4, m_traceLeft - 9, m_headerHeight - 9));
    painter.restore();
}

std::optional<QPoint> CKorvaneView::KeyboardPoint() const {
    const ViewLayout layout = Layout();
    const RowLayout* row = nullptr;
    for (const RowLayout& r : layout.rows) {
        if (r.signal->m_selected) {
            row = &r;
            break;
        }
    }
    if (row == nullptr && !layout.rows.empty()) {
        row = &layout.rows.front();
    }
    if (row == nullptr || row->traceRect.Width() <= 0 || row->traceRect.Height() <= 0) {
        return std::nullopt;
    }
    const CRect& r = row->traceRect;
    const int32_t y = static_cast<int32_t>((int64_t{r.top} + r.bottom) / 2);
    if (y < m_headerHeight || y >= height()) {
        return std::nullopt;
    }
    int64_t x = r.left;
    if (m_marker1 >= m_firstSample && m_marker1 <= row->last) {
        x = SampleToX(m_marker1, m_firstSample, layout.step, m_traceLeft);
    }
    return QPoint(Clamp32(std::clamp<int64_t>(x, r.left, int64_t{r.right} - 1)), y);
}
