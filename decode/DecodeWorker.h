// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decodes on a thread of its own, so a window asks for a decode and goes on: Start a decode of
// this capture (which cancels one still running), Cancel, and take the result or the errors
// when it is done. Start, Cancel, Busy and TakeResult never wait for a decode and may be called
// from any thread; the owner's thread destroys it, which waits for the chunk in hand (see
// DecodeRun.h) to end.

#include "decode/DecodeRequest.h"
#include "decode/DecodeRun.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class CDecodeWorker {
public:
    // done is called on the worker's thread when a decode ends that was not cancelled, with
    // its number; it should only pass the news on (post an event to the window) and never
    // call back into this worker but for TakeResult. progress (may be empty) is called on the
    // worker's thread after each chunk, with the decode's number.
    explicit CDecodeWorker(
        std::function<void(uint64_t number)> done,
        std::function<void(uint64_t number, uint64_t done, uint64_t total)> progress = {});
    ~CDecodeWorker();
    CDecodeWorker(const CDecodeWorker&) = delete;
    CDecodeWorker& operator=(const CDecodeWorker&) = delete;

    // Asks for a decode of request and cancels the one running or waiting, whose result is then
    // never given. Returns the new decode's number (1, 2, ...).
    uint64_t Start(DecodeRequest request);
    // Cancels the decode running or waiting; its result is never given.
    void Cancel();
    // Whether a decode is running or waiting.
    bool Busy() const;
    // The result of the latest decode once it ended, with its number, given once; nothing
    // while it runs or when it was cancelled.
    std::optional<std::pair<uint64_t, DecodeResult>> TakeResult();

private:
    void Loop();

    struct Job {
        uint64_t number = 0;
        DecodeRequest request;
        std::shared_ptr<std::atomic<bool>> cancel;
    };

    std::function<void(uint64_t)> m_done;
    std::function<void(uint64_t, uint64_t, uint64_t)> m_progress;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::optional<Job> m_waiting;                              // guarded by m_lock
    std::shared_ptr<std::atomic<bool>> m_runningCancel;        // guarded by m_lock
    std::optional<std::pair<uint64_t, DecodeResult>> m_result; // guarded by m_lock
    uint64_t m_lastNumber = 0;                                 // guarded by m_lock
    bool m_stopping = false;                                   // guarded by m_lock
    std::thread m_thread; // last: starts once everything it reads exists
};
