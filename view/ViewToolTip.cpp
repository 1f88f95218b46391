// SPDX-License-Identifier: GPL-3.0-or-later
// The tooltip over a trace: which signal it is, what it holds under the pointer in the radix
// the row shows, and where that is (the sample, and its time once the period is known).

#include "view/KorvaneView.h"

#include "model/KorvaneDoc.h"
#include "model/SampleTime.h"
#include "model/Signal.h"

#include <QHelpEvent>
#include <QToolTip>

#include <cmath>

bool CKorvaneView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QWidget::event(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = ToolTipAt(help->pos());
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
}

QString CKorvaneView::ToolTipAt(QPoint p) const {
    const ViewLayout layout = Layout();
    // The sample whose cell holds x: zoomed out, the first of those the pixel covers. A cell's
    // left edge belongs to it, however the division rounds.
    const double at = SampleAtX(p.x()) + 1e-9;
    if (p.x() < m_traceLeft || !(at >= 0.0) || at >= 2147483647.0) {
        return {};
    }
    const auto sample = static_cast<int32_t>(std::floor(at));
    for (const RowLayout& row : layout.rows) {
        const CSignal& s = *row.signal;
        if (!row.traceRect.PtInRect(p.x(), p.y()) || sample >= s.Count()) {
            continue;
        }
        std::u16string value;
        s.FormatValue(value, s.Value(sample));
        QString text =
            QStringLiteral("%1\nValue: %2\nSample: %3")
                .arg(QString::fromStdU16String(s.m_name), QString::fromStdU16String(value))
                .arg(sample);
        if (m_doc->m_samplePeriod) {
            text +=
                QStringLiteral("\nTime: %1")
                    .arg(QString::fromStdString(FormatSeconds(sample * *m_doc->m_samplePeriod)));
        }
        return text;
    }
    return {};
}
