// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ExitWatch.h"

#include <QCoreApplication>

// The notifier is built from the descriptor of m_signals, so m_signals must stay declared before
// it.
CExitWatch::CExitWatch() : m_notifier(m_signals.Fd(), QSocketNotifier::Read) {
    // A negative descriptor cannot be watched, so the notifier is then switched off.
    m_notifier.setEnabled(m_signals.Fd() >= 0);
    QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] {
        Take();
        // SIGTERM, number 15, gives 143.
        if (m_signal != 0)
            QCoreApplication::exit(128 + m_signal);
    });
}

bool CExitWatch::Early() {
    Take();
    return m_signal != 0;
}

void CExitWatch::Take() {
    const int signo = m_signals.Take();
    // Later signals are taken but do not replace the first.
    if (signo != 0 && m_signal == 0)
        m_signal = signo;
}
