// SPDX-License-Identifier: GPL-3.0-or-later
#include "props/PropertyGridCtrl.h"

#include "props/PropertyGridDelegate.h"
#include "props/PropertyGridProperty.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

// The list part of the grid: a click on a value that can be typed opens its editor, a click on
// the drop-down button opens the list, and a double-click on a value with options moves on.
class CPropertyList : public QTreeWidget {
public:
    CPropertyList(CPropertyGridCtrl* grid, QWidget* parent) : QTreeWidget(parent), m_grid(grid) {}

    QModelIndex IndexOf(const CPropertyGridProperty* prop, int column) const {
        return indexFromItem(prop->Item(), column);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The base class goes first so that the pressed row is already selected when an editor is
        // opened below.
        QTreeWidget::mousePressEvent(event);
        const QModelIndex index = indexAt(event->position().toPoint());
        CPropertyGridProperty* prop = CPropertyGridDelegate::PropertyAt(index);
        // Column 1 holds the values. A press on the name, on a group or on empty space does no
        // more than the tree's own handling.
        if (event->button() != Qt::LeftButton || index.column() != 1 || prop == nullptr ||
            prop->IsGroup()) {
            return;
        }
        const QRect button = CPropertyGridDelegate::DropButtonRect(visualRect(index));
        // The button is tested before IsAllowEdit, so an entry that cannot be typed into still
        // opens its list from there. A press elsewhere in such a cell opens nothing.
        if (CPropertyGridDelegate::HasDropButton(prop) &&
            button.contains(event->position().toPoint())) {
            m_grid->EditItem(prop, true);
        } else if (prop->IsAllowEdit()) {
            m_grid->EditItem(prop);
        }
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        CPropertyGridProperty* prop = CPropertyGridDelegate::PropertyAt(index);
        if (event->button() == Qt::LeftButton && index.column() == 1 && prop != nullptr &&
            !prop->IsGroup() && prop->GetOptionCount() > 0) {
            // The entry's answer decides whether the change is announced. The base class is
            // skipped in either case, so its own double-click handling does not run on a value
            // with options.
            if (prop->OnDblClk()) {
                m_grid->OnPropertyChanged(prop);
            }
            return;
        }
        QTreeWidget::mouseDoubleClickEvent(event);
    }

    // F4 and Alt+Down open the editor with its list dropped; F2, Return and Enter open it closed.
    // With a group or nothing selected the key goes to the tree.
    void keyPressEvent(QKeyEvent* event) override {
        CPropertyGridProperty* prop = m_grid->GetCurSel();
        if (prop != nullptr && !prop->IsGroup()) {
            const bool drop = event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down &&
                                                             event->modifiers() & Qt::AltModifier);
            if (drop || event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return ||
                event->key() == Qt::Key_Enter) {
                m_grid->EditItem(prop, drop);
                return;
            }
        }
        QTreeWidget::keyPressEvent(event);
    }

    void resizeEvent(QResizeEvent* event) override {
        QTreeWidget::resizeEvent(event);
        // Halves the width again on each resize, so a width dragged by the user lasts until the
        // next one. The last column stretches over the rest: 301 pixels give 150 and 151.
        setColumnWidth(0, viewport()->width() / 2);
    }

private:
    CPropertyGridCtrl* m_grid;
};

// The two labels take m_descriptionArea as their parent, so that member has to be declared before
// them in the class. The child widgets are owned by their Qt parents, which is why nothing here
// deletes them.
CPropertyGridCtrl::CPropertyGridCtrl(QWidget* parent)
    : QFrame(parent), m_list(new CPropertyList(this, this)),
      m_delegate(new CPropertyGridDelegate(this)), m_descriptionArea(new QFrame(this)),
      m_descriptionName(new QLabel(m_descriptionArea)),
      m_descriptionText(new QLabel(m_descriptionArea)) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setItemDelegate(m_delegate);
    // The view itself starts an edit only when the user types on a row. Clicks and the editing
    // keys are handled in CPropertyList, which decides by entry and position.
    m_list->setEditTriggers(QAbstractItemView::AnyKeyPressed);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setUniformRowHeights(true);
    m_list->setFrameStyle(QFrame::NoFrame);
    m_list->setIndentation(14);
    m_list->header()->setStretchLastSection(true);
    m_list->header()->setSectionsMovable(false);
    m_list->setAccessibleName(tr("Properties"));
    // Focus given to the grid goes to the list, so callers can use setFocus on the grid itself.
    setFocusProxy(m_list);

    QFont bold = m_descriptionName->font();
    bold.setBold(true);
    m_descriptionName->setFont(bold);
    m_descriptionText->setWordWrap(true);
    m_descriptionText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* descriptionLayout = new QVBoxLayout(m_descriptionArea);
    descriptionLayout->setContentsMargins(4, 3, 4, 3);
    descriptionLayout->setSpacing(2);
    descriptionLayout->addWidget(m_descriptionName);
    descriptionLayout->addWidget(m_descriptionText, 1);
    m_descriptionArea->setFrameStyle(QFrame::NoFrame);
    m_descriptionArea->setAutoFillBackground(true);
    m_descriptionArea->setBackgroundRole(QPalette::Button);
    // A fixed height keeps the list from changing size as descriptions of different lengths are
    // shown; a font height of 16 gives 60 pixels.
    m_descriptionArea->setFixedHeight(fontMetrics().height() * 3 + 12);
    m_descriptionArea->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_descriptionArea);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { ShowDescription(); });
}

CPropertyGridCtrl::~CPropertyGridCtrl() = default;

void CPropertyGridCtrl::EnableHeaderCtrl(bool enable, const QString& left, const QString& right) {
    m_list->setHeaderLabels({left, right});
    m_list->setHeaderHidden(!enable);
}

void CPropertyGridCtrl::EnableDescriptionArea(bool enable) {
    m_descriptionArea->setVisible(enable);
}

void CPropertyGridCtrl::SetVSDotNetLook(bool set) {
    m_dotNetLook = set;
    m_list->setRootIsDecorated(true);
}

void CPropertyGridCtrl::MarkModifiedProperties(bool mark) {
    // Read when a value changes, so switching it leaves rows that are already bold as they are.
    m_markModified = mark;
}

int CPropertyGridCtrl::AddProperty(std::unique_ptr<CPropertyGridProperty> prop, bool redraw,
                                   bool adjustLayout) {
    // Refers to the property, not to its slot in m_props, so it stays valid when the container
    // grows.
    CPropertyGridProperty& entry = *m_props.emplace_back(std::move(prop));
    m_list->addTopLevelItem(entry.Item());
    entry.ShowGroups();
    if (adjustLayout) {
        m_list->doItemsLayout();
    }
    if (redraw) {
        m_list->viewport()->update();
    }
    return GetPropertyCount() - 1;
}

// Gives null for an index out of range, including any index into an empty grid.
CPropertyGridProperty* CPropertyGridCtrl::GetProperty(int index) const {
    return index >= 0 && index < GetPropertyCount() ? m_props[size_t(index)].get() : nullptr;
}

CPropertyGridProperty* CPropertyGridCtrl::GetCurSel() const {
    // The selection, not the view's current row: a list that gains the focus makes its first
    // row current without anything being selected.
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? nullptr : PropertyOfRow(selected.first());
}

void CPropertyGridCtrl::SetCurSel(CPropertyGridProperty* prop, bool redraw) {
    // Moving away from an entry being edited commits its value, as leaving it by mouse does.
    if (EditingProperty() != nullptr && EditingProperty() != prop) {
        // An edit of prop itself is not committed here, because EditItem also calls this for the
        // entry that is already being edited.
        m_delegate->CommitAndClose();
    }
    m_list->setCurrentItem(prop != nullptr ? prop->Item() : nullptr);
    if (redraw) {
        m_list->viewport()->update();
    }
}

CPropertyGridProperty* CPropertyGridCtrl::EditingProperty() const {
    return m_delegate->EditingProperty();
}

QRect CPropertyGridCtrl::GetValueRect(const CPropertyGridProperty* prop) const {
    const QRect cell = m_list->visualRect(m_list->IndexOf(prop, 1));
    // A row that is not shown, such as one in a collapsed group, has an empty rectangle; it is
    // returned as empty and not shifted to a place that looks real.
    if (cell.isEmpty()) {
        return {};
    }
    // visualRect counts from the viewport, callers from the grid. With the viewport at (1, 25) in
    // the grid, a cell at (100, 40) becomes (101, 65).
    return cell.translated(m_list->viewport()->mapTo(this, QPoint(0, 0)));
}

void CPropertyGridCtrl::EditItem(CPropertyGridProperty* prop, bool dropDown) {
    if (prop == nullptr || prop->IsGroup()) {
        return;
    }
    // Comes before the new edit, so that the value of another entry still being edited is
    // committed first. It also makes prop the selected entry, which TakeTab relies on.
    SetCurSel(prop);
    const QModelIndex index = m_list->IndexOf(prop, 1);
    if (EditingProperty() != prop) {
        // The edited cell becomes current, so that moving the current row ends the edit.
        m_list->setCurrentIndex(index);
        m_list->edit(index);
    }
    // Reached for an entry already in edit too, so a second call can still drop the list. Without
    // an editor nothing more happens, and dropDown has no effect on an editor that is not a combo
    // box.
    if (QWidget* editor = m_delegate->Editor()) {
        editor->setFocus();
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo != nullptr && dropDown) {
            combo->showPopup();
        }
    }
}

// True means that the Tab is used up here. The first Tab on a selected entry opens its editor.
// With the editor open, an entry that can be typed into returns false, so the dialog moves the
// selection on; one that cannot returns true, and the selection stays. A group or an empty
// selection returns false at once.
bool CPropertyGridCtrl::TakeTab() {
    CPropertyGridProperty* sel = GetCurSel();
    if (sel == nullptr || sel->IsGroup()) {
        return false;
    }
    if (EditingProperty() != sel) {
        EditItem(sel);
        return true;
    }
    return !sel->IsAllowEdit();
}

void CPropertyGridCtrl::OnPropertyChanged(CPropertyGridProperty* prop) {
    if (m_markModified) {
        // Starts from the row's present font so that its other attributes survive. Only the name
        // in column 0 turns bold; the value keeps its look.
        QFont font = prop->Item()->font(0);
        font.setBold(true);
        prop->Item()->setFont(0, font);
    }
    emit propertyChanged(prop);
}

// Runs on each change of the selection. An empty selection clears both labels, so they do not go
// on describing an entry that is no longer selected.
void CPropertyGridCtrl::ShowDescription() {
    const CPropertyGridProperty* prop = GetCurSel();
    m_descriptionName->setText(prop != nullptr ? prop->GetName() : QString());
    m_descriptionText->setText(prop != nullptr ? prop->GetDescription() : QString());
}
