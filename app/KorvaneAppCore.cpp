// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KorvaneAppCore.h"

#include "app/AnalyzerChooser.h"
#include "link/DeviceFinder.h"
#include "link/HostAddresses.h"
#include "platform/Sleep.h"
#include "platform/SocketLibrary.h"

#include <cstdio>
#include <utility>

// Takes an analyzer from discovery to a running worker and ends that worker at exit.
// SelectAnalyzer needs the sockets started; it probes, offers what it found and passes the choice
// to UseAnalyzer, which fixes the address on m_link before StartWorker hands over the adapter
// filter and starts the link. When nothing is found, it goes to StartWorker directly, with no
// address set.
bool CKorvaneAppCore::StartSockets(std::FILE* out) {
    int rc = SocketLibraryStartup();
    if (rc != 0) {
        std::fprintf(out, "WSAStartup failed: %d\n", rc);
        return false;
    }
    return true;
}

static int CountAnalyzers(const DeviceFinder& finder) {
    int count = 0;
    for (const DeviceEntry& e : finder.m_entries)
        if (e.type == DeviceFinder::kLogicAnalyzer)
            ++count;
    return count;
}

void CKorvaneAppCore::SelectAnalyzer(IAnalyzerChooser& chooser) {
    OfferAnalyzers(DiscoverAnalyzers(m_adapterFilter, m_link.Timings()), chooser);
}

DeviceFinder CKorvaneAppCore::DiscoverAnalyzers(std::vector<std::string> adapters,
                                                LinkTimings timings) {
    DeviceFinder finder(std::move(adapters), timings);
    finder.Discover();
    SleepMs(timings.pacingMs);
    finder.Discover();
    return finder;
}

void CKorvaneAppCore::OfferAnalyzers(const DeviceFinder& finder, IAnalyzerChooser& chooser) {
    chooser.SetTexts("Select FPGA", "Select wanted FPGA/Logic Analyzer", "");
    int count = CountAnalyzers(finder);
    if (count == 0) {
        // Nobody answered yet: the worker keeps searching and takes the first that does.
        StartWorker();
        chooser.DoModal();
        return;
    }
    for (int i = 0; i < count; ++i) {
        int port = 0;
        std::string address;
        finder.GetAnalyzer(i, port, address);
        chooser.AddCommandControl(kFirstAnalyzerId + i, address + ":" + std::to_string(port), true);
        // Two programs on one machine each offer both simulated analyzers: the note and the
        // port tell this machine's own from a board on the network.
        if (IsOwnAddress(address))
            chooser.SetCommandNote(kFirstAnalyzerId + i, "on this computer");
    }
    int id = chooser.DoModal();
    // Compared unsigned so that Cancel and every id below the first button fall outside.
    unsigned index = static_cast<unsigned>(id - kFirstAnalyzerId);
    if (index <= 990) {
        int port = 0;
        std::string address;
        if (finder.GetAnalyzer(static_cast<int>(index), port, address))
            UseAnalyzer(address, port);
    }
}

bool CKorvaneAppCore::UseAnalyzer(const std::string& address, int port) {
    if (!m_link.SetAnalyzer(address, port))
        return false; // the worker was started before
    return StartWorker();
}

bool CKorvaneAppCore::StartWorker() {
    m_link.SetAdapterFilter(m_adapterFilter);
    return m_link.Start();
}

int CKorvaneAppCore::ExitInstance() {
    if (m_exited)
        return 0;
    // Set before the wait, so the destructor's later call returns at once.
    m_exited = true;
    m_link.RequestStop();
    while (m_link.IsRunning())
        SleepMs(m_link.Timings().pacingMs);
    // Comes after the wait because the worker may use sockets until IsRunning turns false.
    SocketLibraryCleanup();
    return 0;
}
