// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A command of one of the window's own toolbars, made one way for all of them: its key works
// anywhere in the window, also while the toolbar is hidden, and its tip is its text without
// the dots that say a dialog follows. User-interface thread only.

#include <QAction>
#include <QKeySequence>
#include <QToolBar>
#include <QWidget>

#include <utility>

// Adds the command to toolBar and window; owner owns it and run is called when it is chosen.
template <class Run>
QAction* AddToolbarCommand(QObject* owner, QToolBar* toolBar, QWidget* window, const char* text,
                           const QKeySequence& key, Run run) {
    auto* a = new QAction(QString::fromLatin1(text), owner);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setToolTip(QString::fromLatin1(text).remove(QStringLiteral("...")));
    QObject::connect(a, &QAction::triggered, owner, std::move(run));
    toolBar->addAction(a);
    window->addAction(a);
    return a;
}
