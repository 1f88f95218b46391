// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A modal dialog built at run time around a property grid with OK and Cancel. Callers bind
// each entry to one of their own variables, run DoModal, and read the values back into the
// same variables. User-interface thread only.

#include "props/FEPropertyGridCtrl.h"

#include <QDialog>
#include <QFont>
#include <QPushButton>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CPropertyGridProperty;

class CPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // width and height in dialog units; with no parent the active window is the parent.
    CPropertiesDialog(uint16_t width, uint16_t height, const QString& caption,
                      QWidget* parent = nullptr);
    ~CPropertiesDialog() override;

    // 1 when accepted, 2 when cancelled (Cancel, Escape, close box), -1 when it cannot run.
    // The values are collected whatever closed it.
    int DoModal();

    // Each entry is identified by the variable it is bound to and starts with its value.
    void AddText(std::u16string& variable, const QString& name, const QString& description);
    void AddNumber(int32_t& variable, const QString& name, const QString& description);
    void AddBool(bool& variable, const QString& name, const QString& description);
    void AddList(std::u16string& variable, const QString& name, const QString& description,
                 const QStringList& options);
    void AddColorTheme(std::u16string& variable, const QString& name, const QString& description,
                       const QStringList& options);
    // Every entry declared after a group, further groups included, goes into it.
    void AddGroup(const QString& name);

    // True when a value was collected for the variable, which then receives it; otherwise
    // the variable is left as it is.
    bool ReadNumber(int32_t& variable) const;
    bool ReadBool(bool& variable) const;
    bool ReadText(std::u16string& variable) const;

    CFEPropertyGridCtrl& Grid() { return m_grid; }

    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static quintptr IdOf(const void* variable) { return reinterpret_cast<quintptr>(variable); }
    // Puts prop into the current group, or at the top level; returns where it now lives.
    CPropertyGridProperty* Place(std::unique_ptr<CPropertyGridProperty> prop);
    void InitDialog();
    void MoveSelectionOnTab();
    void CollectValues(const CPropertyGridProperty* prop);
    const QVariant* Find(const void* variable) const;

    const QString m_templateTitle = QStringLiteral("Hello");
    QFont m_font;
    CFEPropertyGridCtrl m_grid;
    QPushButton m_okButton;
    QPushButton m_cancelButton;
    uint16_t m_width;
    uint16_t m_height;
    QString m_caption;
    std::map<quintptr, QVariant> m_valueMap;
    CPropertyGridProperty* m_currentGroup = nullptr;
};
