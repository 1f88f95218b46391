// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/KorvaneView.h"

#include "model/KorvaneDoc.h"
#include "view/AnnotationDraw.h"
#include "view/DC.h"
#include "view/DCStateSaver.h"
#include "view/TraceDraw.h"
#include "view/ViewGeometry.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {
// Rows on paper are this many units (0.1 mm) apart.
constexpr int32_t kPrintRowGap = 50;
} // namespace

bool CKorvaneView::PrintPage(QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    PrintPage(painter);
    return painter.end();
}

void CKorvaneView::PrintPage(QPainter& painter) {
    CDC dc(painter, true);
    dc.SetMapMode(MapMode::LoMetric);
    const QSize page = dc.DPtoLP(dc.DeviceSize());
    const int32_t cx = page.width();
    const int32_t cy = page.height();
    CDCStateSaver saver(dc);
    dc.FillSolidRect(CRect{0, 0, cx, -cy}, qRgb(150, 150, 150));

    // The samples the screen shows, fitted into the page right of the name column: a step in
    // whole units per sample, or whole samples per unit when they do not fit.
    const int32_t shownLast = Layout().lastSample;
    const int32_t left = TraceLeft(TraceMedium::Print);
    const bool span = shownLast > m_firstSample;
    const int32_t step = FitStep(int64_t{cx} - left, int64_t{shownLast} - m_firstSample + 1);

    // Each name is written at the y of its own trace: the traces decide the pitch.
    dc.SelectObject(CFont::PointFont(100, QStringLiteral("Verdana")));
    dc.SetTextColor(qRgb(0, 0, 0));
    dc.SetBkMode(BkMode::Transparent);
    CRect unused;
    int32_t y = 0;
    for (auto& s : m_doc->m_signals) {
        DrawName(dc, *s, y, TraceMedium::Print, unused);
        y = NextRowTop(y, s->RowHeight(), kPrintRowGap, -1);
    }

    dc.SelectObject(CFont::PointFont(80, QStringLiteral("Verdana")));
    dc.SetTextAlign(TextAlign::Center);
    int32_t last = shownLast;
    y = 0;
    for (auto& s : m_doc->m_signals) {
        const CSignal& signal = *s;
        if (signal.Count() > 0 && last >= signal.Count()) {
            last = signal.Count() - 1;
        }
        const int32_t h =
            span ? DrawTrace(dc, signal, m_firstSample, last, step, y, TraceMedium::Print, unused)
                 : signal.RowHeight();
        y = NextRowTop(y, h, kPrintRowGap, -1);
    }
    // The decoders' rows follow the signals, their labels in the name column.
    for (size_t t = 0; t < m_doc->Tracks().size(); ++t) {
        const size_t count = TrackRowCount(*m_doc, t);
        for (size_t r = 0; r < count; ++r) {
            DrawTrackRow(dc, *m_doc->Tracks()[t], r, false, m_firstSample, span ? last : -1, step,
                         y, TraceMedium::Print);
            y = NextRowTop(y, TrackRowHeight(TraceMedium::Print), r + 1 < count ? 0 : kPrintRowGap,
                           -1);
        }
    }
}

void CKorvaneView::OnFilePrint() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) {
        PrintPage(printer);
    }
}

void CKorvaneView::OnFilePrintPreview() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, this);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* p) { PrintPage(*p); });
    dialog.exec();
}
