// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The strip under the documents that finds a value: a line edit that takes a value in the
// radix of the navigated signal (x or ? as a digit that matches anything in binary and
// hexadecimal). Enter moves Marker 1 to the next sample where a run of that value starts,
// Shift+Enter to the previous one; Escape closes the strip and gives the keyboard back to the
// view. Not a dialog: the traces stay usable while it is open. User-interface thread only.

#include <QToolBar>

#include <functional>

class CKorvaneView;
class QLineEdit;

class CFindBar : public QToolBar {
    Q_OBJECT
public:
    // activeView names the view searched: the active frame's, or null.
    CFindBar(QWidget* window, std::function<CKorvaneView*()> activeView);

    QLineEdit* Edit() const { return m_edit; }

    // Shows the strip with the keyboard in its line edit, the text selected.
    void Open();
    void Close();
    // Searches forwards (Enter) or backwards (Shift+Enter) from Marker 1, or from the first
    // sample shown while Marker 1 is unset.
    void Find(bool forward);

signals:
    // Something to tell the user in the status bar; empty to clear what was said.
    void message(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<CKorvaneView*()> m_activeView;
    QLineEdit* m_edit = nullptr;
};
