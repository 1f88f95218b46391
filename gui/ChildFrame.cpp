// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/ChildFrame.h"

#include "gui/ViewScroller.h"
#include "model/KorvaneDoc.h"
#include "props/SignalPropertiesEditor.h"
#include "view/KorvaneView.h"

#include <QCloseEvent>

namespace {

// The Signal Properties dialog of the view's commands, parented to the frame.
class CFrameSignalEditor : public ISignalEditor {
public:
    explicit CFrameSignalEditor(QWidget* parent) : m_dialog(parent) {}
    bool Edit(CSignal& signal) override { return m_dialog.Edit(signal); }

private:
    CSignalPropertiesEditor m_dialog;
};

} // namespace

// The view takes its own share of doc, so the pointer is copied into m_doc and not moved: m_view
// is built from the same argument right after.
CChildFrame::CChildFrame(std::shared_ptr<CKorvaneDoc> doc, const ICaptureSource* source,
                         CloseQuery canClose, QWidget* parent)
    : QMdiSubWindow(parent), m_canClose(std::move(canClose)), m_doc(doc),
      m_view(std::make_unique<CKorvaneView>(doc, source)) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The scroller gets only a reference; the view stays owned by m_view.
    setWidget(new CViewScroller(*m_view, this));
    m_view->SetSignalEditor(std::make_unique<CFrameSignalEditor>(this));
}

CChildFrame::~CChildFrame() = default;

CKorvaneDoc& CChildFrame::GetDocument() const {
    return *m_doc;
}

const std::shared_ptr<CKorvaneDoc>& CChildFrame::Document() const {
    return m_doc;
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // Without a query the frame just closes. A refused close must be ignored and must not reach
    // the base class: with WA_DeleteOnClose set, an accepted close deletes the frame and its view.
    if (m_canClose && !m_canClose(*this)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}
