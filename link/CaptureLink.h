#pragma once
// The acquisition engine: one worker thread that arms or triggers one analyzer, reassembles
// its capture datagrams and publishes each complete capture by exchanging buffers under
// m_lock. The user-interface thread only flips the atomic request flags and, holding m_lock,
// reads m_published. Started at most once per process (see StartWorker in app/).

#include "link/CaptureBuffer.h"
#include "platform/CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CCaptureLink {
public:
    CCaptureLink();
    ~CCaptureLink();
    CCaptureLink(const CCaptureLink&) = delete;
    CCaptureLink& operator=(const CCaptureLink&) = delete;

    // Thread entry: runs Work on the engine passed as the argument and returns 0.
    static unsigned CaptureThreadProc(void* engine);

    // The worker's body; runs until m_bStop is seen.
    void Work();

    // Creates and configures the worker's UDP socket; fills the command destination.
    bool OpenSocket(const std::string& address, int port);

    CCriticalSection m_lock;
    CaptureBuffer m_published;

    std::string m_strAddress; // chosen analyzer, dotted decimal; empty = search by discovery
    int32_t m_nPort = 0;      // chosen analyzer's command port

    std::atomic<bool> m_bRunning{false};

    struct BackBuffer {
        uint8_t* data = nullptr;
        int32_t size = 0;
        int32_t bitsPerSample = 0;
        int32_t samples = 0;
        int32_t number = 0;
    } m_back;

    std::atomic<bool> m_bRun{true};
    std::atomic<bool> m_bTrigNow{false};
    std::atomic<bool> m_bStop{false};
    int32_t m_nState = 0; // 0 = command, 1 = receive; worker thread only

    // Adapter addresses the worker's own discovery may probe from; empty = every adapter.
    // Written before the worker starts, like m_strAddress.
    std::vector<std::string> m_adapterFilter;

    // Receive buffer the system granted the worker's socket, in bytes (0 until opened).
    std::atomic<int32_t> m_rcvBufGranted{0};

    // Running totals for progress reports; written by the worker, read by anyone.
    std::atomic<uint64_t> m_statDatagrams{0}; // capture datagrams accepted from the analyzer
    std::atomic<uint64_t> m_statDropped{0};   // datagrams dropped (short, foreign, bad geometry ...)
    std::atomic<uint64_t> m_statPublished{0}; // captures published

private:
    // Worker-thread state (socket, destination, assembler) lives in the .cpp.
    struct Worker;
    void ReceiveBurst(Worker& w);
    void Publish(int32_t trigger);
};
