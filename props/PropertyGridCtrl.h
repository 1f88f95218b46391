// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A two-column property grid ("Property", "Value") on Qt's tree view, with collapsible groups,
// a description area under the list and in-place editors. Owns its entries. User-interface
// thread only.

#include <QFrame>

#include <memory>
#include <vector>

class CPropertyGridDelegate;
class CPropertyGridProperty;
class CPropertyList;
class QLabel;
class QTreeWidgetItem;

class CPropertyGridCtrl : public QFrame {
    Q_OBJECT
public:
    explicit CPropertyGridCtrl(QWidget* parent = nullptr);
    ~CPropertyGridCtrl() override;

    void EnableHeaderCtrl(bool enable, const QString& left, const QString& right);
    void EnableDescriptionArea(bool enable);
    void SetVSDotNetLook(bool set);
    void MarkModifiedProperties(bool mark);

    // Returns the entry's position among the top-level entries.
    int AddProperty(std::unique_ptr<CPropertyGridProperty> prop, bool redraw = true,
                    bool adjustLayout = true);
    int GetPropertyCount() const { return int(m_props.size()); }
    CPropertyGridProperty* GetProperty(int index) const;
    CPropertyGridProperty* GetCurSel() const;
    void SetCurSel(CPropertyGridProperty* prop, bool redraw = true);
    // The entry whose in-place editor is open, if any.
    CPropertyGridProperty* EditingProperty() const;
    // Where an entry's value cell lies, in the grid's own coordinates; empty when hidden.
    QRect GetValueRect(const CPropertyGridProperty* prop) const;

    // The grid's own use of a Tab: it opens the editor of the selected entry, and an entry
    // that allows no typing keeps the Tab while it is edited. False when the Tab is not taken.
    bool TakeTab();
    // Opens the in-place editor of an entry, with its drop-down list shown when asked.
    void EditItem(CPropertyGridProperty* prop, bool dropDown = false);

    // Called when the user has committed a new value for prop. Marks it and notifies the owner.
    virtual void OnPropertyChanged(CPropertyGridProperty* prop);

signals:
    void propertyChanged(CPropertyGridProperty* prop);

private:
    void ShowDescription();

    // Members go before the base class deletes the list with its rows, so no entry outlives
    // the row it points to.
    std::vector<std::unique_ptr<CPropertyGridProperty>> m_props;
    CPropertyList* m_list;
    CPropertyGridDelegate* m_delegate;
    QFrame* m_descriptionArea;
    QLabel* m_descriptionName;
    QLabel* m_descriptionText;
    bool m_markModified = false;
    bool m_dotNetLook = false;
};
