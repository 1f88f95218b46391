// SPDX-License-Identifier: GPL-3.0-or-later
// The view's mouse: selection by click, panning and scrolling by drag, zooming by wheel, the
// double-click on a row and the context menu with its commands.

#include "view/KorvaneView.h"

#include "model/DocCommands.h"
#include "model/KorvaneDoc.h"
#include "model/Signal.h"
#include "view/AnalogScale.h"
#include "view/Navigation.h"
#include "view/RowItems.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <optional>

void CKorvaneView::BuildContextMenu() {
    m_contextMenu = new QMenu(this);
    const auto add = [this](const QString& text, CommandId id, void (CKorvaneView::*slot)()) {
        QAction* action = m_contextMenu->addAction(text);
        action->setData(static_cast<int>(id));
        if (slot != nullptr) {
            connect(action, &QAction::triggered, this, slot);
        } else {
            // Nothing handles these; they are shown, unavailable, where users look for them.
            action->setEnabled(false);
        }
    };
    add(tr("Set Marker 1"), ID_MARKER_SET1, &CKorvaneView::OnSetMarker1);
    add(tr("Set Marker 2"), ID_MARKER_SET2, &CKorvaneView::OnSetMarker2);
    add(tr("Clear Markers"), ID_MARKER_CLEAR, &CKorvaneView::OnClearMarkers);
    m_contextMenu->addSeparator();
    add(tr("Cu&t\tCtrl+X"), ID_EDIT_CUT, nullptr);
    add(tr("&Copy\tCtrl+C"), ID_EDIT_COPY, nullptr);
    add(tr("&Paste\tCtrl+V"), ID_EDIT_PASTE, nullptr);
    m_contextMenu->addSeparator();
    add(tr("Edit..."), ID_SIGNAL_EDIT, &CKorvaneView::OnEditSignal);
}

void CKorvaneView::ShowContextMenu(QPoint global) {
    m_contextMenu->popup(global);
}

int64_t CKorvaneView::TotalRowsHeight() const {
    const ViewLayout layout = Layout();
    return CRowItems(layout, *m_doc, TraceMedium::Screen).TotalHeight();
}

RowHit CKorvaneView::HitAt(QPoint p) const {
    const ViewLayout layout = Layout();
    return CRowItems(layout, *m_doc, TraceMedium::Screen).HitAt(p.x(), p.y());
}

CSignal* CKorvaneView::SignalOf(const RowHit& hit) const {
    for (auto& s : m_doc->Signals()) {
        if (s.get() == hit.signal) {
            return s.get();
        }
    }
    return nullptr;
}

CSignal* CKorvaneView::AnalogTraceAt(QPoint p) const {
    const RowHit hit = HitAt(p);
    CSignal* s = hit.part == RowHit::Part::Trace ? SignalOf(hit) : nullptr;
    return s != nullptr && s->m_analog ? s : nullptr;
}

void CKorvaneView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint p = event->position().toPoint();
    m_downPoint = p;
    m_downFirstSample = m_firstSample;
    m_downScrollY = m_scrollY;
    // Shift on a name picks the signal up to move it; elsewhere Shift does what a click does.
    if ((event->modifiers() & Qt::ShiftModifier) != 0 && BeginMove(p)) {
        return;
    }
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const RowHit hit = HitAt(p);
    for (auto& s : m_doc->Signals()) {
        if (hit.part == RowHit::Part::Trace && hit.signal == s.get()) {
            s->m_selected = ctrl ? !s->m_selected : true;
        } else if (!ctrl) {
            s->m_selected = false;
        }
    }
    // A click on a lane of an expanded bus chooses that lane too; any other click, the bus row
    // or the name of the same signal included, goes back to the whole value.
    const bool onLane = hit.part == RowHit::Part::Trace && hit.lane >= 0;
    m_doc->SetSelectedLane(onLane ? hit.signal : nullptr, hit.lane);
    // A decoder is chosen by a click anywhere on its rows; one decoder at a time.
    m_doc->SetSelectedTrack(hit.track >= 0 ? hit.track : ctrl ? m_doc->SelectedTrack() : -1);
    m_doc->SelectionChanged();
    DocumentChanged();
}

void CKorvaneView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if ((event->buttons() & Qt::LeftButton) == 0) {
        return;
    }
    const QPoint p = event->position().toPoint();
    if (m_moving != nullptr) {
        DragMove(p);
        return;
    }
    const int32_t dx = p.x() - m_downPoint.x();
    // A capture that fits is not pushed out to the left; back to its start is always allowed.
    const ViewLayout layout = Layout();
    if (dx < 0 && !PanAllowed(layout.step, width(), m_traceLeft, layout.sampleCount)) {
        return;
    }
    MoveTo(m_zoom, DragFirstSample(m_downFirstSample, dx, m_zoom),
           DragScrollY(m_downScrollY, p.y() - m_downPoint.y(), TotalRowsHeight(), m_headerHeight,
                       height()));
}

void CKorvaneView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && m_moving != nullptr) {
        EndMove();
        return;
    }
    if (event->button() == Qt::RightButton) {
        m_rightReleased = true;
        m_contextPoint = event->position().toPoint();
        ShowContextMenu(mapToGlobal(m_contextPoint));
    }
}

void CKorvaneView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // The mouse's menu comes with the button's release.
    if (event->reason() != QContextMenuEvent::Mouse) {
        ShowKeyboardContextMenu();
    }
}

void CKorvaneView::keyPressEvent(QKeyEvent* event) {
    // Shift+F10 is the other key for the context menu; Qt turns only the menu key into one.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        event->accept();
        ShowKeyboardContextMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CKorvaneView::ShowKeyboardContextMenu() {
    // At the pointer when it is over the view, else at the view's top-left corner. The
    // commands act on the point of the last right-button release; before the first, where the
    // keyboard is: on the selected signal (the first, when none is) at Marker 1, or at the
    // first sample shown.
    if (!m_rightReleased) {
        if (const std::optional<QPoint> at = KeyboardPoint()) {
            m_contextPoint = *at;
        }
    }
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    ShowContextMenu(mapToGlobal(rect().contains(pointer) ? pointer : QPoint(0, 0)));
}

void CKorvaneView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint p = event->position().toPoint();
    // Hit tests against the rows as they stand before this click changes any of them.
    const ViewLayout layout = Layout();
    const RowHit hit = CRowItems(layout, *m_doc, TraceMedium::Screen).HitAt(p.x(), p.y());
    CSignal* s = SignalOf(hit);
    if (s == nullptr) {
        return;
    }
    if (hit.part == RowHit::Part::Trace) {
        if (s->m_analog) {
            m_doc->Execute(DocCommands::AutoRange(*s, m_firstSample, layout.lastSample));
        } else {
            const bool expand = !s->m_expanded;
            m_doc->Execute(DocCommands::Change(expand ? "Expand" : "Collapse", *s,
                                               [expand](CSignal& c) { c.m_expanded = expand; }));
        }
    } else if (m_editor != nullptr) {
        m_doc->Execute(DocCommands::Edit(*s, *m_editor));
    }
    // At once, for the hit tests of the next event.
    repaint();
}

void CKorvaneView::wheelEvent(QWheelEvent* event) {
    const int d = event->angleDelta().y();
    // A sideways scroll (a touchpad's, a tilted wheel) is neither up nor down.
    if (d == 0) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint p = event->position().toPoint();
    const bool up = d > 0;
    if ((event->modifiers() & Qt::ControlModifier) != 0) {
        if (CSignal* s = AnalogTraceAt(p)) {
            const int32_t height = WheelGraphHeight(s->m_graphHeight, up);
            m_doc->Execute(DocCommands::Change("Graph Height", *s,
                                               [height](CSignal& c) { c.m_graphHeight = height; }));
            repaint();
            return;
        }
    }
    if ((event->modifiers() & Qt::ShiftModifier) != 0) {
        if (CSignal* s = AnalogTraceAt(p)) {
            const CRect r = TraceRect(*s);
            const ValueRange range =
                WheelValueRange({s->m_min, s->m_max}, r.top, r.bottom, p.y(), up);
            m_doc->Execute(DocCommands::Change("Value Range", *s, [range](CSignal& c) {
                c.m_min = range.min;
                c.m_max = range.max;
            }));
            repaint();
            return;
        }
    }
    ZoomAt(p, up);
}

void CKorvaneView::DocumentChanged() {
    // At once here, for the hit tests of the next event; the other views of the document when
    // they next paint.
    repaint();
    m_doc->UpdateAllViews();
}

void CKorvaneView::OnEditSignal() {
    if (m_editor == nullptr) {
        return;
    }
    const RowHit hit = HitAt(m_contextPoint);
    if (CSignal* s = hit.part == RowHit::Part::Trace ? SignalOf(hit) : nullptr) {
        m_doc->Execute(DocCommands::Edit(*s, *m_editor));
    }
}
