// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windowed application object: owns the application core (and with it the acquisition
// engine) for the whole process, the simulated analyzer of --simulate and the main frame.
// Starts up and exits in the order the core and the frames rely on. User-interface thread.

#include "app/KorvaneAppCore.h"
#include "app/KorvaneOptions.h"

#include <memory>
#include <optional>
#include <thread>

class CMainFrame;
class QObject;
class SimAnalyzer;

class CKorvaneApp {
public:
    CKorvaneApp();
    ~CKorvaneApp();
    CKorvaneApp(const CKorvaneApp&) = delete;
    CKorvaneApp& operator=(const CKorvaneApp&) = delete;

    // Settings, main frame with its first document, sockets, analyzer selection. False
    // ends the process (the main frame or the named document could not be made).
    bool InitInstance(const KorvaneOptions& options);
    // Stops the worker and the simulator and cleans the socket library up. Runs once, also
    // after a start-up that failed half-way.
    int ExitInstance();
    // Discovery on a thread of its own, so that the window shows its document and answers
    // meanwhile; when both passes have ended, the chooser over the main frame and the worker
    // on the chosen analyzer, from the event loop.
    void BeginSelectAnalyzer();
    // Discovery runs (or has ended and the chooser is still to come).
    bool Discovering() const { return m_discovery.joinable(); }

    CMainFrame* MainFrame() const { return m_frame.get(); }

private:
    bool StartSimulator(int samplesLog2);
    void OfferAnalyzers();
    // The control server of --wcp-listen, --wcp-initiate or the setting wcp/listen.
    bool StartControl(const KorvaneOptions& options);

    CKorvaneAppCore m_core;
    std::unique_ptr<SimAnalyzer> m_sim;
    std::unique_ptr<CMainFrame> m_frame; // views read the engine: goes before it
    std::optional<DeviceFinder> m_found; // the discovery thread's, until it is joined
    std::thread m_discovery;
    // Takes the discovery's news to the event loop; goes first, so none comes after.
    std::unique_ptr<QObject> m_news;
    bool m_exited = false;
};
