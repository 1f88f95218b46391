// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/LinkStatus.h"

#include "link/CaptureLink.h"

#include <QStatusBar>

namespace {

// "37,689": counts of datagrams run into the tens of thousands within seconds.
QString Grouped(uint64_t n) {
    QString digits = QString::number(n);
    // Works from the right, so an inserted comma does not shift the positions still to come:
    // "1234567" becomes "1234,567" at 4, then "1,234,567" at 1. Stopping at 0 keeps "689" free of
    // a leading comma.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

QString SenderText(const LinkSender& s) {
    return QString::fromStdString(s.Text());
}

} // namespace

// The cast drops the fraction of the seconds, so a silence of 3.9 s reads as 3 s.
QString ReceivingText(const LinkCounters& since, double quietSeconds) {
    return QStringLiteral("Receiving: %1 datagrams, %2 dropped, no complete capture for %3 s")
        .arg(Grouped(since.Heard()), Grouped(since.Dropped()))
        .arg(static_cast<qlonglong>(quietSeconds));
}

QString IgnoredSenderText(const LinkSender& sender) {
    return QStringLiteral("Ignored datagrams from %1, not the analyzer's port")
        .arg(SenderText(sender));
}

QString SkippedText(uint64_t captures) {
    return QStringLiteral("%1 skipped: not enough memory to hand it over")
        .arg(captures == 1 ? QStringLiteral("A capture")
                           : QStringLiteral("%1 captures").arg(Grouped(captures)));
}

QString AdoptedText(const LinkSender& analyzer) {
    return QStringLiteral("Using analyzer %1, which answered after start-up")
        .arg(SenderText(analyzer));
}

CLinkStatus::CLinkStatus(QStatusBar& bar, const CCaptureLink& link, double quietSeconds, int lookMs)
    : QObject(&bar), m_bar(bar), m_link(link), m_quietSeconds(quietSeconds),
      m_atLast(link.Counters()), m_lastAt(Clock::now()) {
    m_timer.setInterval(lookMs);
    connect(&m_timer, &QTimer::timeout, this, &CLinkStatus::Look);
    // A capture clears the message at once rather than at the next look.
    m_listenKey = m_link.Listen([this] {
        // Captures that arrive before the event loop gets round to the look share one queued call:
        // only the exchange that finds the flag false posts it.
        if (!m_newsPending.exchange(true))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the look, so that a capture arriving during it queues another
                    // look.
                    m_newsPending = false;
                    Look();
                },
                Qt::QueuedConnection);
    });
}

CLinkStatus::~CLinkStatus() {
    // The listener holds a pointer to this object, so it is removed before the members it uses are
    // destroyed.
    m_link.Unlisten(m_listenKey);
}

// Does nothing while the timer runs, so repeated requests do not push the start of the quiet
// period forward.
void CLinkStatus::Wake() {
    if (m_timer.isActive())
        return;
    // Time counts from when something was asked, not from before a pause of the user's.
    m_atLast = m_link.Counters();
    m_lastAt = Clock::now();
    m_timer.start();
}

void CLinkStatus::Show(const QString& text) {
    m_bar.showMessage(text);
}

// Each Show replaces the message before it, so when one look finds several pieces of news the
// later check wins. A look that finds the link asleep or not running stops the timer, and Wake
// starts it again.
void CLinkStatus::Look() {
    const LinkCounters now = m_link.Counters();
    const Clock::time_point at = Clock::now();
    if (now.adopted.Known() && !m_adoptedSaid) {
        m_adoptedSaid = true;
        Show(AdoptedText(now.adopted));
    }
    if (now.ignoredSender.Known() && !m_ignoredSaid) {
        m_ignoredSaid = true;
        Show(IgnoredSenderText(now.ignoredSender));
    }
    if (now.skipped != m_skippedSaid) {
        // Only the increase is said: with 2 already said and 5 counted, the text speaks of 3
        // captures.
        Show(SkippedText(now.skipped - m_skippedSaid));
        m_skippedSaid = now.skipped;
    }
    if (now.captures != m_atLast.captures) {
        m_atLast = now;
        m_lastAt = at;
        // Other code writes to this bar too, so it is cleared only while it still shows this
        // object's own receiving text.
        if (!m_shown.isEmpty() && m_bar.currentMessage() == m_shown)
            m_bar.clearMessage();
        m_shown.clear();
    } else {
        const LinkCounters since = now.Since(m_atLast);
        const double quiet = std::chrono::duration<double>(at - m_lastAt).count();
        if (since.Heard() > 0 && quiet >= m_quietSeconds) {
            // A message of another kind that covers it stays.
            const QString current = m_bar.currentMessage();
            if (m_shown.isEmpty() || current == m_shown || current.isEmpty()) {
                m_shown = ReceivingText(since, quiet);
                Show(m_shown);
            }
        }
    }
    // The worker sleeps, or never ran or ended: nothing will change until something is asked.
    if (m_link.IsAsleep() || !m_link.IsRunning())
        m_timer.stop();
}
