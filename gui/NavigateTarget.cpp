// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/NavigateTarget.h"

#include "model/KorvaneDoc.h"
#include "model/SampleTime.h"
#include "model/SignalSearch.h"
#include "view/KorvaneView.h"

#include <cstdlib>

const CSignal* NavigatedSignal(const CKorvaneDoc& doc) {
    for (const auto& s : doc.Signals()) {
        if (s->m_selected) {
            return s.get();
        }
    }
    return doc.Signals().empty() ? nullptr : doc.Signals().front().get();
}

void ShowMarker1At(CKorvaneView& view, int32_t sample) {
    view.SetMarker1(sample);
    if (sample < view.FirstSample() || sample >= view.Layout().lastSample) {
        view.CentreSample(sample);
    }
}

QString MarkerReadout(const CKorvaneDoc& doc, int32_t marker1, int32_t marker2) {
    const auto shown = [](int32_t marker) {
        return marker >= 0 ? QString::number(marker) : QStringLiteral("-");
    };
    QString text = QStringLiteral("M1: %1  M2: %2  D: ").arg(shown(marker1), shown(marker2));
    if (marker1 < 0 || marker2 < 0) {
        return text + QStringLiteral("-");
    }
    // Both are indices of 0 or more: their difference cannot overflow.
    const int32_t d = std::abs(marker2 - marker1);
    text += QString::number(d);
    if (doc.SamplePeriod()) {
        const double seconds = d * *doc.SamplePeriod();
        text += QStringLiteral(" (%1").arg(QString::fromStdString(FormatSeconds(seconds)));
        if (d > 0) {
            text += QStringLiteral(", %1").arg(QString::fromStdString(FormatHertz(1.0 / seconds)));
        }
        text += QStringLiteral(")");
    }
    if (const CSignal* signal = NavigatedSignal(doc)) {
        text +=
            QStringLiteral("  edges: %1").arg(CountEdges(*signal, kWholeValue, marker1, marker2));
    }
    return text;
}
