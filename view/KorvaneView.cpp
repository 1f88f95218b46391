#include "view/KorvaneView.h"

#include "model/CaptureView.h"
#include "model/KorvaneDoc.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

constexpr int kHeaderHeight = 55;
constexpr int kTraceLeft = 100;
constexpr int kStep = 20;

// Draws the names and, for each sample that fits, the field's lowest bit as a level.
void DrawRows(QPainter& p, const CKorvaneDoc& doc, int width) {
    p.setPen(QColor(190, 190, 190));
    int y = kHeaderHeight;
    for (const CSignal* s : doc.m_signals) {
        const int h = s->RowHeight();
        p.drawText(QRect(0, y, kTraceLeft, h), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdU16String(s->m_name));
        const uint32_t* values = s->Values();
        for (int i = 0; i < s->Count() && kTraceLeft + (i + 1) * kStep < width; ++i) {
            const int level = (values[i] & 1) != 0 ? y + 2 : y + 18;
            p.drawLine(kTraceLeft + i * kStep, level, kTraceLeft + (i + 1) * kStep, level);
        }
        y += h + 10;
    }
}

} // namespace

CKorvaneView::CKorvaneView(CKorvaneDoc& doc, const ICaptureSource* source, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_source(source) {
    setAccessibleName(QStringLiteral("Waveforms"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_timer, &QTimer::timeout, this, &CKorvaneView::OnTimer);
    m_timer.start(10);
}

void CKorvaneView::OnTimer() {
    if (m_source != nullptr) {
        const int32_t number = m_source->PublishedNumber();
        if (number != m_lastCapture) {
            m_lastCapture = number;
            m_source->WithPublished([this](const CaptureView& c) { m_doc.TakeCapture(c); });
            emit captureTaken();
        }
    }
    update();
}

void CKorvaneView::OnUpdate() {
    update();
}

void CKorvaneView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    DrawRows(p, m_doc, width());
}

void CKorvaneView::PrintPage(QPrinter& printer) {
    QPainter p(&printer);
    DrawRows(p, m_doc, int(printer.pageLayout().paintRectPixels(printer.resolution()).width()));
}

void CKorvaneView::OnFilePrint() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintPage(printer);
}

void CKorvaneView::OnFilePrintPreview() {
    QPrintPreviewDialog dialog(this);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { PrintPage(*printer); });
    dialog.exec();
}
