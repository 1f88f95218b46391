// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/DecodeWorker.h"

// Runs decodes one after another on a single thread. Start puts a job into the one waiting slot,
// replacing an older one, and Loop takes it, runs it without the lock and leaves the result for
// TakeResult. Each job has its own number and cancel flag, which together keep an outdated result
// from being delivered.
CDecodeWorker::CDecodeWorker(std::function<void(uint64_t)> done,
                             std::function<void(uint64_t, uint64_t, uint64_t)> progress)
    : m_done(std::move(done)), m_progress(std::move(progress)), m_thread([this] { Loop(); }) {}

CDecodeWorker::~CDecodeWorker() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Set under the lock, so Loop cannot miss it between testing its condition and going to
        // sleep.
        m_stopping = true;
        m_waiting.reset();
        if (m_runningCancel)
            m_runningCancel->store(true);
    }
    m_wake.notify_one();
    m_thread.join();
}

uint64_t CDecodeWorker::Start(DecodeRequest request) {
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_runningCancel)
            m_runningCancel->store(true);
        number = ++m_lastNumber;
        // A fresh flag for each job, so cancelling the previous one cannot stop this one.
        m_waiting = Job{number, std::move(request), std::make_shared<std::atomic<bool>>(false)};
        m_result.reset();
    }
    m_wake.notify_one();
    return number;
}

void CDecodeWorker::Cancel() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_runningCancel)
        m_runningCancel->store(true);
    m_waiting.reset();
    m_result.reset();
    // A result still on its way belongs to no decode anyone waits for.
    ++m_lastNumber;
}

bool CDecodeWorker::Busy() const {
    std::lock_guard<std::mutex> hold(m_lock);
    // A running decode that was cancelled no longer counts, even while its last chunk is still in
    // hand.
    return m_waiting.has_value() || (m_runningCancel && !m_runningCancel->load());
}

std::optional<std::pair<uint64_t, DecodeResult>> CDecodeWorker::TakeResult() {
    std::lock_guard<std::mutex> hold(m_lock);
    std::optional<std::pair<uint64_t, DecodeResult>> result = std::move(m_result);
    // Moving from an optional leaves it engaged; without the reset the result would be given
    // twice.
    m_result.reset();
    return result;
}

void CDecodeWorker::Loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_wake.wait(hold, [this] { return m_stopping || m_waiting.has_value(); });
            if (m_stopping)
                return;
            job = std::move(*m_waiting);
            m_waiting.reset();
            // Set under the same lock that empties m_waiting, so Busy sees no gap between the two.
            m_runningCancel = job.cancel;
        }
        DecodeProgress progress;
        if (m_progress)
            progress = [this, &job](uint64_t done, uint64_t total) {
                m_progress(job.number, done, total);
            };
        DecodeResult result = RunDecode(job.request, job.cancel.get(), progress);
        bool deliver = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_runningCancel.reset();
            // The flag is read again because a cancel can come after the last chunk, when the
            // result does not say cancelled.
            deliver = !result.cancelled && !job.cancel->load() && job.number == m_lastNumber;
            if (deliver)
                m_result.emplace(job.number, std::move(result));
        }
        // The capture goes with the job; a new one may be waiting already.
        job.request = DecodeRequest{};
        // Called without the lock, as done may call TakeResult, which takes it.
        if (deliver && m_done)
            m_done(job.number);
    }
}
