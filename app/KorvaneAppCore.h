#pragma once
// The toolkit-free part of the application: owns the acquisition engine for the whole
// process, starts the socket library, selects an analyzer, starts the worker at most once,
// hosts Run and Trig Now, and stops the worker in order at exit. Both front ends build on it.
// User-interface thread only.

#include "link/CaptureLink.h"

#include <cstdio>
#include <string>
#include <vector>

class IAnalyzerChooser;
class DeviceFinder;

class CKorvaneAppCore {
public:
    static constexpr int kFirstAnalyzerId = 10;

    CKorvaneAppCore() = default;
    CKorvaneAppCore(const CKorvaneAppCore&) = delete;
    CKorvaneAppCore& operator=(const CKorvaneAppCore&) = delete;

    // Starts the socket library; on failure writes "WSAStartup failed: %d\n" to out.
    bool StartSockets(std::FILE* out = stdout);
    // Two discovery passes, the chooser, and the worker on the chosen analyzer. With no
    // analyzer answering, the worker starts at once and searches by itself.
    void SelectAnalyzer(IAnalyzerChooser& chooser);
    // Uses this analyzer without discovery and starts the worker.
    bool UseAnalyzer(const std::string& address, int port);
    // Starts the worker unless it was started before. The running flag is set before the
    // thread exists, so an exit right after the start waits for it.
    bool StartWorker();
    bool WorkerStarted() const { return m_workerStarted; }

    void OnTrigRun() { m_link.m_bRun = !m_link.m_bRun; }
    bool IsRunChecked() const { return m_link.m_bRun; }
    void OnTrigNow() { m_link.m_bTrigNow = true; }

    // Stop flag, wait for the worker in 10 ms steps, socket library clean-up.
    int ExitInstance();

    CCaptureLink m_link;
    // Adapter addresses discovery may probe from; empty = every adapter of the host.
    std::vector<std::string> m_adapterFilter;

private:
    bool m_workerStarted = false;
};
