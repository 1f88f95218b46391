// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGINT, SIGTERM and SIGHUP turned into something an event loop can wait for: while an
// instance lives, each of them writes its number into a pipe instead of ending the process,
// so the program can leave through its own exit sequence. One instance per process; the
// handlers are put back as they were when it goes. Any thread may receive the signals; Take
// is for the thread that owns the instance.

#include <csignal>

class CExitSignals {
public:
    CExitSignals();
    ~CExitSignals();
    CExitSignals(const CExitSignals&) = delete;
    CExitSignals& operator=(const CExitSignals&) = delete;

    // Readable once a signal has arrived; -1 when the pipe could not be made.
    int Fd() const { return m_pipe[0]; }
    // The number of the last signal that arrived since the previous call, or 0.
    int Take();

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    int m_pipe[2] = {-1, -1};
    struct sigaction m_previous[3] = {};
};
