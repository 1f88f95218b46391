// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The histogram of the Measurements dock: one bar per bin, its height the bin's count against
// the largest, with the bins' lower bounds under the first and last bar; a click on a bar asks
// for an instance of that bin. User-interface thread only.

#include "model/SignalStats.h"

#include <QWidget>

#include <functional>

class CHistogramWidget : public QWidget {
    Q_OBJECT
public:
    explicit CHistogramWidget(QWidget* parent = nullptr);

    // label(value) writes a bin bound as the dock writes the quantity.
    void SetHistogram(Histogram histogram, std::function<QString(double)> label);
    const Histogram& Bins() const { return m_histogram; }
    // The bin under client x; -1 outside the bars.
    int BinAt(int x) const;

signals:
    // A bar was clicked: bin k, whose first instance starts at sample.
    void binClicked(int k, int32_t sample);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QSize sizeHint() const override { return {240, 110}; }

private:
    QRect Bars() const;

    Histogram m_histogram;
    std::function<QString(double)> m_label;
};
