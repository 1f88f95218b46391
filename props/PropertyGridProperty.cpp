// SPDX-License-Identifier: GPL-3.0-or-later
#include "props/PropertyGridProperty.h"

#include "props/DecimalText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QTreeWidgetItem>

namespace {

// Keeps the value behind a grid row and the text shown in that row in step. The constructor fixes
// the kind of a value entry as int, bool or text; later writes convert to that kind and then
// refresh the row through Redraw. Choices from a list and double-clicks end in SetValueFromText,
// so they share its conversion and its answer on whether anything changed. Entries own their
// sub-entries, while the rows form a parallel tree owned by Qt, which makes the order of
// destruction matter.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

} // namespace

CPropertyGridProperty::CPropertyGridProperty(const QString& name, const QVariant& value,
                                             const QString& description, quintptr data)
    : m_name(name), m_description(description), m_value(value), m_data(data),
      m_item(new QTreeWidgetItem) {
    // Any other type becomes text here, so a double of 2.5 is held as "2.5" and stays text from
    // then on.
    if (m_value.typeId() != QMetaType::Int && m_value.typeId() != QMetaType::Bool) {
        m_value = m_value.toString();
    }
    // The two options give a bool a pick list instead of a text field, and barring typing limits
    // it to those words.
    if (m_value.typeId() == QMetaType::Bool) {
        AddOption(kTrue);
        AddOption(kFalse);
        m_allowEdit = false;
    }
    m_item->setText(0, m_name);
    m_item->setData(0, kPropertyRole, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    m_item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    m_item->setToolTip(0, m_description);
    Redraw();
}

CPropertyGridProperty::CPropertyGridProperty(const QString& groupName)
    : m_name(groupName), m_isGroup(true), m_item(new QTreeWidgetItem) {
    m_item->setText(0, m_name);
    m_item->setData(0, kPropertyRole, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    m_item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    QFont bold = m_item->font(0);
    bold.setBold(true);
    m_item->setFont(0, bold);
}

CPropertyGridProperty::~CPropertyGridProperty() {
    // Sub-entries go first, while their rows still hang under this one and are therefore left
    // alone by their destructors. Deleting m_item first would free those rows, and each sub-entry
    // would then read a dead pointer.
    m_subItems.clear();
    // A row placed in a list or under a group row is deleted with it; only a loose one is ours.
    if (m_item->treeWidget() == nullptr && m_item->parent() == nullptr) {
        delete m_item;
    }
}

CPropertyGridProperty* PropertyOfRow(const QTreeWidgetItem* item) {
    if (item == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<CPropertyGridProperty*>(item->data(0, kPropertyRole).value<quintptr>());
}

void CPropertyGridProperty::SetValue(const QVariant& value) {
    // The stored kind decides, not the incoming one: an int entry given the text "12" holds the
    // number 12.
    switch (m_value.typeId()) {
    case QMetaType::Int:
        m_value = value.toInt();
        break;
    case QMetaType::Bool:
        m_value = value.toBool();
        break;
    default:
        m_value = value.toString();
        break;
    }
    Redraw();
}

bool CPropertyGridProperty::SetValueFromText(const QString& text) {
    QVariant next;
    switch (m_value.typeId()) {
    case QMetaType::Int:
        next = ReadDecimalInt(text);
        break;
    case QMetaType::Bool:
        // The comparison is exact, so any text but "True", including "true", reads as false.
        next = text == kTrue;
        break;
    default:
        next = text;
        break;
    }
    if (next == m_value) {
        return false;
    }
    m_value = next;
    Redraw();
    return true;
}

QString CPropertyGridProperty::FormatProperty() const {
    switch (m_value.typeId()) {
    case QMetaType::Int:
        return QString::number(m_value.toInt());
    case QMetaType::Bool:
        return m_value.toBool() ? kTrue : kFalse;
    default:
        return m_value.toString();
    }
}

bool CPropertyGridProperty::AddOption(const QString& option) {
    // OnDblClk relies on uniqueness: with options A, A, B it would step from A to the second A,
    // see no change and never reach B.
    if (m_options.contains(option)) {
        return false;
    }
    m_options.append(option);
    return true;
}

QString CPropertyGridProperty::GetOption(int index) const {
    return index >= 0 && index < m_options.size() ? m_options[index] : QString();
}

void CPropertyGridProperty::AddSubItem(std::unique_ptr<CPropertyGridProperty> sub) {
    sub->m_parent = this;
    CPropertyGridProperty& entry = *m_subItems.emplace_back(std::move(sub));
    m_item->addChild(entry.m_item);
    entry.ShowGroups();
}

void CPropertyGridProperty::ShowGroups() {
    // Spanning and expanding are properties of the view, so they need a row already in a tree. A
    // group filled beforehand needs this call again once placed.
    if (m_isGroup && m_item->treeWidget() != nullptr) {
        m_item->setFirstColumnSpanned(true);
        m_item->setExpanded(true);
    }
    for (const auto& sub : m_subItems) {
        sub->ShowGroups();
    }
}

CPropertyGridProperty* CPropertyGridProperty::GetSubItem(int index) const {
    return index >= 0 && index < GetSubItemsCount() ? m_subItems[size_t(index)].get() : nullptr;
}

void CPropertyGridProperty::Redraw() {
    if (!m_isGroup) {
        // The text stays in the row for screen readers even where the cell draws something else.
        m_item->setText(1, FormatProperty());
    }
}

void CPropertyGridProperty::OnDrawValue(QPainter& dc, const QRect& rect) const {
    // The 6 pixels taken off for shortening are the left margin of 4 plus the right margin of 2;
    // change them together.
    dc.drawText(rect.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                dc.fontMetrics().elidedText(FormatProperty(), Qt::ElideRight, rect.width() - 6));
}

QWidget* CPropertyGridProperty::CreateInPlaceEdit(QWidget* parent) {
    if (!m_options.isEmpty()) {
        QComboBox* combo = CreateCombo(parent);
        combo->setEditable(m_allowEdit);
        return combo;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    return edit;
}

QComboBox* CPropertyGridProperty::CreateCombo(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    // The items must keep the order of m_options, because OnSelectCombo uses the combo's index to
    // look up the option.
    combo->addItems(m_options);
    return combo;
}

bool CPropertyGridProperty::OnDblClk() {
    if (m_options.isEmpty()) {
        return false;
    }
    // A value that is none of the options moves to the first one.
    const qsizetype at = m_options.indexOf(FormatProperty());
    // With "True" and "False", index 1 gives (1 + 1) % 2 = 0 and wraps to "True"; a missing value
    // has index -1 and gives 0. The early return for no options also prevents a division by zero.
    return SetValueFromText(m_options[(at + 1) % m_options.size()]);
}

bool CPropertyGridProperty::OnSelectCombo(const QComboBox& combo) {
    const int index = combo.currentIndex();
    if (index < 0) {
        return false;
    }
    // The option list decides the text, whatever the list shows for the item.
    return SetValueFromText(GetOption(index));
}
