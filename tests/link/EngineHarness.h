#pragma once
// Test-only: runs a CCaptureLink worker the way the application starts it (running flag set
// before the thread exists) and scripts the analyzer's side with plain UDP sockets.

#include "link/CaptureLink.h"
#include "tests/link/CaptureDatagrams.h"
#include "tests/link/UdpPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace linktest {

using Clock = std::chrono::steady_clock;

inline int64_t MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Waits until `done` holds, polling every millisecond, for at most timeoutMs.
template <class F> bool WaitFor(F done, int timeoutMs) {
    const auto start = Clock::now();
    while (!done()) {
        if (MsSince(start) > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class Engine {
public:
    Engine() = default;
    ~Engine() { Stop(); }

    void Start() {
        link.m_bRunning = true;
        m_thread = std::thread([this] { CCaptureLink::CaptureThreadProc(&link); });
    }

    // Sets the stop flag and waits for the worker. A datagram from a stranger wakes a worker
    // that waits in its receive, so a test need not sit out the receive time-out.
    bool Stop(int timeoutMs = 5000) {
        if (!m_thread.joinable())
            return true;
        link.m_bStop = true;
        if (m_workerKnown) {
            UdpPeer stranger("127.0.0.3");
            stranger.SendTo(m_worker, {1});
        }
        const bool stopped = WaitFor([&] { return !link.m_bRunning; }, timeoutMs);
        if (stopped)
            m_thread.join();
        else
            m_thread.detach(); // the test fails; the process ends soon
        return stopped;
    }

    void NoteWorker(const sockaddr_in& from) {
        m_worker = from;
        m_workerKnown = true;
    }
    const sockaddr_in& Worker() const { return m_worker; }

    bool WaitPublished(uint64_t count, int timeoutMs = 3000) {
        return WaitFor([&] { return link.m_statPublished >= count; }, timeoutMs);
    }

    CCaptureLink link;

private:
    std::thread m_thread;
    sockaddr_in m_worker{};
    bool m_workerKnown = false;
};

// Receives `n` commands on `peer`, each expected to be E2 `code`; notes the worker's address.
inline void ExpectCommands(Engine& e, UdpPeer& peer, int n, uint8_t code, int timeoutMs = 3000) {
    for (int i = 0; i < n; ++i) {
        std::optional<Received> r = peer.Receive(timeoutMs);
        ASSERT_TRUE(r.has_value()) << "command " << i << " of " << n << " missing";
        ASSERT_EQ(r->bytes.size(), 2u);
        EXPECT_EQ(r->bytes[0], 0xE2);
        EXPECT_EQ(r->bytes[1], code) << "command " << i;
        e.NoteWorker(r->from);
    }
}

inline void ExpectNothing(UdpPeer& peer, int ms) {
    std::optional<Received> r = peer.Receive(ms);
    EXPECT_FALSE(r.has_value()) << "unexpected datagram of " << r->bytes.size() << " bytes";
}

inline void SendAll(UdpPeer& from, const sockaddr_in& to, const std::vector<Dgram>& ds) {
    for (const Dgram& d : ds)
        ASSERT_TRUE(from.SendTo(to, Bytes(d)));
}

// The published capture as a reader sees it under the lock.
struct Seen {
    int32_t number, triggerIndex, size, samples, bitsPerSample;
    std::vector<uint8_t> bytes;
};

inline Seen Read(CCaptureLink& link) {
    link.m_lock.Lock();
    Seen s{link.m_published.number.load(), link.m_published.triggerIndex,  link.m_published.size,
           link.m_published.samples,       link.m_published.bitsPerSample, {}};
    const size_t extent = size_t(s.samples) * size_t(s.bitsPerSample) / 8;
    if (link.m_published.data != nullptr && extent <= size_t(s.size))
        s.bytes.assign(link.m_published.data, link.m_published.data + extent);
    link.m_lock.Unlock();
    return s;
}

inline void ExpectPublished(CCaptureLink& link, const std::vector<Dgram>& sources, int32_t samples,
                            int32_t bits) {
    const Seen s = Read(link);
    EXPECT_EQ(s.number, sources.front().number);
    EXPECT_EQ(s.samples, samples);
    EXPECT_EQ(s.bitsPerSample, bits);
    EXPECT_EQ(s.triggerIndex, samples / 2);
    const std::vector<uint8_t> want = Expected(sources);
    ASSERT_EQ(s.bytes.size(), want.size());
    for (size_t k = 0; k < want.size() / 1024; ++k)
        EXPECT_EQ(0, std::memcmp(s.bytes.data() + 1024 * k, want.data() + 1024 * k, 1024))
            << "chunk " << k;
}

} // namespace linktest
