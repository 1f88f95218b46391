// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/HistogramWidget.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// Shows a histogram as bars scaled to its largest count and reports clicks on them. SetHistogram
// stores the bins and the label function and asks for a repaint; painting and the click's lookup
// both take their area from Bars, so a change to the margins reaches both.
CHistogramWidget::CHistogramWidget(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(80);
    setAccessibleName(QStringLiteral("Histogram"));
    setCursor(Qt::PointingHandCursor);
}

void CHistogramWidget::SetHistogram(Histogram histogram, std::function<QString(double)> label) {
    m_histogram = std::move(histogram);
    m_label = std::move(label);
    update();
}

// Leaves 4 pixels at the left, top and right, and a text line plus 2 pixels below for the labels.
// A 240 by 110 widget with a 16-pixel font gets bars 232 wide and 88 high.
QRect CHistogramWidget::Bars() const {
    const int text = fontMetrics().height() + 2;
    return rect().adjusted(4, 4, -4, -text);
}

int CHistogramWidget::BinAt(int x) const {
    const QRect bars = Bars();
    const auto n = static_cast<int>(m_histogram.counts.size());
    if (n == 0 || x < bars.left() || x > bars.right() || bars.width() <= 0) {
        return -1;
    }
    // Widened to 64 bits so the product can't overflow. With 10 bins over 232 pixels, offset 100
    // gives 1000 / 232, bin 4.
    return std::min(n - 1, static_cast<int>(int64_t{x - bars.left()} * n / bars.width()));
}

void CHistogramWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QRect bars = Bars();
    const auto n = static_cast<int>(m_histogram.counts.size());
    if (n == 0 || bars.width() <= 0 || bars.height() <= 0) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No instances"));
        return;
    }
    // Dereferencing is valid only because the empty histogram has returned above.
    const int64_t most = *std::max_element(m_histogram.counts.begin(), m_histogram.counts.end());
    const QColor bar = palette().color(QPalette::Highlight);
    for (int k = 0; k < n; ++k) {
        const int64_t count = m_histogram.counts[size_t(k)];
        // Without this skip, the one-pixel minimum height would draw a bar for an empty bin.
        if (count == 0) {
            continue;
        }
        // Each edge is computed from the whole width, so rounding doesn't add up: with 10 bins
        // over 232 pixels, bin 4 runs from offset 92 to 116 and is drawn 23 wide, leaving a
        // one-pixel gap.
        const int x0 = bars.left() + static_cast<int>(int64_t{k} * bars.width() / n);
        const int x1 = bars.left() + static_cast<int>(int64_t{k + 1} * bars.width() / n);
        // A bin of one instance still shows: at least one pixel high.
        const int h =
            std::max(1, static_cast<int>(count * bars.height() / std::max<int64_t>(most, 1)));
        p.fillRect(QRect(x0, bars.bottom() - h + 1, std::max(1, x1 - x0 - 1), h), bar);
    }
    // An empty std::function would throw when called.
    if (m_label) {
        p.setPen(palette().color(QPalette::Text));
        const QRect under(bars.left(), bars.bottom() + 2, bars.width(), fontMetrics().height());
        p.drawText(under, Qt::AlignLeft, m_label(m_histogram.lo));
        p.drawText(under, Qt::AlignRight,
                   m_label(m_histogram.lo + m_histogram.width * static_cast<double>(n)));
    }
}

void CHistogramWidget::mouseReleaseEvent(QMouseEvent* event) {
    const int k = BinAt(event->position().toPoint().x());
    // The k test must come before the lookup, as BinAt gives -1 outside the bars. A bin whose
    // stored sample is negative emits nothing.
    if (event->button() == Qt::LeftButton && k >= 0 && m_histogram.at[size_t(k)] >= 0) {
        emit binClicked(k, m_histogram.at[size_t(k)]);
    }
    QWidget::mouseReleaseEvent(event);
}
