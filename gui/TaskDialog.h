// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analyzer chooser of the windowed application: a modal dialog with a main instruction,
// one command-link button per analyzer in the order they were added, and Cancel. The first
// button has the focus, so Return takes the first analyzer. User-interface thread only.

#include "app/AnalyzerChooser.h"

#include <QDialog>

#include <map>

class QCommandLinkButton;
class QLabel;
class QVBoxLayout;

class CTaskDialog : public QDialog, public IAnalyzerChooser {
    Q_OBJECT
public:
    explicit CTaskDialog(QWidget* parent = nullptr);

    void SetTexts(const std::string& title, const std::string& mainInstruction,
                  const std::string& content) override;
    void AddCommandControl(int id, const std::string& caption, bool enabled) override;
    // The command link's description.
    void SetCommandNote(int id, const std::string& note) override;
    // Shows the dialog over the active window; Cancel and closing give kIdCancel.
    int DoModal() override;

    void reject() override;

private:
    QLabel* m_instruction;
    QLabel* m_content;
    QVBoxLayout* m_commands;
    std::map<int, QCommandLinkButton*> m_buttons;
};
