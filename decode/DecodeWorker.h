// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decodes on a thread of its own, so a window asks for a decode and goes on: Start a decode of
// this capture (which cancels one still running), Cancel, and take the result or the errors
// when it is done. Start, Cancel, Busy and TakeResult never wait for a decode and may be called
// from any thread. The owner's thread destroys it: that tells the decode to stop and waits for
// it at most stopWait (a decode of another document holding the library is never waited for);
// a decode that takes longer ends on its own later, its result discarded, and no callback
// runs once the destructor has returned. Its thread, and the library's decoder threads it makes,
// run kBackgroundNice steps nicer than the thread that made the worker.

#include "decode/DecodeRequest.h"
#include "decode/DecodeRun.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class CDecodeWorker {
public:
    // How long the destructor waits for the decode in hand, unless told otherwise.
    static constexpr std::chrono::milliseconds kStopWait{1000};
    // How much nicer than its maker the decode runs (never past 19, the nicest).
    static constexpr int kBackgroundNice = 10;

    // done is called on the worker's thread when a decode ends that was not cancelled, with
    // its number; it should only pass the news on (post an event to the window) and never
    // call back into this worker but for TakeResult. progress (may be empty) is called on the
    // worker's thread after each chunk, with the decode's number. Without a thread for it
    // (the system has none to give) every decode ends at once with each stack failed, saying
    // so; done is then called on the thread that called Start.
    explicit CDecodeWorker(
        std::function<void(uint64_t number)> done,
        std::function<void(uint64_t number, uint64_t done, uint64_t total)> progress = {},
        std::chrono::milliseconds stopWait = kStopWait);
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
    // Lets go of object on the worker's thread between decodes (a document's old tracks, whose
    // millions of annotations take a while to free); at once where there is no such thread.
    void Dispose(std::shared_ptr<const void> object);
    // The result of the latest decode once it ended, with its number, given once; nothing
    // while it runs or when it was cancelled.
    std::optional<std::pair<uint64_t, DecodeResult>> TakeResult();

private:
    struct State;
    static void Loop(const std::shared_ptr<State>& state);

    // Shared with the thread, which may outlive this object by the decode in hand.
    std::shared_ptr<State> m_state;
    std::chrono::milliseconds m_stopWait;
    std::thread m_thread;
};
