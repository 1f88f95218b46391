// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/KorvaneView.h"

#include "model/KorvaneDoc.h"
#include "view/DC.h"
#include "view/DCStateSaver.h"
#include "view/RowItems.h"
#include "view/TraceDraw.h"
#include "view/ViewGeometry.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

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

    // Each name is written at the y of its own trace: the traces decide the pitch. The decoders'
    // rows follow the signals, their labels in the name column.
    const ViewLayout layout = LayoutPage(*m_doc, shownLast, step);
    const CRowItems items(layout, *m_doc, TraceMedium::Print);
    const RowPaint paint{dc,   *m_doc, TraceMedium::Print, cx, m_firstSample, layout.lastSample,
                         step, span};
    items.PaintAll(paint, qRgb(0, 0, 0));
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
