// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only: runs the thread's event loop until done holds, at most steps passes of 10 ms each,
// so a test waits for what it waits for and no wait outlasts its own count of steps.

#include <QEventLoop>
#include <QTimer>

#include <functional>

inline bool PumpUntil(const std::function<bool()>& done, int steps = 500) {
    for (int i = 0; i < steps && !done(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}
