// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Millisecond sleep, as the acquisition's fixed pacing constants expect.

#include <chrono>
#include <thread>

inline void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
