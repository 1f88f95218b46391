// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/SignalListBar.h"

#include "gui/ToolbarCommand.h"
#include "model/DocCommands.h"
#include "model/KorvaneDoc.h"
#include "props/SignalPropertiesEditor.h"
#include "view/KorvaneView.h"

#include <QStyle>
#include <QToolBar>

#include <vector>

// Builds a toolbar of four actions and turns each into work on whichever view is active when it is
// triggered. The view is asked for through m_activeView on every call and not stored, so a switch
// of views needs only a Refresh for the enabled state. Moves and property edits go through the
// document's Execute, while renaming is handed to the view. The handlers are public and test for a
// null view themselves, so they don't rely on the actions being disabled.
CSignalListBar::CSignalListBar(QWidget* window, std::function<CKorvaneView*()> activeView)
    : QObject(window), m_activeView(std::move(activeView)), m_window(window) {
    m_toolBar = new QToolBar(QStringLiteral("Signal List"), window);
    m_toolBar->setObjectName(QStringLiteral("Signal List"));
    const auto add = [&](const char* text, const QKeySequence& key,
                         void (CSignalListBar::*slot)()) {
        // The lambda copies slot because it runs long after this constructor has returned.
        QAction* a = AddToolbarCommand(this, m_toolBar, window, text, key,
                                       [this, slot] { (this->*slot)(); });
        // The tip already lacks the dots, so this gives a text such as "Edit Selected (Ctrl+E)",
        // with the key written the platform's way.
        a->setToolTip(a->toolTip() + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) +
                      QLatin1Char(')'));
        return a;
    };
    m_moveUp = add("Move Up", QKeySequence(Qt::ALT | Qt::Key_Up), &CSignalListBar::OnMoveUp);
    m_moveDown =
        add("Move Down", QKeySequence(Qt::ALT | Qt::Key_Down), &CSignalListBar::OnMoveDown);
    m_rename = add("Rename", QKeySequence(Qt::Key_F2), &CSignalListBar::OnRename);
    m_editSelected = add("Edit Selected...", QKeySequence(Qt::CTRL | Qt::Key_E),
                         &CSignalListBar::OnEditSelected);
    m_moveUp->setIcon(window->style()->standardIcon(QStyle::SP_ArrowUp));
    m_moveDown->setIcon(window->style()->standardIcon(QStyle::SP_ArrowDown));
    // Comes last, since it calls m_activeView and touches all four actions.
    Refresh();
}

void CSignalListBar::Refresh() {
    // With nothing selected they do nothing; their keys still belong to them.
    const bool hasView = m_activeView() != nullptr;
    for (QAction* a : {m_moveUp, m_moveDown, m_rename, m_editSelected})
        a->setEnabled(hasView);
}

void CSignalListBar::OnMoveUp() {
    if (CKorvaneView* view = m_activeView())
        view->GetDocument().Execute(DocCommands::MoveSelected(-1));
}

void CSignalListBar::OnMoveDown() {
    if (CKorvaneView* view = m_activeView())
        view->GetDocument().Execute(DocCommands::MoveSelected(1));
}

void CSignalListBar::OnRename() {
    CKorvaneView* view = m_activeView();
    if (view == nullptr)
        return;
    // With several signals selected, only the first in document order is renamed; with none,
    // nothing happens.
    for (const auto& s : view->GetDocument().Signals())
        if (s->m_selected) {
            view->BeginRename(*s);
            return;
        }
}

void CSignalListBar::OnEditSelected() {
    CKorvaneView* view = m_activeView();
    if (view == nullptr)
        return;
    std::vector<const CSignal*> selected;
    for (const auto& s : view->GetDocument().Signals())
        if (s->m_selected)
            selected.push_back(s.get());
    if (selected.empty())
        return;
    SignalPatch patch;
    // If the editor returns false the patch is dropped and no command is executed. The inner
    // lambda holds its own copy of patch, so the command does not depend on this function's local
    // variable.
    if (EditSignalProperties(selected, patch, m_window))
        view->GetDocument().Execute(DocCommands::ChangeEach(
            "Edit Selected", selected, [patch](CSignal& s) { patch.ApplyTo(s); }));
}
