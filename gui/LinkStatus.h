// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window hears from the analyzer, said in the status bar's message pane: datagrams
// that arrive without completing a capture for a while ("Receiving: ..."), cleared by the
// next capture; a sender dropped for its port, once; and an analyzer the worker adopted after
// start-up, once; and captures skipped for lack of memory. It looks at the engine's counters once a
// second while the worker is busy and not at all while it sleeps. User-interface thread only, but
// for the engine's news of a capture, which arrives as a queued call.

#include "link/LinkCounters.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>

class CCaptureLink;
class QStatusBar;

// The status texts, from the counters since the last capture.
QString ReceivingText(const LinkCounters& sinceLast, double quietSeconds);
QString IgnoredSenderText(const LinkSender& sender);
QString AdoptedText(const LinkSender& analyzer);
// Complete captures the engine could not hand over for lack of memory.
QString SkippedText(uint64_t captures);

class CLinkStatus : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kQuietSeconds = 3;
    static constexpr int kLookMs = 1000;

    CLinkStatus(QStatusBar& bar, const CCaptureLink& link, double quietSeconds = kQuietSeconds,
                int lookMs = kLookMs);
    ~CLinkStatus() override;

    // The captures the last look counted.
    uint64_t CapturesSeen() const { return m_atLast.captures; }

public slots:
    // Something was asked of the worker (it was started, Run or Trig Now): look until it
    // sleeps again.
    void Wake();
    // One look at the counters now.
    void Look();

private:
    void Show(const QString& text);

    QStatusBar& m_bar;
    const CCaptureLink& m_link;
    const double m_quietSeconds;
    QTimer m_timer;
    uint64_t m_listenKey = 0;
    std::atomic<bool> m_newsPending{false};
    LinkCounters m_atLast;      // at the last capture, or when looking began
    Clock::time_point m_lastAt; // of that
    QString m_shown;            // the receiving text this shows, or empty
    bool m_ignoredSaid = false;
    bool m_adoptedSaid = false;
    uint64_t m_skippedSaid = 0; // skipped captures already said
};
