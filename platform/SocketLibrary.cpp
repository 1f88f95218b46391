// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SocketLibrary.h"

#include <csignal>

int SocketLibraryStartup() {
    // A peer that vanishes must not kill the process through SIGPIPE; UDP never raises it,
    // but the console tools also write to pipes.
    std::signal(SIGPIPE, SIG_IGN);
    return 0;
}

void SocketLibraryCleanup() {}
