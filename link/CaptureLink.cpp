// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/CaptureLink.h"

#include "link/DeviceFinder.h"
#include "link/ReceiveTimeout.h"
#include "platform/Sleep.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <exception>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

CCaptureLink::CCaptureLink(LinkTimings timings) : m_timings(timings) {}

CCaptureLink::~CCaptureLink() {
    RequestStop();
    if (m_worker.joinable())
        m_worker.join();
}

bool CCaptureLink::SetAnalyzer(const std::string& address, int port) {
    if (m_startTried)
        return false;
    m_strAddress = address;
    m_nPort = port;
    return true;
}

bool CCaptureLink::SetAdapterFilter(std::vector<std::string> adapters) {
    if (m_startTried)
        return false;
    m_adapterFilter = std::move(adapters);
    return true;
}

bool CCaptureLink::Start() {
    if (m_startTried)
        return false;
    m_startTried = true;
    m_bRunning = true;
    try {
        m_worker = std::thread(&CCaptureLink::CaptureThreadProc, this);
    } catch (const std::exception&) {
        m_bRunning = false;
        return false;
    }
    return true;
}

unsigned CCaptureLink::CaptureThreadProc(void* engine) {
    static_cast<CCaptureLink*>(engine)->Work();
    return 0;
}

void CCaptureLink::Work() {
    // m_bStop is deliberately not cleared here and m_bRunning was set by Start: an exit that
    // comes before this line must still stop the worker, and must wait for it.
    std::string address = m_strAddress;
    int port = m_nPort;
    if (m_bStop || (address.empty() && !Search(address, port))) {
        m_bRunning = false;
        return;
    }

    OpenSocket(address, port);
    for (;;) {
        if (m_nState == 0)
            CommandStep();
        if (m_nState == 1)
            ReceiveBurst();
        SleepMs(m_timings.pacingMs);
        if (m_bStop)
            break;
    }
    CloseSocket();
    m_bRunning = false; // the very last step
}

bool CCaptureLink::Search(std::string& address, int& port) {
    auto finder = std::make_unique<DeviceFinder>(m_adapterFilter, m_timings);
    for (;;) {
        if (m_bStop)
            return false;
        finder->Discover();
        for (const DeviceEntry& e : finder->m_entries) {
            if (e.type == DeviceFinder::kLogicAnalyzer) {
                address = e.address;
                port = e.port;
                return true;
            }
        }
    }
}

bool CCaptureLink::OpenSocket(const std::string& address, int port) {
    CloseSocket();
    m_destValid = false;
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) == 1) {
        m_analyzerAddress = parsed.s_addr;
        m_destAddress = parsed.s_addr;
        m_destPort = static_cast<uint16_t>(port);
        m_destValid = true;
    }

    if (!m_socket.Create())
        return false;

    const timeval timeout = ReceiveTimeout(m_timings.captureReceiveMs);
    if (setsockopt(m_socket.Fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0)
        perror("Error");

    // A capture arrives at wire speed while the worker may be blocked on the lock: ask for
    // room for a whole large capture. SO_RCVBUFFORCE passes the system's cap where the
    // process may do so; SO_RCVBUF is capped silently otherwise.
    int wanted = kWantedReceiveBuffer;
    static_assert(kWantedReceiveBuffer >= kMinReceiveBuffer);
    if (setsockopt(m_socket.Fd(), SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) != 0 &&
        setsockopt(m_socket.Fd(), SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted) != 0)
        perror("Error");
    int granted = 0;
    socklen_t length = sizeof granted;
    if (getsockopt(m_socket.Fd(), SOL_SOCKET, SO_RCVBUF, &granted, &length) == 0)
        m_rcvBufGranted = granted / 2; // Linux doubles the figure for its own bookkeeping
    return m_destValid;
}

void CCaptureLink::CloseSocket() {
    m_socket.Close();
}

void CCaptureLink::SendCommand(uint8_t command) {
    if (!m_socket.IsOpen() || !m_destValid)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = m_destAddress;
    to.sin_port = htons(m_destPort);
    const uint8_t datagram[2] = {kCommand, command};
    // A failed send is left to the receive time-out, which brings the command back.
    (void)m_socket.SendTo(to, datagram, sizeof datagram);
}

void CCaptureLink::CommandStep() {
    // A trigger that brought no capture (the command or a datagram lost, the analyzer not yet
    // listening) is asked for again after the receive time-out, as an arm is.
    if (m_bTrigNow.exchange(false) || m_trigAwaited) {
        SendCommand(kTrigNow);
        m_trigAwaited = true;
        m_nState = 1;
    } else if (m_bRun) {
        SendCommand(kArm);
        SendCommand(kArm);
        SendCommand(kArm);
        m_nState = 1;
    }
}

void CCaptureLink::ReceiveBurst() {
    alignas(64) uint8_t buffer[kReceiveBytes];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = recvfrom(m_socket.Fd(), buffer, sizeof buffer, 0,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            m_nState = 0; // time-out or error: the next pass sends the command again
            return;
        }
        if (from.sin_family != AF_INET || from.sin_addr.s_addr != m_analyzerAddress) {
            ++m_statDropped; // another host's datagram: no effect
        } else {
            const CCaptureAssembler::Verdict verdict = m_assembler.Accept(buffer, size_t(n));
            // Only a datagram that belongs to a capture tells where the analyzer speaks from:
            // a damaged or stray one must not send every later command astray.
            if (verdict == CCaptureAssembler::Verdict::Stored ||
                verdict == CCaptureAssembler::Verdict::Completed)
                m_destPort = ntohs(from.sin_port);
            switch (verdict) {
            case CCaptureAssembler::Verdict::Completed:
                ++m_statDatagrams;
                Publish();
                m_nState = 0;
                return;
            case CCaptureAssembler::Verdict::Stored:
                ++m_statDatagrams;
                break;
            case CCaptureAssembler::Verdict::ForeignNumber:
                ++m_statDropped;
                return; // state stays 1: receiving goes on after the pass's pause
            case CCaptureAssembler::Verdict::TooLarge:
                ++m_statTooLarge;
                ++m_statDropped;
                break;
            case CCaptureAssembler::Verdict::Dropped:
                ++m_statDropped;
                break;
            }
        }
        // A sender that never completes a capture must not hold the worker past an exit.
        if (m_bStop)
            return;
    }
}

void CCaptureLink::WithPublished(const std::function<void(const CaptureView&)>& reader) const {
    std::lock_guard<std::mutex> hold(m_lock);
    CaptureView view;
    view.data = m_published.data.get();
    view.samples = m_published.samples;
    view.bitsPerSample = m_published.bitsPerSample;
    view.triggerIndex = m_published.triggerIndex;
    view.number = m_published.number;
    // Readers never trust the header fields for the extent: only what was allocated.
    const size_t need =
        (size_t(std::max(view.samples, 0)) * size_t(std::max(view.bitsPerSample, 0)) + 7) / 8;
    view.bytes = view.data != nullptr ? std::min(need, size_t(std::max(m_published.size, 0))) : 0;
    reader(view);
}

void CCaptureLink::Publish() {
    // One exchange of owners and integers: nothing is allocated or copied while readers wait.
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::swap(m_published, m_back);
        m_publishedNumber.store(m_published.number);
    }
    m_assembler.Reset(); // m_back now holds the previously published buffer
    m_trigAwaited = false;
    ++m_statPublished;
    m_listeners.Notify();
}
