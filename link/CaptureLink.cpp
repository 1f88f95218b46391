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
        ++m_count.passes;
        if (m_nState == 0)
            CommandStep();
        if (m_nState == 1)
            ReceiveBurst();
        if (m_bStop)
            break;
        // Nothing asked: nothing would be sent or read, so the pass's pause becomes a sleep
        // until a flag changes.
        if (m_nState == 0 && !Asked())
            WaitForRequest();
        else
            SleepMs(m_timings.pacingMs);
        if (m_bStop)
            break;
    }
    CloseSocket();
    m_bRunning = false; // the very last step
}

void CCaptureLink::SetFlag(std::atomic<bool>& flag, bool value) {
    {
        std::lock_guard<std::mutex> hold(m_wakeLock);
        flag = value;
    }
    m_wake.notify_all();
}

void CCaptureLink::WaitForRequest() {
    std::unique_lock<std::mutex> hold(m_wakeLock);
    if (Asked())
        return;
    ++m_count.idleWaits;
    m_bAsleep = true;
    m_wake.wait(hold, [this] { return Asked(); });
    m_bAsleep = false;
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
                in_addr parsed{};
                if (inet_pton(AF_INET, address.c_str(), &parsed) == 1)
                    m_count.adopted = LinkSender{parsed.s_addr, uint16_t(port)}.Packed();
                return true;
            }
        }
    }
}

bool CCaptureLink::OpenSocket(const std::string& address, int port) {
    CloseSocket();
    m_destValid = false;
    m_senderPort = 0;
    m_capturePort = 0;
    m_timeoutsInRow = 0;
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) == 1) {
        m_analyzerAddress = parsed.s_addr;
        m_destAddress = parsed.s_addr;
        m_destPort = static_cast<uint16_t>(port);
        m_commandPort = m_destPort;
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
            OnReceiveTimeOut();
            m_nState = 0; // time-out or error: the next pass sends the command again
            return;
        }
        if (from.sin_family != AF_INET || from.sin_addr.s_addr != m_analyzerAddress) {
            ++m_count.otherHost; // another host's datagram: no effect
        } else if (size_t(n) > wire::kDatagramBytes) {
            ++m_count.damaged; // no analyzer sends more; what follows its chunk is not its own
        } else {
            Take(buffer, size_t(n), ntohs(from.sin_port));
            if (m_nState == 0)
                return; // a capture was published
        }
        // A sender that never completes a capture must not hold the worker past an exit.
        if (m_bStop)
            return;
    }
}

bool CCaptureLink::FromTheAnalyzersPort(uint16_t port, uint8_t kind) {
    // Before the first capture completes any port of the analyzer's address may be its own,
    // but one capture is never made of two ports' datagrams.
    const bool ours = m_senderPort != 0 ? port == m_senderPort
                                        : kind == wire::kKindFirst || !m_assembler.Active() ||
                                              port == m_capturePort;
    if (!ours) {
        ++m_count.otherPort;
        if (m_count.ignoredSender == 0)
            m_count.ignoredSender = LinkSender{m_analyzerAddress, port}.Packed();
    }
    return ours;
}

void CCaptureLink::Take(const uint8_t* datagram, size_t length, uint16_t port) {
    if (!FromTheAnalyzersPort(port, length > 0 ? datagram[0] : 0))
        return;
    const CCaptureAssembler::Verdict verdict = m_assembler.Accept(datagram, length);
    switch (verdict) {
    case CCaptureAssembler::Verdict::Completed:
        ++m_count.datagrams;
        if (m_assembler.ChunksArrived() == 1)
            m_capturePort = port; // a capture of one datagram
        // The sender's port becomes the destination of all later commands; only a whole
        // capture tells it, so a stray or forged datagram never sends them astray.
        if (m_senderPort == 0) {
            m_senderPort = m_capturePort;
            m_destPort = m_senderPort;
        }
        m_timeoutsInRow = 0;
        Publish();
        m_nState = 0;
        return;
    case CCaptureAssembler::Verdict::Stored:
        ++m_count.datagrams;
        if (datagram[0] == wire::kKindFirst)
            m_capturePort = port;
        return;
    case CCaptureAssembler::Verdict::ForeignNumber:
        // Dropped, and the burst goes on: a pause here would let a stream of such datagrams
        // hold up the capture in progress.
        ++m_count.foreignNumber;
        return;
    case CCaptureAssembler::Verdict::TooLarge:
        ++m_count.tooLarge;
        return;
    case CCaptureAssembler::Verdict::Dropped:
        ++m_count.damaged;
        return;
    }
}

void CCaptureLink::OnReceiveTimeOut() {
    ++m_count.timeouts;
    // An analyzer silent this long may have restarted on another port: its next capture
    // tells the port anew, and commands go to its command port until then.
    if (m_senderPort != 0 && ++m_timeoutsInRow >= kRelearnTimeOuts) {
        m_senderPort = 0;
        m_destPort = m_commandPort;
        m_timeoutsInRow = 0;
    }
}

LinkCounters CCaptureLink::Counters() const {
    LinkCounters c;
    c.datagrams = m_count.datagrams;
    c.captures = m_count.captures;
    c.otherHost = m_count.otherHost;
    c.otherPort = m_count.otherPort;
    c.foreignNumber = m_count.foreignNumber;
    c.tooLarge = m_count.tooLarge;
    c.damaged = m_count.damaged;
    c.timeouts = m_count.timeouts;
    c.skipped = m_count.skipped;
    c.passes = m_count.passes;
    c.idleWaits = m_count.idleWaits;
    c.ignoredSender = LinkSender::Unpacked(m_count.ignoredSender);
    c.adopted = LinkSender::Unpacked(m_count.adopted);
    return c;
}

void CCaptureLink::WithPublished(const std::function<void(const CaptureView&)>& reader) const {
    // The capture never changes: the lock is needed only to take the reference.
    const CapturePtr capture = Published();
    reader(capture ? capture->View() : CaptureView{});
}

CapturePtr CCaptureLink::Published() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_published;
}

void CCaptureLink::Publish() {
    CapturePtr capture = m_pool.Publish(m_back, m_nextSerial, std::chrono::system_clock::now());
    if (!capture) {
        // No memory for the capture's bookkeeping: it is skipped, and the buffer is filled
        // again by the next one.
        ++m_count.skipped;
        m_assembler.Reset();
        m_trigAwaited = false;
        return;
    }
    ++m_nextSerial;
    // One exchange of references: nothing is allocated, copied or freed while readers wait.
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_published.swap(capture);
        m_publishedNumber.store(m_published->Number());
        m_publishedSerial.store(m_published->Serial());
    }
    capture.reset(); // the previous capture: its bytes go back to the pool unless still read
    m_back = m_pool.Take();
    m_assembler.Reset();
    m_trigAwaited = false;
    ++m_count.captures;
    m_listeners.Notify();
}
