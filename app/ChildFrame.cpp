#include "app/ChildFrame.h"

#include "view/KorvaneView.h"

#include <QCloseEvent>

CChildFrame::CChildFrame(std::shared_ptr<CKorvaneDoc> doc, const ICaptureSource* source,
                         CloseQuery canClose, QWidget* parent)
    : QMdiSubWindow(parent), m_doc(std::move(doc)), m_view(new CKorvaneView(*m_doc, source)),
      m_canClose(std::move(canClose)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(m_view);
}

CChildFrame::~CChildFrame() {
    // The view reads the document: it goes first, then this frame's share of the document.
    delete m_view;
}

// An empty query closes without asking. A refusal must ignore the event and return before the base
// class sees it, because an accepted close also deletes the frame.
void CChildFrame::closeEvent(QCloseEvent* event) {
    if (m_canClose && !m_canClose(*this)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}
