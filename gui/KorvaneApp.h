// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windowed application object: owns the application core (and with it the acquisition
// engine) for the whole process, the simulated analyzer of --simulate and the main frame.
// Starts up and exits in the order the core and the frames rely on. User-interface thread.

#include "app/KorvaneAppCore.h"
#include "app/KorvaneOptions.h"

#include <memory>

class CMainFrame;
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
    // Discovery, the chooser over the main frame, and the worker on the chosen analyzer.
    void SelectAnalyzer();

    CMainFrame* MainFrame() const { return m_frame.get(); }

private:
    bool StartSimulator(int samplesLog2);

    CKorvaneAppCore m_core;
    std::unique_ptr<SimAnalyzer> m_sim;
    std::unique_ptr<CMainFrame> m_frame; // views read the engine: goes before it
    bool m_exited = false;
};
