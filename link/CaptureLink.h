// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The acquisition engine: one worker thread that arms or triggers one analyzer, reassembles
// its capture datagrams and publishes each complete capture by exchanging buffers under its
// lock. The user-interface thread sets the analyzer before the start, starts the worker at
// most once and flips the request flags; readers are told of each published capture through
// Listen, and read it through WithPublished, which holds the lock for them. Everything public may be called from
// any thread unless its comment says otherwise; no caller ever takes the lock itself.

#include "link/CaptureAssembler.h"
#include "link/CaptureBuffer.h"
#include "link/LinkTimings.h"
#include "link/Protocol.h"
#include "model/CaptureView.h"
#include "platform/UdpSocket.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CCaptureLink : public ICaptureSource {
public:
    static constexpr uint8_t kCommand = wire::kCommand;
    static constexpr uint8_t kArm = wire::kArm;
    static constexpr uint8_t kTrigNow = wire::kTrigNow;
    static constexpr int kMinReceiveBuffer = 262140;
    static constexpr int kWantedReceiveBuffer = 32 << 20;
    static constexpr size_t kReceiveBytes = 2048;

    explicit CCaptureLink(LinkTimings timings = {});
    // Stops the worker and waits for it: a receive may wait a whole capture receive time-out
    // and a search a whole discovery pass, and the worker writes into the engine until then.
    ~CCaptureLink() override;
    CCaptureLink(const CCaptureLink&) = delete;
    CCaptureLink& operator=(const CCaptureLink&) = delete;

    // Before the start, user-interface thread. The analyzer to use (an empty address: search
    // by discovery) and the adapters that search may probe from (empty: every adapter).
    // False, and nothing changes, once the worker was started.
    bool SetAnalyzer(const std::string& address, int port);
    bool SetAdapterFilter(std::vector<std::string> adapters);
    // The analyzer chosen before the start; what the worker finds by itself stays its own.
    const std::string& AnalyzerAddress() const { return m_strAddress; }
    int AnalyzerPort() const { return m_nPort; }

    // User-interface thread. Starts the worker, once per engine: the running flag is set
    // before the thread exists, so an exit right after the start waits for it; a failed
    // creation clears it again. False when started before or the thread cannot be created.
    bool Start();
    // Whether Start created the worker (it may have ended since).
    bool Started() const { return m_worker.joinable(); }
    // Asks the worker to end: it sees the request between datagrams and after every pass.
    void RequestStop() { m_bStop = true; }
    // The worker is alive: from Start until its very last step.
    bool IsRunning() const { return m_bRunning; }

    // Continuous run: arm the analyzer again after every capture. On at construction.
    bool IsRunOn() const { return m_bRun; }
    void SetRun(bool on) { m_bRun = on; }
    // One trigger-now command at the worker's next command step; it is asked for again
    // after every receive time-out until a capture arrives.
    void RequestTrigNow() { m_bTrigNow = true; }
    bool IsTrigNowRequested() const { return m_bTrigNow; }

    // Running totals for progress reports; written by the worker.
    uint64_t DatagramsAccepted() const { return m_statDatagrams; } // stored in a capture
    uint64_t DatagramsDropped() const { return m_statDropped; }    // short, foreign, stray ...
    uint64_t CapturesPublished() const { return m_statPublished; }
    // Captures whose first datagram asked for more than the receiver takes (or for memory
    // that could not be had); each was dropped whole.
    uint64_t CapturesTooLarge() const { return m_statTooLarge; }
    // Receive buffer the system granted the worker's socket, in bytes of datagram data
    // (half the figure Linux reports, which includes its bookkeeping); 0 until opened.
    int32_t ReceiveBufferGranted() const { return m_rcvBufGranted; }

    const LinkTimings& Timings() const { return m_timings; }

    // The published capture number, without the lock.
    int32_t PublishedNumber() const override { return m_publishedNumber.load(); }
    // Hands the published capture to reader while holding the lock for the whole call.
    void WithPublished(const std::function<void(const CaptureView&)>& reader) const override;
    uint64_t Listen(std::function<void()> listener) const override {
        return m_listeners.Add(std::move(listener));
    }
    void Unlisten(uint64_t key) const override { m_listeners.Remove(key); }

private:
    static unsigned CaptureThreadProc(void* engine);
    void Work();
    bool OpenSocket(const std::string& address, int port);
    void CloseSocket();
    void CommandStep();
    void ReceiveBurst();
    void Publish();
    void SendCommand(uint8_t command);
    bool Search(std::string& address, int& port);

    const LinkTimings m_timings;

    mutable std::mutex m_lock;
    CaptureBuffer m_published;                 // guarded by m_lock
    std::atomic<int32_t> m_publishedNumber{0}; // m_published.number, for polling without it
    mutable CaptureListeners m_listeners;      // told after each publication, outside m_lock

    // Written before the start only; read by the worker at its start.
    std::string m_strAddress;
    int32_t m_nPort = 0;
    std::vector<std::string> m_adapterFilter;
    bool m_startTried = false; // user-interface thread only
    std::thread m_worker;

    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bRun{true};
    std::atomic<bool> m_bTrigNow{false};
    std::atomic<bool> m_bStop{false};

    std::atomic<int32_t> m_rcvBufGranted{0};
    std::atomic<uint64_t> m_statDatagrams{0};
    std::atomic<uint64_t> m_statDropped{0};
    std::atomic<uint64_t> m_statPublished{0};
    std::atomic<uint64_t> m_statTooLarge{0};

    // Worker thread only: the capture being filled and its reassembly, the state of the
    // loop, the socket, the analyzer's address and the command destination.
    CaptureBuffer m_back;
    CCaptureAssembler m_assembler{m_back};
    int32_t m_nState = 0;       // 0 = command, 1 = receive
    bool m_trigAwaited = false; // a trigger-now was sent and no capture has come since
    UdpSocket m_socket;
    uint32_t m_analyzerAddress = 0; // network byte order
    uint32_t m_destAddress = 0;     // network byte order
    uint16_t m_destPort = 0;        // host byte order
    bool m_destValid = false;
};
