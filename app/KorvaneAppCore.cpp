#include "app/KorvaneAppCore.h"

#include "app/AnalyzerChooser.h"
#include "link/DeviceFinder.h"
#include "platform/Sleep.h"
#include "platform/SocketLibrary.h"

#include <cstdio>
#include <system_error>
#include <thread>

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
    chooser.SetTexts("Select FPGA", "Select wanted FPGA/Logic Analyzer", "");

    DeviceFinder finder(m_adapterFilter);
    finder.Discover();
    SleepMs(10);
    finder.Discover();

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
    if (m_workerStarted)
        return false;
    m_link.m_strAddress = address;
    m_link.m_nPort = port;
    return StartWorker();
}

bool CKorvaneAppCore::StartWorker() {
    if (m_workerStarted)
        return false;
    m_workerStarted = true;
    m_link.m_adapterFilter = m_adapterFilter;
    m_link.m_bRunning = true;
    try {
        std::thread(&CCaptureLink::CaptureThreadProc, &m_link).detach();
    } catch (const std::system_error&) {
        m_link.m_bRunning = false;
        return false;
    }
    return true;
}

int CKorvaneAppCore::ExitInstance() {
    m_link.m_bStop = true;
    while (m_link.m_bRunning)
        SleepMs(10);
    SocketLibraryCleanup();
    return 0;
}
