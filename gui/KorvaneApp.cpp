// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/KorvaneApp.h"

#include "gui/LinkStatus.h"
#include "gui/MainFrame.h"
#include "gui/TaskDialog.h"
#include "gui/WcpWindow.h"
#include "sim/SimAnalyzer.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>

#include <cstdio>

CKorvaneApp::CKorvaneApp() = default;

CKorvaneApp::~CKorvaneApp() {
    ExitInstance();
}

bool CKorvaneApp::InitInstance(const KorvaneOptions& options) {
    // The toolkit keeps its state (recent files, bars) under these names.
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvane"));

    // The frame carries the document template and reads the recent-file list.
    m_frame = std::make_unique<CMainFrame>(m_core);

    // The document named on the command line, or a new one.
    if (!options.file.isEmpty() ? m_frame->OpenDocumentFile(options.file) == nullptr
                                : m_frame->OnFileNew() == nullptr)
        return false;
    m_frame->ShowPlaced();
    // Before discovery and the chooser, whose waits the server's client may then fill.
    if (!StartControl(options))
        return false;

    if (options.simulate && !StartSimulator(options.simulatedSamplesLog2))
        return false;
    if (!m_core.StartSockets(stdout))
        return true; // runs on without selection and without a worker
    if (!options.analyzerAddress.isEmpty()) {
        m_core.UseAnalyzer(options.analyzerAddress.toStdString(), options.analyzerPort);
    } else if (m_sim && (options.wcpListen >= 0 || options.wcpInitiate >= 0)) {
        // A script drives this run: nobody is there to answer the chooser, and the simulated
        // analyzer is the one it would offer.
        m_core.UseAnalyzer("127.0.0.1", m_sim->CommandPort());
    } else {
        BeginSelectAnalyzer();
    }
    return true;
}

bool CKorvaneApp::StartControl(const KorvaneOptions& options) {
    int listen = options.wcpListen;
    // Off unless asked for: the setting serves every start of the program.
    if (listen < 0 && options.wcpInitiate < 0) {
        const QVariant port = QSettings().value(QStringLiteral("wcp/listen"));
        bool ok = false;
        const int p = port.toInt(&ok);
        if (port.isValid() && ok && p >= 0 && p <= 65535)
            listen = p;
    }
    if (options.wcpInitiate > 0)
        m_frame->Wcp()->Initiate(uint16_t(options.wcpInitiate));
    if (listen >= 0) {
        std::string error;
        if (!m_frame->Wcp()->Listen(uint16_t(listen), error)) {
            std::fprintf(stderr, "korvane: %s\n", error.c_str());
            QMessageBox::critical(m_frame.get(), QStringLiteral("Korvane"),
                                  QString::fromStdString(error));
            return false;
        }
    }
    return true;
}

bool CKorvaneApp::StartSimulator(int samplesLog2) {
    SimOptions so;
    so.bindAddress = "127.0.0.1";
    so.b6 = 2; // 32-bit sample words
    so.b7 = samplesLog2;
    m_sim = std::make_unique<SimAnalyzer>(so);
    std::string error;
    if (!m_sim->Start(&error)) {
        m_sim.reset();
        QMessageBox::critical(m_frame.get(), QStringLiteral("Korvane"),
                              QStringLiteral("Cannot start the simulated analyzer: %1")
                                  .arg(QString::fromStdString(error)));
        return false;
    }
    // Discovery then finds the simulated analyzer and nothing on a real network.
    m_core.m_adapterFilter = {"127.0.0.1"};
    return true;
}

void CKorvaneApp::BeginSelectAnalyzer() {
    if (m_discovery.joinable())
        return;
    m_news = std::make_unique<QObject>();
    // The passes block for a second each: on the window's thread nothing would be drawn or
    // answered until they end.
    m_discovery =
        std::thread([this, adapters = m_core.m_adapterFilter, timings = m_core.m_link.Timings()] {
            m_found = CKorvaneAppCore::DiscoverAnalyzers(adapters, timings);
            QMetaObject::invokeMethod(
                m_news.get(), [this] { OfferAnalyzers(); }, Qt::QueuedConnection);
        });
}

void CKorvaneApp::OfferAnalyzers() {
    if (m_discovery.joinable())
        m_discovery.join();
    if (!m_found || m_exited)
        return;
    const DeviceFinder found = std::move(*m_found);
    m_found.reset();
    CTaskDialog chooser(m_frame.get());
    m_core.OfferAnalyzers(found, chooser);
    // Cancelled: no worker runs, so Run and Trig Now have nothing to ask; say why they stay
    // silent.
    if (!m_core.WorkerStarted())
        m_frame->statusBar()->showMessage(QStringLiteral(
            "No analyzer chosen: no capture will arrive until Korvane is started again"));
    m_frame->LinkStatus()->Wake();
}

int CKorvaneApp::ExitInstance() {
    if (m_exited)
        return 0;
    m_exited = true;
    // Ended by a signal the window never closed: its place is kept all the same.
    if (m_frame != nullptr && m_frame->isVisible())
        m_frame->SavePlacement();
    // A pass ends a second after it began at most; the worker is not started after it.
    if (m_discovery.joinable())
        m_discovery.join();
    const int rc = m_core.ExitInstance();
    if (m_sim)
        m_sim->Stop();
    return rc;
}
