// SPDX-License-Identifier: GPL-3.0-or-later
// The tooltip over a trace: which signal it is, what it holds under the pointer in the radix
// the row shows, and where that is (the sample, and its time once the period is known).

#include "view/KorvaneView.h"

#include "model/KorvaneDoc.h"
#include "model/SampleTime.h"
#include "model/Signal.h"
#include "view/RowItems.h"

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
    // The sample whose cell holds x: zoomed out, the first of those the pixel covers. A cell's
    // left edge belongs to it, however the division rounds.
    const double at = SampleAtX(p.x()) + 1e-9;
    if (p.x() < m_traceLeft || !(at >= 0.0) || at >= 2147483647.0) {
        return {};
    }
    const auto sample = static_cast<int32_t>(std::floor(at));
    const RowHit hit = HitAt(p);
    if (hit.part != RowHit::Part::Trace || hit.signal == nullptr || sample >= hit.signal->Count()) {
        return {};
    }
    const CSignal& s = *hit.signal;
    std::u16string value;
    s.FormatValue(value, s.Value(sample));
    QString text = QStringLiteral("%1\nValue: %2\nSample: %3")
                       .arg(QString::fromStdU16String(s.m_name), QString::fromStdU16String(value))
                       .arg(sample);
    if (m_doc->SamplePeriod()) {
        text += QStringLiteral("\nTime: %1")
                    .arg(QString::fromStdString(FormatSeconds(sample * *m_doc->SamplePeriod())));
    }
    return text;
}
