// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Signal List" toolbar: the selected signals one row up or down, the selected signal's
// name edited where it stands, and Signal Properties for every selected signal at once. Each
// is one command of the document, so Edit > Undo takes it back. User-interface thread only.

#include <QObject>

#include <functional>

class CKorvaneView;
class QAction;
class QToolBar;
class QWidget;

class CSignalListBar : public QObject {
    Q_OBJECT
public:
    // activeView names what the commands act on: the active frame's view, or null.
    CSignalListBar(QWidget* window, std::function<CKorvaneView*()> activeView);

    QToolBar* ToolBar() const { return m_toolBar; }

    void OnMoveUp();
    void OnMoveDown();
    void OnRename();
    void OnEditSelected();
    // The commands are available while a document is open.
    void Refresh();

private:
    std::function<CKorvaneView*()> m_activeView;
    QWidget* m_window;
    QToolBar* m_toolBar;
    QAction* m_moveUp;
    QAction* m_moveDown;
    QAction* m_rename;
    QAction* m_editSelected;
};
