#pragma once
// The acquisition engine: one worker thread that arms or triggers one analyzer, reassembles
// its capture datagrams and publishes each complete capture by exchanging buffers under
// m_lock. The user-interface thread only flips the atomic request flags and, holding m_lock,
// reads m_published (m_published.number may be polled without it). Started at most once per
// process: the starter sets m_bRunning, then creates a thread on CaptureThreadProc.

#include "link/CaptureAssembler.h"
#include "link/CaptureBuffer.h"
#include "model/CaptureView.h"
#include "platform/CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CCaptureLink : public ICaptureSource {
public:
    static constexpr uint8_t kCommand = 0xE2;
    static constexpr uint8_t kArm = 0xC2;
    static constexpr uint8_t kTrigNow = 0xC1;
    static constexpr int kReceiveTimeoutMs = 1000;
    static constexpr int kPassSleepMs = 10;
    static constexpr int kMinReceiveBuffer = 262140;
    static constexpr int kWantedReceiveBuffer = 32 << 20;
    static constexpr size_t kReceiveBytes = 2048;

    CCaptureLink();
    // Sets m_bStop, waits 200 ms for a worker to notice, and releases both capture buffers.
    ~CCaptureLink() override;
    CCaptureLink(const CCaptureLink&) = delete;
    CCaptureLink& operator=(const CCaptureLink&) = delete;

    // Thread entry: runs Work on the engine passed as the argument and returns 0.
    static unsigned CaptureThreadProc(void* engine);

    // The worker's body; runs until m_bStop is seen and clears m_bRunning as its last step.
    void Work();

    // Creates and configures the worker's UDP socket (closing one opened before) and makes
    // address:port the destination of commands. Worker thread only. False when the socket
    // cannot be created or the address is not dotted-decimal IPv4.
    bool OpenSocket(const std::string& address, int port);

    // The published capture number, without the lock.
    int32_t PublishedNumber() const override { return m_published.number.load(); }
    // Hands the published capture to reader while holding m_lock for the whole call.
    void WithPublished(const std::function<void(const CaptureView&)>& reader) const override;

    mutable CCriticalSection m_lock;
    CaptureBuffer m_published; // guarded by m_lock, except the atomic number

    std::string m_strAddress; // chosen analyzer, dotted decimal; empty = search by discovery
    int32_t m_nPort = 0;      // chosen analyzer's command port

    std::atomic<bool> m_bRunning{false};

    CaptureFill m_back; // the capture being filled; worker thread only

    std::atomic<bool> m_bRun{true};
    std::atomic<bool> m_bTrigNow{false};
    std::atomic<bool> m_bStop{false};
    int32_t m_nState = 0; // 0 = command, 1 = receive; worker thread only

    // Adapter addresses the worker's own discovery may probe from; empty = every adapter.
    // Written before the worker starts, like m_strAddress.
    std::vector<std::string> m_adapterFilter;

    // Receive buffer the system granted the worker's socket, in bytes of datagram data
    // (half the figure Linux reports, which includes its bookkeeping); 0 until opened.
    std::atomic<int32_t> m_rcvBufGranted{0};

    // Running totals for progress reports; written by the worker, read by anyone.
    std::atomic<uint64_t> m_statDatagrams{0}; // capture datagrams accepted from the analyzer
    std::atomic<uint64_t> m_statDropped{0}; // datagrams dropped (short, foreign, bad geometry ...)
    std::atomic<uint64_t> m_statPublished{0}; // captures published

private:
    void CloseSocket();
    void CommandStep();
    void ReceiveBurst();
    void Publish(int32_t trigger);
    void SendCommand(uint8_t command);
    bool Search(std::string& address, int& port);

    // Worker-thread state: the socket, the analyzer's address and the command destination,
    // and the reassembly of m_back.
    int m_socket = -1;
    uint32_t m_analyzerAddress = 0; // network byte order
    uint32_t m_destAddress = 0;     // network byte order
    uint16_t m_destPort = 0;        // host byte order
    bool m_destValid = false;
    CCaptureAssembler m_assembler{m_back};
};
