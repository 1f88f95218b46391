// SPDX-License-Identifier: GPL-3.0-or-later
// The view's header band, the trigger and marker flags and the markers' readout: everything
// the view draws about time rather than about a signal.

#include "view/KorvaneView.h"

#include "model/KorvaneDoc.h"
#include "model/SampleTime.h"
#include "view/DC.h"
#include "view/Overlay.h"
#include "view/Ruler.h"
#include "view/ViewGeometry.h"

#include <cstdlib>

namespace {
constexpr QRgb kOverviewBar = qRgb(120, 120, 120);
constexpr QRgb kDarkBar = qRgb(50, 50, 50);
// The header's strips: the overview bar and the time-ruler bar, each 20 pixels high.
constexpr int32_t kOverviewTop = 5;
constexpr int32_t kTimeBarTop = 30;
constexpr int32_t kBarHeight = 20;
// A ruler's axis lies this far below its bar's top, near its bottom edge.
constexpr int32_t kAxisInBar = 18;

constexpr int32_t kBoxWidth = 100;
constexpr int32_t kBoxTextLeft = 95; // from the box's right edge
constexpr int32_t kLinePitch = 16;

constexpr int32_t kFlagHalfWidth = 19;
constexpr int32_t kFlagHeight = 25;

void LookOfHeader(CRuler& ruler) {
    ruler.m_majorColor = qRgb(255, 255, 255);
    ruler.m_minorColor = qRgb(200, 200, 225);
    ruler.m_fontSize = 11;
    ruler.m_tickLength = 5;
}

CRuler HeaderRuler() {
    CRuler ruler;
    LookOfHeader(ruler);
    return ruler;
}

// The lower ruler once the document knows its sample period: its values are seconds, so the
// ticks fall on round times (1, 2 or 5 of a power of ten) rather than on round sample numbers.
class CTimeRuler : public CRuler {
public:
    CTimeRuler() { LookOfHeader(*this); }
    QString FormatLabel(double seconds) const override {
        return QString::fromStdString(FormatSeconds(seconds));
    }
};
} // namespace

void CKorvaneView::DrawTimeAxis(CDC& dc, const ViewLayout& layout, int32_t right) {
    const int32_t left = m_traceLeft;
    dc.FillSolidRect(CRect{left, kOverviewTop, right, kOverviewTop + kBarHeight}, kOverviewBar);
    const IndicatorSpan span =
        VisibleIndicator(m_firstSample, layout.lastSample, layout.sampleCount, left, right);
    if (span.xb > span.xa) {
        dc.FillSolidRect(CRect{span.xa, kOverviewTop, span.xb, kOverviewTop + kBarHeight},
                         kDarkBar);
    }
    CRuler overview = HeaderRuler();
    overview.DrawHorizontal(dc, CRect{left, kOverviewTop + kAxisInBar, right, 43}, 0,
                            layout.sampleCount);

    dc.FillSolidRect(CRect{left, kTimeBarTop, right, kTimeBarTop + kBarHeight}, kDarkBar);
    const CRect axis{left, kTimeBarTop + kAxisInBar, right, 68};
    if (const std::optional<double>& period = m_doc->SamplePeriod()) {
        CTimeRuler time;
        time.DrawHorizontal(dc, axis, m_firstSample * *period, SampleAtX(right) * *period);
    } else {
        CRuler time = HeaderRuler();
        time.DrawHorizontal(dc, axis, m_firstSample, SampleAtX(right));
    }
}

void CKorvaneView::DrawMarkerBox(CDC& dc, int32_t right, int32_t top) {
    const bool m1 = m_marker1 >= 0;
    const bool m2 = m_marker2 >= 0;
    if (!m1 && !m2) {
        return;
    }
    const bool both = m1 && m2;
    {
        COverlay overlay(dc.Painter(), dc.GetColorMap());
        overlay.FillRectangle(OverlayBrush{Argb(220, 0, 0, 0)}, right - kBoxWidth, top, kBoxWidth,
                              both ? 58 : 26);
    }
    // The text colour stays the one the traces left in force.
    dc.SelectObject(CFont::PointFont(80, QStringLiteral("Verdana")));
    dc.SetTextAlign(TextAlign::Left);
    dc.SetBkMode(BkMode::Transparent);
    const int32_t x = right - kBoxTextLeft;
    int32_t y = top + 5;
    if (m1) {
        dc.TextOut(x, y, QString::asprintf("M1: %d", m_marker1));
        y += kLinePitch;
    }
    if (m2) {
        dc.TextOut(x, y, QString::asprintf("M2: %d", m_marker2));
        y += kLinePitch;
    }
    if (both) {
        // Both are indices of 0 or more: their difference cannot overflow.
        dc.TextOut(x, y, QString::asprintf("D: %d", std::abs(m_marker2 - m_marker1)));
    }
}

void CKorvaneView::DrawFlags(COverlay& overlay, int32_t step, int32_t bottom) {
    const OverlayBrush box{Argb(200, 100, 100, 100)};
    const OverlayBrush text{Argb(255, 255, 255, 255)};
    const QFont font = COverlay::MakeFont(QStringLiteral("Arial"), 10);
    const int32_t top = m_headerHeight;
    const auto flag = [&](int32_t sample, const QString& label, const OverlayPen& pen) {
        const int32_t x = FlagX(sample, m_firstSample, step, m_traceLeft);
        overlay.FillRectangle(box, x - kFlagHalfWidth, top, 2 * kFlagHalfWidth, kFlagHeight);
        overlay.DrawLine(pen, x, top + kFlagHeight, x, bottom);
        overlay.DrawString(label, font, x, top, text);
    };
    flag(m_doc->TriggerIndex(), QStringLiteral("T"), OverlayPen{Argb(70, 127, 255, 255), 3});
    const OverlayPen markerPen{Argb(80, 255, 255, 127), 3};
    if (m_marker1 >= 0) {
        flag(m_marker1, QStringLiteral("M1"), markerPen);
    }
    if (m_marker2 >= 0) {
        flag(m_marker2, QStringLiteral("M2"), markerPen);
    }
}
