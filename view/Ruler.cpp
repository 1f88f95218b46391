// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/Ruler.h"

#include "view/DCStateSaver.h"
#include "view/RulerTicks.h"
#include "view/TextAtAngle.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {
const QString kFace = QStringLiteral("Verdana");
// Labels stand this many widths of the widest end label apart at least.
constexpr int32_t kSpacingInLabels = 4;
// Minor ticks closer than this would merge into a bar.
constexpr int32_t kMinMinorGap = 5;

// A tick's pixel moved by d: an axis as long as a graph of 2^31 pixels puts ticks near the
// ends of the coordinates, where a plain sum would overflow.
int32_t Moved(int64_t pos, int64_t d) {
    return static_cast<int32_t>(std::clamp<int64_t>(pos + d, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t Midpoint(int32_t a, int32_t b) {
    return static_cast<int32_t>((int64_t{a} + b) / 2);
}
} // namespace

QString CRuler::FormatLabel(double value) const {
    return QString::fromStdString(FormatTickLabel(value));
}

int32_t CRuler::WidestEndLabel(CDC& dc, double va, double vb) {
    const CRect a = MeasureTextAtAngle(dc, FormatLabel(va), m_fontSize, kFace, 0);
    const CRect b = MeasureTextAtAngle(dc, FormatLabel(vb), m_fontSize, kFace, 0);
    return std::max(a.Width(), b.Width());
}

void CRuler::DrawHorizontal(CDC& dc, const CRect& rect, double va, double vb) {
    CDCStateSaver saver(dc);
    const int32_t w = WidestEndLabel(dc, va, vb);
    const CPen major{m_majorColor, 1};
    const CPen minor{m_minorColor, 1};
    dc.SelectObject(major);
    dc.SetTextColor(m_majorColor);
    dc.SetBkMode(BkMode::Transparent);

    const RulerTicks t = ComputeTicks(rect.left, rect.right, va, vb, kSpacingInLabels * w);
    const int32_t top = rect.top;
    const std::vector<int>& minors = t.minorPositions;
    if (minors.size() >= 2 && minors[1] - minors[0] > kMinMinorGap) {
        dc.SelectObject(minor);
        for (const int x : minors) {
            dc.MoveTo(x, top);
            dc.LineTo(x, top - m_tickLength);
        }
    }
    dc.SelectObject(major);
    const std::vector<int>& majors = t.majorPositions;
    for (size_t i = 1; i < majors.size(); ++i) {
        const int32_t x = Midpoint(majors[i - 1], majors[i]);
        dc.MoveTo(x, top);
        dc.LineTo(x, top - m_tickLength);
    }

    dc.SetTextAlign(TextAlign::Left);
    for (size_t i = 0; i < majors.size(); ++i) {
        const QString label = FormatLabel(t.majorValues[i]);
        const CRect extent = MeasureTextAtAngle(dc, label, m_fontSize, kFace, 0);
        const int32_t pos = majors[i];
        DrawTextAtAngle(dc, label, Moved(pos, -extent.Width() / 2),
                        top - m_tickLength - extent.Height(), m_fontSize, kFace, 0);
        // Row top - k from pos - k to pos + k: a triangle with its tip on the axis.
        for (int32_t k = 0; k < m_tickLength; ++k) {
            dc.MoveTo(Moved(pos, k), top - k);
            dc.LineTo(Moved(pos, -k - 1), top - k);
        }
    }
}

void CRuler::DrawVertical(CDC& dc, const CRect& rect, double va, double vb) {
    const int32_t w = WidestEndLabel(dc, va, vb);
    const CPen major{m_majorColor, 1};
    const CPen minor{m_minorColor, 1};
    const CPen previous = dc.SelectObject(major);
    dc.SetTextColor(m_majorColor);
    dc.SetBkMode(BkMode::Transparent);

    // From the bottom end up: values grow upwards.
    const RulerTicks t = ComputeTicks(rect.bottom, rect.top, va, vb, kSpacingInLabels * w);
    const int32_t left = rect.left;
    // On a page y grows upwards: "below" a point is then a smaller y.
    const int32_t down = dc.Down();
    dc.SelectObject(minor);
    for (const int y : t.minorPositions) {
        dc.MoveTo(left - m_tickLength, y);
        dc.LineTo(left, y);
    }
    dc.SelectObject(major);
    const std::vector<int>& majors = t.majorPositions;
    for (size_t i = 1; i < majors.size(); ++i) {
        const int32_t y = Midpoint(majors[i - 1], majors[i]);
        dc.MoveTo(left - m_tickLength, y);
        dc.LineTo(left, y);
    }

    dc.SetTextAlign(TextAlign::Left);
    for (size_t i = 0; i < majors.size(); ++i) {
        const QString label = FormatLabel(t.majorValues[i]);
        const CRect extent = MeasureTextAtAngle(dc, label, m_fontSize, kFace, 0);
        const int32_t pos = majors[i];
        // Turned, the label reads upwards and is centred on its tick.
        DrawTextAtAngle(dc, label, left - extent.Height() - m_tickLength,
                        Moved(pos, down * (extent.Width() / 2)), m_fontSize, kFace, 90);
        // Column left - k from pos - k to pos + k: a triangle with its tip on the axis.
        for (int32_t k = 0; k < m_tickLength; ++k) {
            dc.MoveTo(left - k, Moved(pos, down * k));
            dc.LineTo(left - k, Moved(pos, -down * (k + 1)));
        }
    }
    dc.SelectObject(previous);
}
