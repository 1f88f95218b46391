// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The view's moves as commands on the Navigate toolbar, each with a key: zoom in and out,
// scroll along the samples by a tenth or a page, up and down by a row or a page, to the
// capture's start and end, Marker 2 at Marker 1 and the markers' exchange. The zoom and marker
// keys work anywhere in the window; the plain keys (arrows, pages, Home, End) only while a
// view has the focus, so that lists and text fields keep theirs. User-interface thread only.

#include <QIcon>
#include <QObject>

#include <functional>
#include <vector>

class CKorvaneView;
class QColor;
class QAction;
class QToolBar;
class QWidget;

// A 16 by 15 toolbar picture for the command of this text, drawn in colour.
QIcon ViewKeyIcon(const QString& text, const QColor& colour);

class CViewKeys : public QObject {
    Q_OBJECT
public:
    // The commands go on toolBar; activeView names the view they act on, or null.
    CViewKeys(QWidget* window, QToolBar* toolBar, std::function<CKorvaneView*()> activeView);

    // Gives a new view the keys that work while it has the focus.
    void AttachView(CKorvaneView& view) const;

    // The command of this text ("Zoom In", "Scroll Right" ...), or null.
    QAction* Action(const QString& text) const;

public slots:
    // The active view changed, or its markers: the commands are enabled where they can act.
    void Refresh();

private:
    std::function<CKorvaneView*()> m_activeView;
    std::vector<QAction*> m_actions;
    std::vector<QAction*> m_focusActions; // those of the view's focus
    QAction* m_marker2AtMarker1 = nullptr;
    QAction* m_swapMarkers = nullptr;
};
