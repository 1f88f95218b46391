// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGINT, SIGTERM and SIGHUP as an event of the running Qt event loop: the first one ends
// every loop (a modal dialog's too) with 128 + its number, so the program leaves through its
// own exit sequence. One that came while no loop ran stays in the pipe until Early(). Both
// front ends use it; the thread that runs the main event loop owns it.

#include "platform/ExitSignals.h"

#include <QSocketNotifier>

class CExitWatch {
public:
    CExitWatch();
    CExitWatch(const CExitWatch&) = delete;
    CExitWatch& operator=(const CExitWatch&) = delete;

    // Takes a signal that arrived while no event loop ran; true when one did.
    bool Early();
    // The first signal that asked the program to end, or 0.
    int Signal() const { return m_signal; }

private:
    void Take();

    CExitSignals m_signals;
    QSocketNotifier m_notifier;
    int m_signal = 0;
};
