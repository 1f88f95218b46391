// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ExitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {
// Written by the handler, which may do nothing but async-signal-safe work.
std::atomic<int> g_writeFd{-1};

void OnSignal(int signo) {
    const int saved = errno;
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signo);
        // A full pipe already holds a signal the reader has yet to see: nothing is lost.
        [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
    }
    errno = saved;
}
} // namespace

CExitSignals::CExitSignals() {
    if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    g_writeFd.store(m_pipe[1]);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // Interrupted system calls resume: the program's own waits are not cut short.
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        sigaction(kSignals[i], &sa, &m_previous[i]);
    }
}

CExitSignals::~CExitSignals() {
    if (m_pipe[0] < 0) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        sigaction(kSignals[i], &m_previous[i], nullptr);
    }
    g_writeFd.store(-1);
    close(m_pipe[0]);
    close(m_pipe[1]);
}

int CExitSignals::Take() {
    int last = 0;
    unsigned char byte = 0;
    while (m_pipe[0] >= 0 && read(m_pipe[0], &byte, 1) == 1) {
        last = byte;
    }
    return last;
}
