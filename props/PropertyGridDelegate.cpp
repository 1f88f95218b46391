// SPDX-License-Identifier: GPL-3.0-or-later
#include "props/PropertyGridDelegate.h"

#include "props/PropertyGridCtrl.h"
#include "props/PropertyGridProperty.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QTreeWidgetItem>

// Paints the rows of the property grid and carries an edit from opening to commit. The view passes
// a model index, from which the row's entry is recovered; the entry then supplies the value
// drawing, the editor widget and the conversion of what was entered. An edit runs through
// createEditor, setEditorData, setModelData and destroyEditor, and the open editor is remembered
// with its entry in between. The grid hears of a commit only when the entry reports a changed
// value.
CPropertyGridDelegate::CPropertyGridDelegate(CPropertyGridCtrl* grid)
    : QStyledItemDelegate(grid), m_grid(grid) {}

// The pointer is kept in column 0 alone, so an index in either column is first moved there. An
// invalid index or a row without the pointer gives null.
CPropertyGridProperty* CPropertyGridDelegate::PropertyAt(const QModelIndex& index) {
    const QVariant v = index.siblingAtColumn(0).data(kPropertyRole);
    return v.isValid() ? reinterpret_cast<CPropertyGridProperty*>(v.value<quintptr>()) : nullptr;
}

bool CPropertyGridDelegate::HasDropButton(const CPropertyGridProperty* prop) {
    return prop != nullptr && !prop->IsGroup() && prop->GetOptionCount() > 0;
}

QRect CPropertyGridDelegate::DropButtonRect(const QRect& cell) {
    const int w = std::min(cell.height(), 17);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. A cell with left 100,
    // width 80 and height 20 has right 179 and gets a button 17 wide, from 163 to 179.
    return {cell.right() + 1 - w, cell.top(), w, cell.height()};
}

void CPropertyGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const CPropertyGridProperty* prop = PropertyAt(index);
    const QColor gridLine = option.palette.color(QPalette::Midlight);
    if (prop == nullptr || index.column() == 0 || prop->IsGroup()) {
        QStyleOptionViewItem opt = option;
        if (!(opt.state & QStyle::State_Selected)) {
            // The row the list made current on gaining the focus is not a selection.
            opt.state &= ~QStyle::State_HasFocus;
            if (prop != nullptr && prop->IsGroup()) {
                painter->fillRect(opt.rect, option.palette.button());
            }
        }
        QStyledItemDelegate::paint(painter, opt, index);
    } else {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const bool selected = opt.state & QStyle::State_Selected;
        // The value cell keeps the window colour; selection shows on the name.
        painter->fillRect(opt.rect, option.palette.base());
        QRect cell = opt.rect;
        if (selected && HasDropButton(prop)) {
            const QRect button = DropButtonRect(cell);
            // Narrows the area handed to OnDrawValue, so the value is shortened and clipped before
            // the button instead of running under it.
            cell.setRight(button.left() - 1);
            QStyleOptionButton b;
            b.rect = button;
            b.palette = option.palette;
            b.state = QStyle::State_Enabled | QStyle::State_Raised;
            QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &b, painter);
            QStyleOption arrow;
            arrow.rect = button.adjusted(3, 3, -3, -3);
            arrow.palette = option.palette;
            arrow.state = QStyle::State_Enabled;
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter);
        }
        // Entries may replace OnDrawValue, so the painter's state is saved around the call and the
        // clip holds their drawing inside the cell.
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setClipRect(cell);
        prop->OnDrawValue(*painter, cell);
        painter->restore();
    }
    painter->save();
    painter->setPen(gridLine);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    if (index.column() == 0 && prop != nullptr && !prop->IsGroup()) {
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    }
    painter->restore();
}

QSize CPropertyGridDelegate::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + 6));
    return size;
}

QWidget* CPropertyGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex& index) const {
    CPropertyGridProperty* prop = PropertyAt(index);
    if (prop == nullptr || prop->IsGroup() || index.column() != 1) {
        return nullptr;
    }
    QWidget* editor = prop->CreateInPlaceEdit(parent);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A choice from the list is a committed value at once.
        auto* self = const_cast<CPropertyGridDelegate*>(this);
        // Qt emits activated for a user's choice and not for setCurrentIndex, so filling the combo
        // in setEditorData commits nothing.
        connect(combo, &QComboBox::activated, self, [self, combo] {
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
    }
    m_editor = editor;
    m_editing = prop;
    return editor;
}

void CPropertyGridDelegate::CommitAndClose() {
    // Works on a copy of the pointer, because closing the editor leads to destroyEditor, which
    // clears m_editor.
    if (QWidget* editor = m_editor) {
        emit commitData(editor);
        emit closeEditor(editor);
    }
}

void CPropertyGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // An editor that is no longer the tracked one must not wipe the record of its successor.
    if (editor == m_editor) {
        m_editor.clear();
        m_editing = nullptr;
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void CPropertyGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const CPropertyGridProperty* prop = PropertyAt(index);
    if (prop == nullptr) {
        return;
    }
    const QString text = prop->FormatProperty();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->isEditable()) {
            combo->setEditText(text);
        } else {
            // A value that is none of the options shows no choice, and stays unless one is made.
            int at = -1;
            for (int i = 0; i < prop->GetOptionCount(); ++i) {
                if (prop->GetOption(i) == text) {
                    at = i;
                    break;
                }
            }
            // Index -1 is what OnSelectCombo later reads as "no choice", so closing the editor
            // untouched leaves such a value alone.
            combo->setCurrentIndex(at);
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
        edit->selectAll();
    }
}

void CPropertyGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                         const QModelIndex& index) const {
    CPropertyGridProperty* prop = PropertyAt(index);
    if (prop == nullptr) {
        return;
    }
    bool changed = false;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // With an editable combo the typed text counts, even if it is none of the options.
        // Otherwise the entry decides from the chosen index, which a derived entry may interpret
        // its own way.
        changed = combo->isEditable() ? prop->SetValueFromText(combo->currentText())
                                      : prop->OnSelectCombo(*combo);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        changed = prop->SetValueFromText(edit->text());
    }
    // Committing the value already held neither marks the entry as modified nor notifies the
    // owner.
    if (changed) {
        m_grid->OnPropertyChanged(prop);
    }
}

void CPropertyGridDelegate::updateEditorGeometry(QWidget* editor,
                                                 const QStyleOptionViewItem& option,
                                                 const QModelIndex&) const {
    // One pixel is left free at the bottom for the grid line that paint draws there.
    editor->setGeometry(option.rect.adjusted(0, 0, 0, -1));
}
