// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main frame's commands as actions, shared by both menu sets, the toolbar and the
// accelerators. Each action carries its command number as data. User-interface thread only.

#include "gui/MainFrame.h"
#include "platform/CommandIds.h"

#include <QAction>

#include <array>

struct CMainFrame::Actions {
    QAction* fileNew;
    QAction* fileOpen;
    QAction* fileClose;
    QAction* fileSave;
    QAction* fileSaveAs;
    QAction* fileExport;
    QAction* filePrint;
    QAction* filePrintSetup;
    QAction* recentPlaceholder;
    std::array<QAction*, CRecentFileList::kSize> recent;
    QAction* appExit;
    QAction* editUndo;
    QAction* editRedo;
    QAction* editCut;
    QAction* editCopy;
    QAction* editPaste;
    QAction* viewStatusBar;
    QAction* trigRun;
    QAction* trigNow;
    QAction* signalsAdd;
    QAction* signalsDelete;
    QAction* signalsExportTestbench;
    QAction* signalsFreeze;
    QAction* signalsDuplicate;
    QAction* windowNew;
    QAction* nextPane;
    QAction* prevPane;
    QAction* appAbout;
};

// A 16 by 15 toolbar picture for a command number, its lines in ink (gui/ThemedIcon.h).
QIcon ToolbarIcon(int id, const QColor& ink);
