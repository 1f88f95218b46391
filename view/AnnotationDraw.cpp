// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/AnnotationDraw.h"

#include "model/AnnotationTrack.h"
#include "view/ViewGeometry.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <span>

namespace {

// Offsets below a row's top, and the narrowest box, per medium.
struct RowMetrics {
    int32_t height;
    int32_t boxTop;
    int32_t boxBottom;
    int32_t textTop;
    int32_t minBox;    // an annotation narrower than this merges into a block
    int32_t pad;       // room kept between a box's text and its ends
    int32_t labelLeft; // of the name column's label
};

// On screen a box covers offsets 2 to 18 of a 20 unit row, so it is 16 high; on paper it covers 5
// to 55 of 60, so it is 50 high. Box derives the length of the pointed ends from these heights.
constexpr RowMetrics kScreen{20, 2, 18, 4, 5, 1, 2};
constexpr RowMetrics kPrint{60, 5, 55, 14, 10, 3, 10};

const RowMetrics& Metrics(TraceMedium medium) {
    return medium == TraceMedium::Screen ? kScreen : kPrint;
}

constexpr std::array<QRgb, 12> kPalette = {
    qRgb(252, 233, 79),  qRgb(138, 226, 52),  qRgb(114, 159, 207), qRgb(252, 175, 62),
    qRgb(173, 127, 168), qRgb(233, 185, 110), qRgb(239, 110, 110), qRgb(100, 220, 210),
    qRgb(196, 160, 0),   qRgb(78, 154, 6),    qRgb(204, 120, 200), qRgb(190, 200, 230),
};

constexpr QRgb kSelectedBand = qRgb(40, 40, 80);
constexpr QRgb kScreenLabel = qRgb(200, 200, 200);
constexpr QRgb kSelectedLabel = qRgb(255, 255, 255);
constexpr QRgb kPrintText = qRgb(0, 0, 0);
constexpr QRgb kScreenError = qRgb(255, 100, 100);
constexpr QRgb kPrintError = qRgb(160, 0, 0);
constexpr QRgb kScreenStatus = qRgb(170, 170, 170);
constexpr QRgb kBoxText = qRgb(0, 0, 0);

// The x of sample s, rounded down, kept within [lo, hi].
int32_t SampleX(uint64_t s, int32_t first, int32_t step, int32_t left, int32_t lo, int32_t hi) {
    // Capping at 2^62 keeps the cast to a signed number positive, and leaves room for subtracting
    // a negative first.
    const int64_t d = static_cast<int64_t>(std::min<uint64_t>(s, uint64_t{1} << 62)) - first;
    int64_t x = 0;
    if (step > 0) {
        // Past the clamp either way long before the product could overflow.
        x = std::clamp<int64_t>(d, -(int64_t{1} << 40), int64_t{1} << 40) * step;
    } else {
        // With k samples per unit the quotient has to round down on both sides of first. For d =
        // -5 and k = 4 this gives -((5 + 3) / 4) = -2, where plain division would give -1.
        const int64_t k = -int64_t{step};
        x = d >= 0 ? d / k : -((-d + k - 1) / k);
    }
    // The sum is clamped while still 64 bits wide, so the narrowing cannot wrap.
    return static_cast<int32_t>(std::clamp<int64_t>(left + x, lo, hi));
}

// The first of texts that fits width with the padding, else an ellipsis, else nothing.
QString Fitting(CDC& dc, std::span<const std::string> texts, int32_t width) {
    // The first fit wins, so the order of texts decides which one shows. A negative width fits
    // none of them, nor the ellipsis.
    for (const std::string& t : texts) {
        const QString text = QString::fromStdString(t);
        if (dc.GetTextExtent(text).width() <= width) {
            return text;
        }
    }
    const QString dots = QStringLiteral("...");
    return !texts.empty() && dc.GetTextExtent(dots).width() <= width ? dots : QString();
}

// The label cut to width, an ellipsis standing for what was cut.
QString Shortened(CDC& dc, const QString& label, int32_t width) {
    if (dc.GetTextExtent(label).width() <= width) {
        return label;
    }
    // Drops one character at a time from the end and measures again with the ellipsis. At least
    // one character of the label stays, otherwise the result is empty.
    for (qsizetype n = label.size() - 1; n > 0; --n) {
        const QString cut = label.left(n) + QStringLiteral("...");
        if (dc.GetTextExtent(cut).width() <= width) {
            return cut;
        }
    }
    return {};
}

// Paints the boxes and blocks of one row. It holds references to the DC, the row and the metrics,
// so it must not outlive them; DrawTrackRow uses it as a temporary, after setting the clip, pen
// and text alignment that Box relies on.
class CRowPainter {
public:
    CRowPainter(CDC& dc, const CAnnotationRow& row, int32_t first, int32_t step, int32_t left,
                int32_t right, int32_t y0, const RowMetrics& m)
        : m_dc(dc), m_row(row), m_first(first), m_step(step), m_left(left), m_right(right), m_m(m),
          m_top(y0 + dc.Down() * m.boxTop), m_bottom(y0 + dc.Down() * m.boxBottom),
          m_textY(y0 + dc.Down() * m.textTop) {}

    void Draw(int32_t last) {
        const int64_t samples = int64_t{last} - m_first + 1;
        // A negative first sample would turn into a huge unsigned position in the strip.
        if (samples <= 0 || m_first < 0) {
            return;
        }
        CAnnotationRow::Strip strip;
        strip.first = static_cast<uint64_t>(m_first);
        if (m_step > 0) {
            strip.perColumn = 1;
            strip.count = samples;
            // The narrowest box in samples, rounded up: with minBox 5 and step 2 it is (5 + 1) / 2
            // = 3 samples, 6 units wide.
            strip.wide = static_cast<uint64_t>((m_m.minBox + m_step - 1) / m_step);
        } else {
            const int64_t k = -int64_t{m_step};
            strip.perColumn = static_cast<uint64_t>(k);
            // Rounded up so that a partly filled last column still counts: 10 samples at k = 4
            // make 3 columns.
            strip.count = (samples + k - 1) / k;
            strip.wide = static_cast<uint64_t>(m_m.minBox) * static_cast<uint64_t>(k);
        }
        const int32_t column = m_step > 0 ? m_step : 1;
        m_row.Cover(
            strip, [&](size_t i) { Box(m_row.At(i)); },
            [&](int64_t c0, int64_t c1) {
                const int32_t x0 = Clamp32(m_left + c0 * column);
                const int32_t x1 = std::min(m_right, Clamp32(m_left + c1 * column));
                m_dc.FillSolidRect(CRect{x0, m_top, x1, m_bottom}, kAnnotationBlockColor);
            });
    }

private:
    void Box(const TrackAnnotation& a) {
        const int32_t half = std::abs(m_m.boxBottom - m_m.boxTop) / 2;
        // Positions are held half + 1 units outside the trace, not at its edge. A long box that
        // runs out of view thus has its whole pointed end beyond the edge and looks cut, not
        // finished.
        const int32_t lo = m_left - half - 1;
        const int32_t hi = m_right + half + 1;
        const int32_t x0 = SampleX(a.start, m_first, m_step, m_left, lo, hi);
        // The end is exclusive, and an annotation without length is drawn as one sample long.
        const int32_t x1 = SampleX(std::max(a.end, a.start + 1), m_first, m_step, m_left, lo, hi);
        // At most half the width, so the two ends never cross: on screen a box 6 wide gets slopes
        // of 3 and becomes a diamond, one 40 wide gets the full 8.
        const int32_t slope = std::min(half, (x1 - x0) / 2);
        const int32_t mid = (m_top + m_bottom) / 2;
        QPainter& p = m_dc.Painter();
        const QPolygon shape({m_dc.LPtoDP(x0, mid), m_dc.LPtoDP(x0 + slope, m_top),
                              m_dc.LPtoDP(x1 - slope, m_top), m_dc.LPtoDP(x1, mid),
                              m_dc.LPtoDP(x1 - slope, m_bottom),
                              m_dc.LPtoDP(x0 + slope, m_bottom)});
        // Set anew for every box, since a block filled in between can leave its own brush in the
        // painter of a recording device. The colour goes straight to the painter, past the DC's
        // colour map.
        p.setBrush(QColor::fromRgb(AnnotationClassColor(a.annClass)));
        p.drawPolygon(shape);
        // The text sits in the part of the box that is in view, and may reach half way into its
        // pointed ends: a bit's box is not much wider than its digit.
        const int32_t v0 = std::max(x0 + slope / 2, m_left);
        const int32_t v1 = std::min(x1 - slope / 2, m_right);
        // On screen a box from 100 to 130 in full view has slope 8, so the text may span 104 to
        // 126, less the padding: 20 units.
        const QString text = Fitting(m_dc, m_row.Texts(a), v1 - v0 - 2 * m_m.pad);
        if (!text.isEmpty()) {
            m_dc.TextOut(v0 + (v1 - v0) / 2, m_textY, text);
        }
    }

    CDC& m_dc;
    const CAnnotationRow& m_row;
    const int32_t m_first;
    const int32_t m_step;
    const int32_t m_left;
    const int32_t m_right;
    const RowMetrics& m_m;
    // The edge nearer the row's top, not the smaller number: where Down() is -1 it is greater than
    // m_bottom, which is why Box takes the absolute height.
    const int32_t m_top;
    const int32_t m_bottom;
    const int32_t m_textY;
};

} // namespace

int32_t TrackRowHeight(TraceMedium medium) {
    return Metrics(medium).height;
}

QRgb AnnotationClassColor(int32_t annClass) {
    const auto n = static_cast<int32_t>(kPalette.size());
    // The second remainder brings negative classes into range: 14 gives entry 2, -1 gives entry
    // 11.
    return kPalette[static_cast<size_t>(((annClass % n) + n) % n)];
}

QString TrackRowLabel(const AnnotationTrack& track, size_t row) {
    if (row < track.rows.size()) {
        return QString::fromStdString(track.rows[row].Label());
    }
    // Without a colon, find returns npos and the whole text is the label.
    return QString::fromStdString(track.stackText.substr(0, track.stackText.find(':')));
}

void DrawTrackRow(CDC& dc, const AnnotationTrack& track, size_t row, bool selected, int32_t first,
                  int32_t last, int32_t step, int32_t y0, TraceMedium medium) {
    const RowMetrics& m = Metrics(medium);
    const bool print = medium == TraceMedium::Print;
    const int32_t d = dc.Down();
    const int32_t left = TraceLeft(medium);
    // An empty sample range makes right equal left, which skips the boxes below but not the label
    // or the status.
    const int32_t right = first <= last ? Clamp32(left + TraceWidth(first, last, step)) : left;
    const int32_t width = dc.DPtoLP(dc.DeviceSize()).width();
    if (selected && !print) {
        dc.FillSolidRect(CRect{0, y0, width, y0 + d * m.height}, kSelectedBand);
    }
    // Selected before the label is shortened, because text is measured in the selected font.
    dc.SelectObject(CFont::PointFont(80, QStringLiteral("Verdana")));
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextAlign(TextAlign::Left);
    dc.SetTextColor(print ? kPrintText : selected ? kSelectedLabel : kScreenLabel);
    dc.TextOut(m.labelLeft, y0 + d * m.textTop,
               Shortened(dc, TrackRowLabel(track, row), left - 2 * m.labelLeft));

    if (row < track.rows.size() && right > left) {
        QPainter& p = dc.Painter();
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        const QPoint a = dc.LPtoDP(left, y0);
        const QPoint b = dc.LPtoDP(right, y0 + d * m.height);
        // Keeps boxes that reach past the trace's edges out of the name column.
        p.setClipRect(QRect(a, b).normalized());
        dc.SetTextAlign(TextAlign::Center);
        dc.SetTextColor(kBoxText);
        // Black on the class's light colour reads on either background: a picture in other
        // colours keeps the boxes as they are.
        const ColorMap kept = dc.SetColorMap(nullptr);
        CRowPainter(dc, track.rows[row], first, step, left, right, y0, m).Draw(last);
        dc.SetColorMap(kept);
        // Ends the clip before the status is written, so that text may run on past the trace's
        // right edge.
        p.restore();
    }
    // Also reached for a track without rows, whose row 0 has no boxes.
    if (row == 0 && !track.status.empty()) {
        dc.SetTextAlign(TextAlign::Left);
        dc.SetTextColor(track.failed ? (print ? kPrintError : kScreenError)
                                     : (print ? kPrintText : kScreenStatus));
        // The first line says what failed; the library's words follow on the lines after.
        QString status = QString::fromStdString(track.status);
        status.replace(QLatin1Char('\n'), QStringLiteral(": "));
        dc.TextOut(left + m.labelLeft, y0 + d * m.textTop, status);
    }
}
