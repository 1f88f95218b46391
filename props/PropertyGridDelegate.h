// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws the rows of the property grid and runs its in-place editors, which the entries create.
// User-interface thread only.

#include <QPointer>
#include <QStyledItemDelegate>

class CPropertyGridCtrl;
class CPropertyGridProperty;

class CPropertyGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CPropertyGridDelegate(CPropertyGridCtrl* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    QWidget* Editor() const { return m_editor; }
    // Ends the edit in progress, keeping what was entered.
    void CommitAndClose();
    CPropertyGridProperty* EditingProperty() const { return m_editor ? m_editing : nullptr; }

    static CPropertyGridProperty* PropertyAt(const QModelIndex& index);
    // An entry chosen from a list only shows a drop-down button at the right of its cell
    // while it is selected.
    static bool HasDropButton(const CPropertyGridProperty* prop);
    static QRect DropButtonRect(const QRect& cell);

private:
    CPropertyGridCtrl* m_grid;
    mutable QPointer<QWidget> m_editor;
    mutable CPropertyGridProperty* m_editing = nullptr;
};
