// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only: starts a CCaptureLink worker through the engine's own start and scripts the
// analyzer's side with plain UDP sockets. Waits here are guards against a hang, generous for
// a loaded machine; no test asserts how long anything took.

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

// Long enough that nothing the tests wait for is ever missed on a busy machine.
constexpr int kGuardMs = 20000;

// Waits until `done` holds, polling every millisecond, for at most timeoutMs.
template <class F> bool WaitFor(F done, int timeoutMs = kGuardMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The protocol's waits for tests that never meet a receive time-out: the worker stays in its
// receive until the test's datagrams come, however slowly the test runs.
inline LinkTimings Patient() {
    LinkTimings t;
    t.captureReceiveMs = 60000;
    t.pacingMs = 1;
    return t;
}

// Waits for tests that are about the receive time-out: it passes many times a second.
inline LinkTimings Hasty() {
    LinkTimings t;
    t.captureReceiveMs = 40;
    t.pacingMs = 1;
    return t;
}

class Engine {
public:
    explicit Engine(LinkTimings timings = Patient()) : link(timings) {}
    ~Engine() { Stop(); }

    void Start() { ASSERT_TRUE(link.Start()); }

    // Requests the stop and waits for the worker. A datagram from a stranger wakes a worker
    // that waits in its receive, so a test need not sit out the receive time-out.
    bool Stop() {
        if (!link.Started())
            return true;
        link.RequestStop();
        if (m_workerKnown) {
            UdpPeer stranger("127.0.0.3");
            stranger.SendTo(m_worker, {1});
        }
        return WaitFor([&] { return !link.IsRunning(); });
    }

    void NoteWorker(const sockaddr_in& from) {
        m_worker = from;
        m_workerKnown = true;
    }
    const sockaddr_in& Worker() const { return m_worker; }

    bool WaitPublished(uint64_t count) {
        return WaitFor([&] { return link.CapturesPublished() >= count; });
    }

    CCaptureLink link;

private:
    sockaddr_in m_worker{};
    bool m_workerKnown = false;
};

// Receives `n` commands on `peer`, each expected to be E2 `code`; notes the worker's address.
inline void ExpectCommands(Engine& e, UdpPeer& peer, int n, uint8_t code,
                           int timeoutMs = kGuardMs) {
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

// Takes every command already waiting on `peer`, each expected to be E2 `code`.
inline void DrainCommands(UdpPeer& peer, uint8_t code) {
    while (std::optional<Received> r = peer.Receive(0)) {
        ASSERT_EQ(r->bytes.size(), 2u);
        EXPECT_EQ(r->bytes[1], code);
    }
}

inline void SendAll(UdpPeer& from, const sockaddr_in& to, const std::vector<Dgram>& ds) {
    for (const Dgram& d : ds)
        ASSERT_TRUE(from.SendTo(to, Bytes(d)));
}

// The published capture as a reader sees it, copied out under the engine's lock.
struct Seen {
    int32_t number, triggerIndex, samples, bitsPerSample;
    const uint8_t* data; // only to tell one buffer from another; never read
    std::vector<uint8_t> bytes;
};

inline Seen Read(const CCaptureLink& link) {
    Seen s{};
    link.WithPublished([&](const CaptureView& v) {
        s = Seen{v.number, v.triggerIndex, v.samples, v.bitsPerSample, v.data, {}};
        if (v.data != nullptr)
            s.bytes.assign(v.data, v.data + v.bytes);
    });
    return s;
}

inline void ExpectPublished(const CCaptureLink& link, const std::vector<Dgram>& sources,
                            int32_t samples, int32_t bits) {
    const Seen s = Read(link);
    EXPECT_EQ(s.number, sources.front().number);
    EXPECT_EQ(link.PublishedNumber(), s.number);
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
