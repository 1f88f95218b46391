// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Helpers wait on a condition variable between calls: idle, they cost nothing.
class Pool {
public:
    Pool() {
        // The count may be reported as 0 when unknown; taking at least 1 keeps cores - 1 from
        // wrapping. Eight cores give seven helpers, the caller being the eighth.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        m_threads.reserve(cores - 1);
        for (unsigned k = 1; k < cores; ++k) {
            m_threads.emplace_back([this] { Serve(); });
        }
    }

    ~Pool() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // Set under the lock so that a helper cannot test the flag, miss the notification and
            // then sleep for good.
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads) {
            t.join();
        }
    }

    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    size_t Width() const { return m_threads.size() + 1; }

    // False when another call holds the pool: the caller then works alone.
    bool Run(size_t count, const std::function<void(size_t)>& body) {
        std::unique_lock<std::mutex> busy(m_busy, std::try_to_lock);
        if (!busy.owns_lock()) {
            return false;
        }
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_body = &body;
            m_count = count;
            m_next.store(0, std::memory_order_relaxed);
            // Each helper is counted, even one that will find no index left: with seven helpers
            // and two indices, all seven still have to report back.
            m_working = m_threads.size();
            ++m_round;
        }
        m_wake.notify_all();
        Work(body, count);
        std::unique_lock<std::mutex> hold(m_lock);
        // body belongs to the caller, so Run may not return while a helper could still call it or
        // draw from m_next.
        m_done.wait(hold, [this] { return m_working == 0; });
        m_body = nullptr;
        return true;
    }

private:
    void Work(const std::function<void(size_t)>& body, size_t count) {
        for (;;) {
            // Claims an index for this thread alone. With count 3 and four threads, the draws 0, 1
            // and 2 run a body, and a draw of 3 or more ends the loop.
            const size_t i = m_next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count) {
                return;
            }
            body(i);
        }
    }

    void Serve() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            // Comparing rounds lets a helper join each round once, ignores spurious wake-ups and
            // catches a round begun before it first waited.
            m_wake.wait(hold, [&] { return m_stopping || m_round != seen; });
            if (m_stopping) {
                return;
            }
            seen = m_round;
            const std::function<void(size_t)>& body = *m_body;
            const size_t count = m_count;
            hold.unlock();
            Work(body, count);
            hold.lock();
            if (--m_working == 0) {
                m_done.notify_one();
            }
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_busy; // held by the call using the pool
    std::mutex m_lock; // guards what follows
    std::condition_variable m_wake;
    std::condition_variable m_done;
    bool m_stopping = false;
    uint64_t m_round = 0;
    const std::function<void(size_t)>* m_body = nullptr;
    size_t m_count = 0;
    size_t m_working = 0;
    std::atomic<size_t> m_next{0};
};

// Made on first use: a program that never extracts a large capture starts no thread.
Pool& ThePool() {
    static Pool pool;
    return pool;
}

thread_local bool t_inBody = false;

} // namespace

size_t ParallelWidth() {
    return ThePool().Width();
}

void ParallelFor(size_t count, const std::function<void(size_t)>& body) {
    const auto serial = [&] {
        for (size_t i = 0; i < count; ++i) {
            body(i);
        }
    };
    if (count < 2 || t_inBody) {
        serial();
        return;
    }
    // Marks the thread for the length of a body, so that a nested call goes serial. Without it the
    // calling thread would try to lock m_busy while owning it, which std::mutex leaves undefined.
    const std::function<void(size_t)> marked = [&body](size_t i) {
        const bool outer = t_inBody;
        t_inBody = true;
        body(i);
        t_inBody = outer;
    };
    if (!ThePool().Run(count, marked)) {
        serial();
    }
}
