// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A receive time-out in milliseconds as the socket option takes it. Zero would mean "wait for
// ever" to the system, so a wait is never shorter than 1 ms.

#include <sys/time.h>

inline timeval ReceiveTimeout(int ms) {
    if (ms < 1)
        ms = 1;
    timeval t{};
    t.tv_sec = ms / 1000;
    t.tv_usec = (ms % 1000) * 1000;
    return t;
}
