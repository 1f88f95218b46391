// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The capture history in the window: every capture the engine publishes is copied into a
// history bounded by a memory budget (the "history/budgetMiB" setting, 512 by default) on the
// engine's own thread, and the "History" toolbar, the status-bar pane and the "Captures" dock
// step the active document through it, pin captures, choose a reference and mark where the
// shown capture differs from it. While the user looks back, new captures still enter the
// history but the document stays where it is until "Latest Capture".
// User-interface thread only, but for the engine's news, which is passed on as a queued call.

#include "model/CaptureHistory.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CBurstListener;
class CKorvaneDoc;
class CKorvaneView;
class ICaptureSource;
class QAction;
class QDockWidget;
class QLabel;
class QTableWidget;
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
    CCaptureHistory& History() { return m_history; }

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
    // Where a document stands in the history.
    struct Place {
        std::weak_ptr<CKorvaneDoc> doc;
        uint64_t shown = 0; // 0 while it follows the captures as they come
        std::optional<HistoryEntry> reference;
        bool differences = false;
    };
    Place* PlaceOf(const std::shared_ptr<CKorvaneDoc>& doc);
    // Position of the capture a document shows among entries, or -1.
    int32_t ShownIndex(const CKorvaneDoc& doc, const Place& place,
                       const std::vector<HistoryEntry>& entries) const;
    void ShowEntry(CKorvaneDoc& doc, Place& place, const HistoryEntry& entry, bool latest);
    // Shows the capture `by` places from the one the active document shows.
    void Step(int32_t by);
    void ApplyReference(CKorvaneDoc& doc, const Place& place);
    void FillDock(const std::vector<HistoryEntry>& entries, int32_t shown, uint64_t reference);

    const ICaptureSource& m_source;
    std::function<std::shared_ptr<CKorvaneDoc>()> m_activeDoc;
    std::function<CKorvaneView*()> m_activeView;
    CCaptureHistory m_history;
    std::unique_ptr<CBurstListener> m_listener; // after the history its news fills
    std::vector<Place> m_places;
    QToolBar* m_toolBar = nullptr;
    QDockWidget* m_dock = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_pane = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_next = nullptr;
    QAction* m_latest = nullptr;
    QAction* m_pin = nullptr;
    QAction* m_setReference = nullptr;
    QAction* m_showDifferences = nullptr;
    QAction* m_nextDifference = nullptr;
};
