// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One entry of the property grid: a value entry (name, value, description, caller's id, options)
// or a group of sub-entries. Owned by its grid or its group; user-interface thread only.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class QComboBox;
class QPainter;
class QRect;
class QTreeWidgetItem;
class QWidget;

class CPropertyGridProperty {
public:
    // A value entry holding an int, a bool or a text; data is the caller's id for it.
    CPropertyGridProperty(const QString& name, const QVariant& value, const QString& description,
                          quintptr data = 0);
    // A group: a name and sub-entries, no value.
    explicit CPropertyGridProperty(const QString& groupName);
    virtual ~CPropertyGridProperty();
    CPropertyGridProperty(const CPropertyGridProperty&) = delete;
    CPropertyGridProperty& operator=(const CPropertyGridProperty&) = delete;

    bool IsGroup() const { return m_isGroup; }
    const QString& GetName() const { return m_name; }
    const QString& GetDescription() const { return m_description; }
    quintptr GetData() const { return m_data; }
    const QVariant& GetValue() const { return m_value; }
    // Keeps the entry's kind: the value is converted to an int, a bool or a text as it began.
    void SetValue(const QVariant& value);
    // Takes text the way an edit of this entry would; true when the value changed.
    bool SetValueFromText(const QString& text);
    // The value as the grid shows it: decimal integers, "True"/"False", or the text itself.
    QString FormatProperty() const;

    // Options are unique: adding a text that is already there adds nothing and returns false.
    bool AddOption(const QString& option);
    int GetOptionCount() const { return int(m_options.size()); }
    QString GetOption(int index) const;
    void AllowEdit(bool allow = true) { m_allowEdit = allow; }
    bool IsAllowEdit() const { return m_allowEdit; }

    void AddSubItem(std::unique_ptr<CPropertyGridProperty> sub);
    int GetSubItemsCount() const { return int(m_subItems.size()); }
    CPropertyGridProperty* GetSubItem(int index) const;
    CPropertyGridProperty* GetParent() const { return m_parent; }

    // Lays out this entry's groups, and those below it, as open rows spanning both columns;
    // effective once the entry is in a grid.
    void ShowGroups();
    // Shows the current value again, so a drawn value follows a change at once.
    void Redraw();
    // The row that shows this entry in the grid's list.
    QTreeWidgetItem* Item() const { return m_item; }

    // What entries may replace: the drawing of the value cell, the in-place editor and its
    // drop-down list, a double-click on the value and a choice in the list.
    virtual void OnDrawValue(QPainter& dc, const QRect& rect) const;
    virtual QWidget* CreateInPlaceEdit(QWidget* parent);
    virtual QComboBox* CreateCombo(QWidget* parent);
    // Moves to the next option, wrapping; true when the value changed.
    virtual bool OnDblClk();
    // Takes the option at the list's current index; none chosen keeps the value.
    virtual bool OnSelectCombo(const QComboBox& combo);

private:
    QString m_name;
    QString m_description;
    QVariant m_value;
    quintptr m_data = 0;
    bool m_isGroup = false;
    bool m_allowEdit = true;
    QStringList m_options;
    std::vector<std::unique_ptr<CPropertyGridProperty>> m_subItems;
    CPropertyGridProperty* m_parent = nullptr;
    QTreeWidgetItem* m_item;
};

// The item data role under which a row keeps its entry.
inline constexpr int kPropertyRole = Qt::UserRole + 1;
CPropertyGridProperty* PropertyOfRow(const QTreeWidgetItem* item);
