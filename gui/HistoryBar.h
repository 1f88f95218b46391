// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The capture history in the window: every capture the engine publishes enters, by reference,
// a history bounded by a memory budget (the "history/budgetMiB" setting, 512 by default) on the
// engine's own thread, and the "History" toolbar, the status-bar pane and the "Captures" dock
// step the active document through it, pin captures, choose a reference and mark where the
// shown capture differs from it. While the user looks back, new captures still enter the
// history but the document stays where it is until "Latest Capture". The decisions are the
// history controller's (model/HistoryController.h); this only wires the widgets to it.
// User-interface thread only, but for the engine's news, which is passed on as a queued call.

#include "model/HistoryController.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CBurstListener;
class CCaptureTableModel;
class CKorvaneDoc;
class CKorvaneView;
class ICaptureSource;
class QAction;
class QDockWidget;
class QLabel;
class QTableView;
class QToolBar;
class QWidget;

class CHistoryBar : public QObject {
    Q_OBJECT
public:
    // activeDoc and activeView name what the commands act on (either may be null).
    CHistoryBar(QWidget* window, const ICaptureSource& source,
                std::function<std::shared_ptr<CKorvaneDoc>()> activeDoc,
                std::function<CKorvaneView*()> activeView);
    ~CHistoryBar() override;

    QToolBar* ToolBar() const { return m_toolBar; }
    QDockWidget* Dock() const { return m_dock; }
    QLabel* Pane() const { return m_pane; }
    CCaptureHistory& History() { return m_controller.History(); }

    // The pane's text for the active document: "Capture N of M", with " (reference K)" when
    // a reference is set; empty while the history is.
    QString PaneText() const;

    void OnPrevious();
    void OnNext();
    void OnLatest();
    void OnPin();
    void OnSetReference();
    void OnShowDifferences(bool shown);
    void OnNextDifference();
    // Shows the capture with that id in the active document.
    void Show(uint64_t id);

public slots:
    // The active document or the history changed: actions, pane and dock follow.
    void Refresh();

signals:
    // Something to tell the user in the status bar.
    void message(const QString& text);

private:
    // Refresh, trimming the history first when trim is set.
    void Update(bool trim);

    const ICaptureSource& m_source;
    std::function<std::shared_ptr<CKorvaneDoc>()> m_activeDoc;
    std::function<CKorvaneView*()> m_activeView;
    CHistoryController m_controller;
    std::unique_ptr<CBurstListener> m_listener; // after the history its news fills
    QToolBar* m_toolBar = nullptr;
    QDockWidget* m_dock = nullptr;
    CCaptureTableModel* m_model = nullptr; // the dock's rows; a child of this bar
    QTableView* m_table = nullptr;
    QLabel* m_pane = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_next = nullptr;
    QAction* m_latest = nullptr;
    QAction* m_pin = nullptr;
    QAction* m_setReference = nullptr;
    QAction* m_showDifferences = nullptr;
    QAction* m_nextDifference = nullptr;
};
