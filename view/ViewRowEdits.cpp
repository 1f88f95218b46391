// SPDX-License-Identifier: GPL-3.0-or-later
// Edits of the signal list made where the rows are: a Shift-drag on a name moves that signal,
// with a line where it will go; F2's rename edits a name in the name column. Each is one
// command of the document.

#include "view/KorvaneView.h"

#include "model/DocCommands.h"
#include "model/KorvaneDoc.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace {

// The name editor: Enter applies, Escape and leaving it cancel.
class CNameEdit : public QLineEdit {
public:
    CNameEdit(QWidget* parent, std::function<void(bool apply)> done)
        : QLineEdit(parent), m_done(std::move(done)) {
        setAccessibleName(QStringLiteral("Signal name"));
    }
    void Finish(bool apply) {
        if (m_done) {
            auto done = std::move(m_done);
            m_done = nullptr;
            done(apply);
        }
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            Finish(true);
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            Finish(false);
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        Finish(false);
    }

private:
    std::function<void(bool)> m_done;
};

} // namespace

bool CKorvaneView::BeginMove(QPoint p) {
    const RowHit hit = HitAt(p);
    if (hit.part != RowHit::Part::Name || hit.signal == nullptr) {
        return false;
    }
    m_moving = hit.signal;
    m_dropRow = -1;
    return true;
}

int32_t CKorvaneView::DropRowAt(int32_t y) const {
    const ViewLayout layout = Layout();
    int32_t row = 0;
    for (const RowLayout& r : layout.rows) {
        if (y < (r.nameRect.top + r.nameRect.bottom) / 2) {
            return row;
        }
        ++row;
    }
    return row;
}

int32_t CKorvaneView::DropLineY() const {
    const ViewLayout layout = Layout();
    if (m_dropRow < 0 || layout.rows.empty()) {
        return -1;
    }
    if (size_t(m_dropRow) < layout.rows.size()) {
        return layout.rows[size_t(m_dropRow)].nameRect.top - 1;
    }
    return layout.rows.back().nameRect.bottom;
}

void CKorvaneView::DragMove(QPoint p) {
    const int32_t row = DropRowAt(p.y());
    if (row != m_dropRow) {
        m_dropRow = row;
        update();
    }
}

void CKorvaneView::EndMove() {
    const CSignal* moving = m_moving;
    const int32_t drop = m_dropRow;
    m_moving = nullptr;
    m_dropRow = -1;
    update();
    size_t from = 0;
    bool found = false;
    for (const auto& s : m_doc->Signals()) {
        if (s.get() == moving) {
            found = true;
            break;
        }
        ++from;
    }
    if (!found || drop < 0) {
        return;
    }
    // Dropped below itself, it lands one row higher than the line: it left its own row.
    const size_t to = size_t(drop) > from ? size_t(drop) - 1 : size_t(drop);
    if (to != from) {
        m_doc->Execute(DocCommands::Move(from, to));
    }
}

void CKorvaneView::DrawDropLine(QPainter& painter) {
    const int32_t y = DropLineY();
    if (m_moving == nullptr || y < 0) {
        return;
    }
    painter.setPen(QPen(QColor(255, 255, 255), 2));
    painter.drawLine(0, y, width(), y);
}

void CKorvaneView::BeginRename(const CSignal& signal) {
    const CRect rect = NameRect(signal);
    if (rect.Width() <= 0 || rect.Height() <= 0) {
        return;
    }
    delete m_nameEdit;
    const CSignal* renaming = &signal;
    auto* edit = new CNameEdit(this, [this, renaming](bool apply) {
        QLineEdit* editor = m_nameEdit;
        m_nameEdit = nullptr;
        if (editor != nullptr) {
            editor->hide();
            editor->deleteLater();
        }
        setFocus(Qt::OtherFocusReason);
        if (!apply || editor == nullptr) {
            return;
        }
        // The signal may have left the list while its name was edited.
        for (const auto& s : m_doc->Signals()) {
            if (s.get() == renaming) {
                m_doc->Execute(DocCommands::Rename(*s, editor->text().toStdU16String()));
                return;
            }
        }
    });
    m_nameEdit = edit;
    edit->setText(QString::fromStdU16String(signal.m_name));
    edit->selectAll();
    edit->setGeometry(rect.left, rect.top, rect.Width(), std::max(rect.Height(), 20));
    edit->show();
    edit->setFocus(Qt::OtherFocusReason);
}
