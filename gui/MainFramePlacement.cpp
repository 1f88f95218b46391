// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's size and place: fitted to its screen at first start, kept with its bars
// and docks when it closes, and brought back onto the screen it lands on at the next start.
#include "gui/MainFrame.h"

#include "gui/WindowPlacement.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWindow>

namespace {
const QString kGeometryKey = QStringLiteral("MainFrame/geometry");
const QString kStateKey = QStringLiteral("MainFrame/state");
} // namespace

void CMainFrame::ShowPlaced() {
    QSettings settings;
    const QByteArray kept = settings.value(kGeometryKey).toByteArray();
    if (!kept.isEmpty() && restoreGeometry(kept)) {
        restoreState(settings.value(kStateKey).toByteArray());
        show();
        if (isMaximized() || isFullScreen())
            return;
        // A screen that has shrunk or gone since: the window comes whole onto the one it lands
        // on, its decorations (known once it is shown) included.
        QScreen* screen = QGuiApplication::screenAt(geometry().center());
        if (screen == nullptr)
            screen = QGuiApplication::primaryScreen();
        if (screen != nullptr) {
            const QRect frame = frameGeometry();
            const QMargins decorations(
                geometry().left() - frame.left(), geometry().top() - frame.top(),
                frame.right() - geometry().right(), frame.bottom() - geometry().bottom());
            const QRect clamped = ClampToScreen(frame, screen->availableGeometry());
            if (clamped != frame)
                setGeometry(clamped.marginsRemoved(decorations));
        }
        return;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        show();
        return;
    }
    const WindowPlacement first = FirstPlacement(screen->availableGeometry());
    if (first.maximised) {
        // Without a window manager to maximise it, the window still fits the screen.
        setGeometry(first.geometry);
        showMaximized();
        return;
    }
    setGeometry(first.geometry);
    show();
}

void CMainFrame::SavePlacement() {
    QSettings settings;
    settings.setValue(kGeometryKey, saveGeometry());
    settings.setValue(kStateKey, saveState());
}

void CMainFrame::LeaveTheDocumentsRoom(QDockWidget* dock) {
    // The Measurements dock asks for the height of all its tables at once; granted, it leaves
    // the documents a strip. Taller by the user's own drag stays until the dock is shown again.
    if (dock->isFloating() || dockWidgetArea(dock) != Qt::BottomDockWidgetArea)
        return;
    const int most = height() / 3;
    if (dock->height() > most)
        resizeDocks({dock}, {most}, Qt::Vertical);
}
