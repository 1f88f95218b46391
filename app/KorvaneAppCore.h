// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolkit-free part of the application: owns the acquisition engine for the whole
// process, starts the socket library, selects an analyzer, starts the worker at most once,
// hosts Run and Trig Now, and stops the worker in order at exit. Both front ends build on it.
// The exit sequence runs once: from ExitInstance, or from the destructor when start-up ended
// half-way without it. User-interface thread only.

#include "link/CaptureLink.h"
#include "link/DeviceFinder.h"

#include <cstdio>
#include <string>
#include <vector>

class IAnalyzerChooser;

class CKorvaneAppCore {
public:
    static constexpr int kFirstAnalyzerId = 10;

    explicit CKorvaneAppCore(LinkTimings timings = {}) : m_link(timings) {}
    ~CKorvaneAppCore() { ExitInstance(); }
    CKorvaneAppCore(const CKorvaneAppCore&) = delete;
    CKorvaneAppCore& operator=(const CKorvaneAppCore&) = delete;

    // Starts the socket library; on failure writes "WSAStartup failed: %d\n" to out.
    bool StartSockets(std::FILE* out = stdout);
    // Two discovery passes, the chooser, and the worker on the chosen analyzer. With no
    // analyzer answering, the worker starts at once and searches by itself.
    void SelectAnalyzer(IAnalyzerChooser& chooser);
    // The selection's two discovery passes alone. Uses nothing of a core but what it is given,
    // so any thread may run it: the window runs it beside its own thread and paints meanwhile.
    static DeviceFinder DiscoverAnalyzers(std::vector<std::string> adapters, LinkTimings timings);
    // The rest of the selection over what the passes found: the chooser, then the worker.
    void OfferAnalyzers(const DeviceFinder& finder, IAnalyzerChooser& chooser);
    // Uses this analyzer without discovery and starts the worker.
    bool UseAnalyzer(const std::string& address, int port);
    // Starts the worker on the engine unless it was started before (see CCaptureLink::Start).
    bool StartWorker();
    bool WorkerStarted() const { return m_link.Started(); }

    void OnTrigRun() { m_link.SetRun(!m_link.IsRunOn()); }
    bool IsRunChecked() const { return m_link.IsRunOn(); }
    void OnTrigNow() { m_link.RequestTrigNow(); }

    // Stop flag, wait for the worker in pacing steps (a search ends its current discovery
    // pass first), socket library clean-up. Only the first call does anything.
    int ExitInstance();

    CCaptureLink m_link;
    // Adapter addresses discovery may probe from; empty = every adapter of the host.
    std::vector<std::string> m_adapterFilter;

private:
    bool m_exited = false;
};
