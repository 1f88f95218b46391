// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The acquisition engine: one worker thread that arms or triggers one analyzer, reassembles
// its capture datagrams and publishes each complete capture by exchanging buffers under its
// lock. The user-interface thread sets the analyzer before the start, starts the worker at
// most once and flips the request flags; readers are told of each published capture through
// Listen, and read it through WithPublished, which holds the lock for them. Everything public may
// be called from any thread unless its comment says otherwise; no caller ever takes the lock
// itself.
//
// Capture datagrams are taken only from the analyzer's address and from the one port its
// captures come from, learned from the first capture that completes; with Run off and nothing
// asked, the worker sleeps until a request flag changes.

#include "link/CaptureAssembler.h"
#include "link/CaptureBuffer.h"
#include "link/CapturePool.h"
#include "link/LinkCounters.h"
#include "link/LinkTimings.h"
#include "link/Protocol.h"
#include "model/CaptureView.h"
#include "platform/UdpSocket.h"

#include <atomic>
#include <condition_variable>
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
    // Asks the worker to end: it sees the request between datagrams and after every pass,
    // and a worker asleep for want of a request wakes for it.
    void RequestStop() { SetFlag(m_bStop, true); }
    // The worker is alive: from Start until its very last step.
    bool IsRunning() const { return m_bRunning; }

    // Continuous run: arm the analyzer again after every capture. On at construction.
    bool IsRunOn() const { return m_bRun; }
    void SetRun(bool on) { SetFlag(m_bRun, on); }
    // One trigger-now command at the worker's next command step; it is asked for again
    // after every receive time-out until a capture arrives.
    void RequestTrigNow() { SetFlag(m_bTrigNow, true); }
    bool IsTrigNowRequested() const { return m_bTrigNow; }
    // The worker sleeps for want of a request: nothing changes until a flag is set.
    bool IsAsleep() const { return m_bAsleep; }

    // Everything the worker counts, as one snapshot; each figure is read on its own, so two
    // of them may be a datagram apart.
    LinkCounters Counters() const;
    // Single running totals, for waits on one of them.
    uint64_t DatagramsAccepted() const { return m_count.datagrams; } // stored in a capture
    uint64_t DatagramsDropped() const { return Counters().Dropped(); }
    uint64_t CapturesPublished() const { return m_count.captures; }
    // Captures whose first datagram asked for more than the receiver takes (or for memory
    // that could not be had); each was dropped whole.
    uint64_t CapturesTooLarge() const { return m_count.tooLarge; }
    // Receive buffer the system granted the worker's socket, in bytes of datagram data
    // (half the figure Linux reports, which includes its bookkeeping); 0 until opened.
    int32_t ReceiveBufferGranted() const { return m_rcvBufGranted; }

    const LinkTimings& Timings() const { return m_timings; }

    // The published capture's number and serial, without the lock.
    int32_t PublishedNumber() const override { return m_publishedNumber.load(); }
    uint64_t PublishedSerial() const override { return m_publishedSerial.load(); }
    // A reference to the published capture; the lock is held only while it is taken.
    CapturePtr Published() const override;
    // Hands the published capture to reader (an empty one before the first), which may read
    // it for the whole call.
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
    // Whether the datagram from this port may belong to the analyzer's captures; counts it
    // when not. kind is the datagram's first byte.
    bool FromTheAnalyzersPort(uint16_t port, uint8_t kind);
    void Take(const uint8_t* datagram, size_t length, uint16_t port);
    void OnReceiveTimeOut();
    // Sleeps until Run, Trig Now or stop is set.
    void WaitForRequest();
    void SetFlag(std::atomic<bool>& flag, bool value);
    bool Asked() const { return m_bStop || m_bRun || m_bTrigNow || m_trigAwaited; }
    void Publish();
    void SendCommand(uint8_t command);
    bool Search(std::string& address, int& port);

    const LinkTimings m_timings;

    mutable std::mutex m_lock;
    CapturePtr m_published;                     // guarded by m_lock
    std::atomic<int32_t> m_publishedNumber{0};  // of m_published, for polling without it
    std::atomic<uint64_t> m_publishedSerial{0}; // of m_published; 0 before the first
    mutable CaptureListeners m_listeners;       // told after each publication, outside m_lock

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
    std::atomic<bool> m_bAsleep{false};

    // The flag setters notify under m_wakeLock, so a worker about to sleep cannot miss them.
    std::mutex m_wakeLock;
    std::condition_variable m_wake;

    std::atomic<int32_t> m_rcvBufGranted{0};
    // Written by the worker alone; read by anyone.
    struct Count {
        std::atomic<uint64_t> datagrams{0}, captures{0}, otherHost{0}, otherPort{0},
            foreignNumber{0}, tooLarge{0}, damaged{0}, timeouts{0}, skipped{0}, passes{0},
            idleWaits{0};
        std::atomic<uint64_t> ignoredSender{0}, adopted{0}; // LinkSender::Packed
    } m_count;

    // Worker thread only: the capture being filled and its reassembly, the state of the
    // loop, the socket, the analyzer's address and the command destination.
    CCapturePool m_pool;
    uint64_t m_nextSerial = 1;
    CaptureBuffer m_back;
    CCaptureAssembler m_assembler{m_back};
    int32_t m_nState = 0;       // 0 = command, 1 = receive
    bool m_trigAwaited = false; // a trigger-now was sent and no capture has come since
    UdpSocket m_socket;
    uint32_t m_analyzerAddress = 0; // network byte order
    uint32_t m_destAddress = 0;     // network byte order
    uint16_t m_destPort = 0;        // host byte order
    uint16_t m_commandPort = 0;     // the analyzer's command port, as given or found
    bool m_destValid = false;
    // The port the analyzer's captures come from, once a capture completed (0 before), the
    // port of the first datagram of the capture in progress, and the receive time-outs since
    // the last capture: after kRelearnTimeOuts of them the port is learned anew.
    static constexpr int kRelearnTimeOuts = 3;
    uint16_t m_senderPort = 0;
    uint16_t m_capturePort = 0;
    int m_timeoutsInRow = 0;
};
