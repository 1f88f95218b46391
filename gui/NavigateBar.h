// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding things in a capture, in the window: the "Navigate" toolbar (edges of the navigated
// signal, the find strip, going to the trigger, a marker or a sample, fitting the capture,
// the sample period), and the status-bar pane with the markers, their distance and the edges
// between them. The pane is brought up to date by the frame's update after input and by the
// views' news of markers and captures; nothing polls. User-interface thread only.

#include <QObject>

#include <QIcon>

#include <functional>
#include <vector>

class CFindBar;
class CKorvaneView;
class QAction;
class QLabel;
class QToolBar;
class QWidget;

// The toolbar's commands, in their order on it.
enum class NavigateCommand {
    PreviousEdge,
    NextEdge,
    FindValue,
    GoToTrigger,
    GoToMarker1,
    GoToMarker2,
    GoToSample,
    ZoomToFit,
    SamplePeriod,
    CopyWaveDrom,
};

// A 16 by 15 toolbar picture for a command, its lines in ink (gui/ThemedIcon.h).
QIcon NavigateIcon(NavigateCommand command, const QColor& ink);

class CNavigateBar : public QObject {
    Q_OBJECT
public:
    // activeView names what the commands act on: the active frame's view, or null.
    CNavigateBar(QWidget* window, std::function<CKorvaneView*()> activeView);

    QToolBar* ToolBar() const { return m_toolBar; }
    CFindBar* FindBar() const { return m_findBar; }
    QLabel* Pane() const { return m_pane; }
    // Whether markers set from the view's context menu go to a nearby edge.
    bool SnapToEdges() const { return m_snapToEdges->isChecked(); }

    // The pane's text for the active view (app/NavigateTarget.h); empty without a document.
    QString PaneText() const;

    void OnPreviousEdge();
    void OnNextEdge();
    void OnFindValue();
    void OnGoToTrigger();
    void OnGoToMarker1();
    void OnGoToMarker2();
    void OnGoToSample();
    void OnZoomToFit();
    void OnSamplePeriod();
    // Puts a WaveDrom diagram of the samples between the markers on the clipboard.
    void OnCopyWaveDrom();

public slots:
    // The active document, its view's markers or what it holds changed: actions and pane
    // follow.
    void Refresh();

signals:
    // Something to tell the user in the status bar; empty to clear what was said.
    void message(const QString& text);
    // "Snap to Edges" was switched.
    void snapToEdgesChanged(bool on);

private:
    // Moves Marker 1 (marker 1) or Marker 2 (marker 2) to the navigated row's next or
    // previous edge.
    void StepEdge(bool forward, int marker = 1);
    void GoTo(int32_t sample);

    QWidget* m_window;
    std::function<CKorvaneView*()> m_activeView;
    QToolBar* m_toolBar = nullptr;
    CFindBar* m_findBar = nullptr;
    QLabel* m_pane = nullptr;
    QAction* m_goToMarker1 = nullptr;
    QAction* m_goToMarker2 = nullptr;
    std::vector<QAction*> m_actions;
    QAction* m_snapToEdges = nullptr;
};
