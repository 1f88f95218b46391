// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only: a scripted analyzer's discovery side. A thread listens on UDP port 4626 (any
// address, so that limited broadcasts reach it), records every request and lets the test's
// script answer it. It may live in another network namespace (a path under /run/netns):
// only its thread enters it.

#include "tests/link/UdpPeer.h"

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace linktest {

class Responder {
public:
    using Script = std::function<void(const Received& request, UdpPeer& self)>;

    explicit Responder(Script script, std::string netns = std::string())
        : m_script(std::move(script)) {
        std::promise<bool> ready;
        std::future<bool> started = ready.get_future();
        m_thread = std::thread([this, netns, &ready] {
            std::unique_ptr<UdpPeer> self;
            try {
                if (!netns.empty()) {
                    const int fd = open(netns.c_str(), O_RDONLY | O_CLOEXEC);
                    if (fd < 0 || setns(fd, CLONE_NEWNET) != 0)
                        throw std::runtime_error("setns " + netns);
                    close(fd);
                }
                self = std::make_unique<UdpPeer>("0.0.0.0", 4626, true);
            } catch (...) {
                ready.set_value(false);
                return;
            }
            ready.set_value(true);
            while (!m_stop) {
                std::optional<Received> r = self->Receive(20);
                if (!r)
                    continue;
                {
                    std::lock_guard<std::mutex> hold(m_mutex);
                    m_requests.push_back(*r);
                }
                if (m_script)
                    m_script(*r, *self);
            }
        });
        m_ok = started.get();
    }
    ~Responder() {
        m_stop = true;
        m_thread.join();
    }

    bool Ok() const { return m_ok; }
    std::vector<Received> Requests() {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_requests;
    }

private:
    Script m_script;
    std::atomic<bool> m_stop{false};
    bool m_ok = false;
    std::mutex m_mutex;
    std::vector<Received> m_requests;
    std::thread m_thread;
};

// The type word a logic analyzer's discovery reply carries, written out here so that a wrong
// value in the finder shows up as an analyzer it never lists.
constexpr uint32_t kLogicAnalyzerType = 0xFE010111;

inline std::vector<uint8_t> DiscoveryReply(uint32_t type, uint16_t port, size_t length = 8,
                                           uint8_t first = 0x57) {
    std::vector<uint8_t> r = {first,
                              0x00,
                              uint8_t(type >> 24),
                              uint8_t(type >> 16),
                              uint8_t(type >> 8),
                              uint8_t(type),
                              uint8_t(port >> 8),
                              uint8_t(port)};
    r.resize(length, 0x33);
    return r;
}

} // namespace linktest
