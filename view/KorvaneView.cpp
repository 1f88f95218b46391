#include "view/KorvaneView.h"

#include "model/CaptureView.h"
#include "model/KorvaneDoc.h"
#include "view/DC.h"
#include "view/DCStateSaver.h"
#include "view/Overlay.h"
#include "view/TraceDraw.h"
#include "view/ViewGeometry.h"

#include <QImage>
#include <QPainter>

#include <unordered_set>
#include <utility>

namespace {
// The sample grid appears once a sample is wider than this many pixels.
constexpr int32_t kGridStep = 20;
constexpr int32_t kRowGap = 10;
} // namespace

CKorvaneView::CKorvaneView(CKorvaneDoc& doc, const ICaptureSource* source, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_source(source) {
    // The paint covers every pixel from its own surface: nothing to erase, nothing to flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(tr("Waveforms"));
    setAccessibleDescription(tr("Signals of the document as waveforms over the sample index"));
    // A click gives the view the keyboard, so the context-menu key reaches it in a frame.
    setFocusPolicy(Qt::ClickFocus);
    BuildContextMenu();
    m_doc.AddView(this);
    if (m_source != nullptr) {
        // What the source holds now was published before the view opened: a document read
        // from a file keeps its own values until the next capture.
        m_lastCapture = m_source->PublishedNumber();
        // The news comes on the publisher's thread; the capture is taken on this one. A
        // queued call to a view that has gone is dropped by Qt, and none is made after
        // Unlisten in the destructor.
        m_listenKey = m_source->Listen([this] {
            if (!m_takePending.exchange(true)) {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_takePending = false;
                        TakePublished();
                    },
                    Qt::QueuedConnection);
            }
        });
    }
}

CKorvaneView::~CKorvaneView() {
    if (m_source != nullptr) {
        m_source->Unlisten(m_listenKey);
    }
    m_doc.RemoveView(this);
}

CKorvaneView::Shown CKorvaneView::Now() const {
    return Shown{m_doc.Revision(), width(),   height(),   m_zoom,
                 m_firstSample,   m_scrollY, m_marker1, m_marker2};
}

void CKorvaneView::OnUpdate() {
    // Whatever changed it (a capture, the mouse, a command, an edit in another view of the
    // document), the window comes to show what a paint now would show, and only then.
    if (!(Now() == m_painted)) {
        update();
    }
}

void CKorvaneView::TakePublished() {
    if (m_source == nullptr) {
        return;
    }
    const int32_t number = m_source->PublishedNumber();
    if (number == m_lastCapture) {
        return;
    }
    m_lastCapture = number;
    // Another view of the document may have taken it already.
    if (m_doc.CaptureNumber() != number) {
        bool taken = false;
        m_source->WithPublished([&](const CaptureView& c) { taken = m_doc.TakeCapture(c); });
        if (!taken) {
            emit captureSkipped(number);
            return;
        }
        emit captureTaken();
    }
    m_doc.UpdateAllViews();
}

double CKorvaneView::SampleAtX(int32_t x) const {
    return ::SampleAtX(x, m_firstSample, m_step, m_traceLeft, width());
}

CRect CKorvaneView::NameRect(const CSignal& signal) const {
    const auto it = m_rows.find(&signal);
    return it != m_rows.end() ? it->second.nameRect : CRect{};
}

CRect CKorvaneView::TraceRect(const CSignal& signal) const {
    const auto it = m_rows.find(&signal);
    return it != m_rows.end() ? it->second.traceRect : CRect{};
}

void CKorvaneView::paintEvent(QPaintEvent*) {
    // Recorded before drawing: this paint shows this state or a later one.
    m_painted = Now();
    const int32_t w = width();
    const int32_t h = height();
    if (w < 2 || h < 2) {
        return;
    }
    QImage surface(w, h, QImage::Format_RGB32);
    {
        QPainter painter(&surface);
        CDC dc(painter);
        OnDraw(dc, w, h);
    }
    QPainter window(this);
    window.drawImage(0, 0, surface);
}

void CKorvaneView::OnDraw(CDC& dc, int32_t w, int32_t h) {
    CDCStateSaver saver(dc);
    dc.FillSolidRect(0, 0, w, h, qRgb(0, 0, 0));
    m_step = StepFromZoom(m_zoom);

    dc.SelectObject(CFont::PointFont(100, QStringLiteral("Verdana")));
    dc.SetTextColor(qRgb(190, 190, 190));
    dc.SetBkMode(BkMode::Transparent);
    int32_t y = m_headerHeight + m_scrollY;
    for (auto& s : m_doc.m_signals) {
        const CSignal& signal = *s;
        const int32_t rowHeight = signal.RowHeight();
        if (signal.m_freeze) {
            dc.FillSolidRect(CRect{0, y, w, y + rowHeight}, qRgb(60, 40, 30));
        }
        DrawName(dc, signal, y, TraceMedium::Screen, m_rows[&signal].nameRect);
        y = NextRowTop(y, rowHeight, kRowGap);
    }

    dc.SelectObject(CFont::PointFont(80, QStringLiteral("Verdana")));
    dc.SetTextAlign(TextAlign::Center);
    m_lastSample = VisibleLast(m_firstSample, w, m_traceLeft, m_step);
    y = m_headerHeight + m_scrollY;
    for (auto& s : m_doc.m_signals) {
        const CSignal& signal = *s;
        // A signal without values draws nothing; it must not hide the traces below it.
        if (signal.Count() > 0 && m_lastSample >= signal.Count()) {
            m_lastSample = signal.Count() - 1;
        }
        const int32_t rowHeight = DrawTrace(dc, signal, m_firstSample, m_lastSample, m_step, y,
                                            TraceMedium::Screen, m_rows[&signal].traceRect);
        y = NextRowTop(y, rowHeight, kRowGap);
        m_sampleCount = signal.Count();
    }
    PruneRows();

    DrawTimeAxis(dc, w);
    DrawMarkerBox(dc, w - 5, m_headerHeight + 5);
    COverlay overlay(dc.Painter());
    if (m_step > kGridStep) {
        DrawSampleGrid(overlay, w, h);
    }
    DrawFlags(overlay, h);
}

void CKorvaneView::DrawSampleGrid(COverlay& overlay, int32_t right, int32_t bottom) {
    const OverlayPen pen{Argb(50, 255, 255, 255), 1};
    for (int32_t x = m_traceLeft; x < right; x += m_step) {
        overlay.DrawLine(pen, x, m_headerHeight, x, bottom);
    }
}

void CKorvaneView::PruneRows() {
    if (m_rows.size() <= m_doc.m_signals.size()) {
        return;
    }
    std::unordered_set<const CSignal*> present;
    for (auto& s : m_doc.m_signals) {
        present.insert(&*s);
    }
    std::erase_if(m_rows, [&](const auto& row) { return !present.contains(row.first); });
}
