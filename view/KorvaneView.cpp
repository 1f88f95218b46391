// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/KorvaneView.h"

#include "model/AnnotationTrack.h"
#include "model/BurstListener.h"
#include "model/CaptureView.h"
#include "model/KorvaneDoc.h"
#include "model/SignalEditor.h"
#include "view/DC.h"
#include "view/DCStateSaver.h"
#include "view/Overlay.h"
#include "view/RowItems.h"
#include "view/ViewGeometry.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include <utility>

namespace {
// The sample grid appears once a sample is wider than this many pixels.
constexpr int32_t kGridStep = 20;
} // namespace

CKorvaneView::CKorvaneView(std::shared_ptr<CKorvaneDoc> doc, const ICaptureSource* source,
                           QWidget* parent)
    : QWidget(parent), m_doc(std::move(doc)), m_source(source) {
    // The paint covers every pixel from its own surface: nothing to erase, nothing to flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(tr("Waveforms"));
    SayDecoderRows();
    // A click or Tab gives the view the keyboard, so that its keys and the context-menu key
    // reach it in a frame without the mouse.
    setFocusPolicy(Qt::StrongFocus);
    BuildContextMenu();
    m_doc->AddView(this);
    if (m_source != nullptr) {
        // What the source holds now was published before the view opened: a document read
        // from a file keeps its own values until the next capture.
        m_lastCapture = m_source->PublishedNumber();
        m_lastSerial = m_source->PublishedSerial();
        // The news comes on the publisher's thread; the capture is taken on this one. A
        // queued call to a view that has gone is dropped by Qt, and none is made once the
        // listener has gone with the view.
        m_listener = std::make_unique<CBurstListener>(
            *m_source,
            [this](std::function<void()> call) {
                QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
            },
            [this] { TakePublished(); });
    }
}

CKorvaneView::~CKorvaneView() {
    m_listener.reset();
    m_doc->RemoveView(this);
}

void CKorvaneView::SetSignalEditor(std::unique_ptr<ISignalEditor> editor) {
    m_editor = std::move(editor);
}

CKorvaneView::Shown CKorvaneView::Now() const {
    return Shown{m_doc->Revision(), Place(-1), height(), m_marker1, m_marker2};
}

ViewPlace CKorvaneView::Place(int32_t width) const {
    return ViewPlace{m_zoom,         m_firstSample, m_scrollY,
                     m_headerHeight, m_traceLeft,   width < 0 ? this->width() : width};
}

void CKorvaneView::OnUpdate() {
    // Whatever changed it (a capture, the mouse, a command, an edit in another view of the
    // document), the window comes to show what a paint now would show, and only then.
    if (!(Now() == m_painted)) {
        update();
    }
    SayDecoderRows();
}

void CKorvaneView::SayDecoderRows() {
    // What a decoder row writes in place of annotations ("Decoding... 40%", a refusal, an
    // error) is drawn text a screen reader cannot see: the view's description says it.
    QString text = tr("Signals of the document as waveforms over the sample index");
    for (const auto& s : m_doc->Signals()) {
        if (const int32_t bit = m_doc->SelectedLane(*s); bit >= 0) {
            text += tr("\nSelected lane: bit %1 of %2")
                        .arg(bit)
                        .arg(QString::fromStdU16String(s->m_name));
        }
    }
    for (const auto& track : m_doc->Tracks()) {
        if (track != nullptr && !track->status.empty()) {
            text += QStringLiteral("\n%1: %2")
                        .arg(QString::fromStdString(track->stackText),
                             QString::fromStdString(track->status));
        }
    }
    if (accessibleDescription() != text) {
        setAccessibleDescription(text);
    }
}

void CKorvaneView::TakePublished() {
    if (m_source == nullptr || !m_doc->FollowsLive()) {
        return;
    }
    // Captures are told apart by their serial: the analyzer's number may repeat or wrap, and
    // its first capture may well be numbered 0.
    const uint64_t serial = m_source->PublishedSerial();
    if (serial == m_lastSerial) {
        return;
    }
    m_lastSerial = serial;
    // Another view of the document may have taken it already.
    if (m_doc->CaptureSerial() != serial) {
        const CapturePtr capture = m_source->Published();
        m_lastCapture = capture ? capture->Number() : m_source->PublishedNumber();
        if (!capture || !m_doc->TakeCapture(capture)) {
            emit captureSkipped(m_lastCapture);
            return;
        }
        emit captureTaken();
    } else {
        m_lastCapture = m_doc->CaptureNumber();
    }
    m_doc->UpdateAllViews();
}

double CKorvaneView::SampleAtX(int32_t x) const {
    return ::SampleAtX(x, m_firstSample, StepFromZoom(m_zoom), m_traceLeft, width());
}

ViewLayout CKorvaneView::Layout(int32_t width) const {
    ViewLayout layout = LayoutView(*m_doc, Place(width));
    // A signal that lost its values keeps the trace it was last painted with.
    for (RowLayout& row : layout.rows) {
        if (row.signal->Count() == 0) {
            const auto it = m_paintedTraces.find(row.signal);
            if (it != m_paintedTraces.end()) {
                row.traceRect = it->second;
            }
        }
    }
    return layout;
}

CRect CKorvaneView::NameRect(const CSignal& signal) const {
    const ViewLayout layout = Layout();
    const RowLayout* row = layout.Find(signal);
    return row != nullptr ? row->nameRect : CRect{};
}

CRect CKorvaneView::TraceRect(const CSignal& signal) const {
    const ViewLayout layout = Layout();
    const RowLayout* row = layout.Find(signal);
    return row != nullptr ? row->traceRect : CRect{};
}

void CKorvaneView::paintEvent(QPaintEvent*) {
    // Recorded before drawing: this paint shows this state or a later one.
    const Shown now = Now();
    if (!(now == m_painted)) {
        m_painted = now;
        // Queued by whoever listens (the scroll bars): nothing may move the view in its paint.
        emit shownChanged();
    }
    const int32_t w = width();
    const int32_t h = height();
    if (w < 2 || h < 2) {
        return;
    }
    // Straight into the window's own back buffer, which already keeps the screen from seeing a
    // half-drawn picture: a surface of our own would cost a copy of every pixel on each paint.
    QPainter painter(this);
    CDC dc(painter);
    OnDraw(dc, w, h);
    DrawDropLine(painter);
    if (hasFocus()) {
        DrawFocusFrame(painter);
    }
}

void CKorvaneView::PaintPicture(QPainter& painter, ColorMap map) {
    CDC dc(painter);
    dc.SetColorMap(map);
    OnDraw(dc, width(), height());
}

void CKorvaneView::OnDraw(CDC& dc, int32_t w, int32_t h) {
    CDCStateSaver saver(dc);
    dc.FillSolidRect(0, 0, w, h, qRgb(0, 0, 0));
    const ViewLayout layout = Layout(w);
    std::erase_if(m_paintedTraces,
                  [&layout](const auto& kept) { return layout.Find(*kept.first) == nullptr; });
    for (const RowLayout& row : layout.rows) {
        if (row.signal->Count() > 0) {
            m_paintedTraces[row.signal] = row.traceRect;
        }
    }

    // Each layer over every row before the next, in the context the rows of that layer expect.
    const CRowItems items(layout, *m_doc, TraceMedium::Screen);
    const RowPaint paint{
        dc, *m_doc, TraceMedium::Screen, w, m_firstSample, layout.lastSample, layout.step};
    items.PaintAll(paint, qRgb(190, 190, 190));

    DrawTimeAxis(dc, layout, w);
    DrawMarkerBox(dc, w - 5, m_headerHeight + 5);
    COverlay overlay(dc.Painter(), dc.GetColorMap());
    if (layout.step > kGridStep) {
        DrawSampleGrid(overlay, layout.step, w, h);
    }
    DrawFlags(overlay, layout.step, h);
}

void CKorvaneView::DrawSampleGrid(COverlay& overlay, int32_t step, int32_t right, int32_t bottom) {
    const OverlayPen pen{Argb(50, 255, 255, 255), 1};
    for (int32_t x = m_traceLeft; x < right; x += step) {
        overlay.DrawLine(pen, x, m_headerHeight, x, bottom);
    }
}
