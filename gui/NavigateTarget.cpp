// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/NavigateTarget.h"

#include "model/KorvaneDoc.h"
#include "model/SampleTime.h"
#include "model/Signal.h"
#include "model/SignalSearch.h"
#include "view/KorvaneView.h"

#include <cstdlib>

// Resolves the document's selection to a single row, names that row and builds the markers' text
// from it. NavigatedRowOf makes the choice, and both NavigatedSignal and MarkerReadout go through
// it, so the edge count belongs to the same row they report. Nothing is cached: each call reads
// the selection afresh. The returned row holds a plain pointer to a signal the document owns, so
// it must not outlive that signal.
NavigatedRow NavigatedRowOf(const CKorvaneDoc& doc) {
    const CSignal* selected = nullptr;
    for (const auto& s : doc.Signals()) {
        // A selected lane wins at once, even over a selected signal met earlier in the loop; that
        // is why such a signal is only remembered below and not returned.
        if (const int32_t lane = doc.SelectedLane(*s); lane >= 0) {
            return {s.get(), lane};
        }
        if (s->m_selected && selected == nullptr) {
            selected = s.get();
        }
    }
    if (selected == nullptr && !doc.Signals().empty()) {
        selected = doc.Signals().front().get();
    }
    // The pointer is null here only when the document has no signals, so callers test it before
    // use.
    return {selected, kWholeValue};
}

const CSignal* NavigatedSignal(const CKorvaneDoc& doc) {
    return NavigatedRowOf(doc).signal;
}

QString RowName(const NavigatedRow& row) {
    if (row.signal == nullptr) {
        return {};
    }
    const QString name = QString::fromStdU16String(row.signal->m_name);
    return row.lane >= 0 ? QStringLiteral("%1 bit %2").arg(name).arg(row.lane) : name;
}

void ShowMarker1At(CKorvaneView& view, int32_t sample) {
    view.SetMarker1(sample);
    // lastSample counts as outside: with FirstSample 100 and lastSample 200, sample 199 leaves the
    // view alone and 200 centres it.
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
        // Two markers on one sample are 0 seconds apart, which has no finite reciprocal, so the
        // frequency is left out and only the time is shown.
        if (d > 0) {
            text += QStringLiteral(", %1").arg(QString::fromStdString(FormatHertz(1.0 / seconds)));
        }
        text += QStringLiteral(")");
    }
    if (const NavigatedRow row = NavigatedRowOf(doc); row.signal != nullptr) {
        const int64_t edges = CountEdges(*row.signal, row.lane, marker1, marker2);
        text += row.lane >= 0 ? QStringLiteral("  edges of bit %1: %2").arg(row.lane).arg(edges)
                              : QStringLiteral("  edges: %1").arg(edges);
    }
    return text;
}
