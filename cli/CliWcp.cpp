// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliWcp.h"

#include "app/DocSidecar.h"
#include "app/ExitWatch.h"
#include "app/KorvaneAppCore.h"
#include "cli/CliSession.h"
#include "cli/ConsoleChooser.h"
#include "exchange/SrSession.h"
#include "model/BurstListener.h"
#include "model/KorvaneDoc.h"
#include "sim/SimAnalyzer.h"
#include "wcp/WcpFrontEnd.h"
#include "wcp/WcpServer.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>
#include <utility>

namespace {

// The console's side: one document, markers as numbers, no view to move.
class CConsoleFront : public IWcpFrontEnd {
public:
    // Document and application core are held by reference and must outlive this object; the
    // sidecar is its own.
    CConsoleFront(CKorvaneDoc& doc, CKorvaneAppCore& app, std::optional<double> runPeriod,
                  DocSidecar sidecar)
        : m_doc(doc), m_app(app), m_runPeriod(runPeriod), m_sidecar(std::move(sidecar)) {}

    CKorvaneDoc* Document() override { return &m_doc; }
    void DocumentChanged(CKorvaneDoc&) override {}
    // Any number other than 1 means the second marker, here and in SetMarker.
    int32_t Marker(int which) const override { return which == 1 ? m_marker1 : m_marker2; }
    // Every negative sample is stored as -1, the value both markers start with.
    void SetMarker(int which, int32_t sample) override {
        (which == 1 ? m_marker1 : m_marker2) = sample < 0 ? -1 : sample;
    }
    void CentreSample(int32_t) override {}
    void ShowRange(int32_t, int32_t) override {}
    void ZoomToFit() override {}
    void FocusSignal(CSignal&) override {}
    // The file is read into a document of its own first, so a failed open leaves the served
    // document, its path and its sidecar as they were.
    bool Load(const std::string& path, std::string& error) override {
        CKorvaneDoc fresh;
        if (!fresh.OnOpenDocument(path, error))
            return false;
        // The document's period comes from beside it, as --doc's does, unless the command
        // line gave the run one.
        DocSidecar sidecar;
        std::string message;
        ReadSidecar(path, sidecar, message);
        // A message from the sidecar is only printed: the document still loads, with whatever
        // period the sidecar then holds.
        if (!message.empty())
            std::fprintf(stderr, "korvane-cli: %s\n", message.c_str());
        Adopt(fresh);
        m_doc.SetPathName(path);
        m_doc.SetSamplePeriod(m_runPeriod ? m_runPeriod : sidecar.samplePeriodSeconds);
        // Moved only after the period was read from it. Save later writes over what this one
        // holds, so it must belong to the document now open.
        m_sidecar = std::move(sidecar);
        return true;
    }
    // Like Load, it goes through a fresh document, so a failed read changes nothing. Path, period
    // and m_sidecar are left alone.
    bool Reload(std::string& error) override {
        if (m_doc.GetPathName().empty()) {
            error = "the document has no file to read again";
            return false;
        }
        // The signals change; the period stays, as in the window.
        CKorvaneDoc fresh;
        if (!fresh.OnOpenDocument(m_doc.GetPathName(), error))
            return false;
        Adopt(fresh);
        return true;
    }
    bool Shutdown(std::string& error) override {
        if (m_doc.IsModified()) {
            error = "the document has unsaved changes; save it first (korvane.save)";
            return false;
        }
        // Queued, so the exit runs from the event loop after this call has returned to its caller.
        // The 0 ends exec() in RunWcpServe, which then closes down.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return true;
    }
    // The document is written before its sidecar, so false does not always mean nothing was saved:
    // the second message says that the document itself is on disk. SaveSidecar gets a copy, and
    // m_sidecar stays as it was read.
    bool Save(CKorvaneDoc& doc, const std::string& path, std::string& error) override {
        if (!doc.OnSaveDocument(path, error))
            return false;
        if (!SaveSidecar(path, doc, m_sidecar)) {
            error = "the document was saved, but not " + SidecarPath(path) + " beside it";
            return false;
        }
        return true;
    }
    // OnTrigRun is used as a toggle, so it is called only when the state differs from the one
    // asked for; asking twice for the same state does nothing the second time.
    void SetRun(bool on) override {
        if (m_app.IsRunChecked() != on)
            m_app.OnTrigRun();
    }
    void TrigNow() override { m_app.OnTrigNow(); }
    // Counts the captures taken into the one document there is, so the argument is not looked at.
    // Loading a file does not change it.
    uint64_t CaptureSerial(const CKorvaneDoc&) const override { return m_shown; }

    // A capture was taken into the document.
    void Shown() { ++m_shown; }

private:
    // The signals and trigger of another document; the period stays the run's.
    void Adopt(CKorvaneDoc& fresh) { m_doc.ReplaceSignals(std::move(fresh)); }

    CKorvaneDoc& m_doc;
    CKorvaneAppCore& m_app;
    std::optional<double> m_runPeriod; // --sample-period, over any document's own
    DocSidecar m_sidecar;              // read beside the document last opened
    int32_t m_marker1 = -1;
    int32_t m_marker2 = -1;
    uint64_t m_shown = 0;
};

} // namespace

int RunWcpServe(const CliOptions& o, CKorvaneDoc& doc) {
    // QCoreApplication keeps using argc and argv for as long as it lives, so they are locals
    // declared before it and destroyed after it.
    int argc = 1;
    char name[] = "korvane-cli";
    char* argv[] = {name, nullptr};
    QCoreApplication qapp(argc, argv);
    CExitWatch exitWatch;

    CKorvaneAppCore app;
    if (!app.StartSockets(stdout)) {
        app.ExitInstance();
        return kExitFailed;
    }
    // StartSimulated has already run the exit sequence when it returns null, which is why that
    // branch returns without calling ExitInstance as the other failures do.
    std::unique_ptr<SimAnalyzer> sim;
    if (o.simulate) {
        if (!(sim = StartSimulated(app)))
            return kExitFailed;
    } else {
        app.m_adapterFilter = o.adapters;
    }
    // Captures only when a command asks for them.
    if (app.IsRunChecked())
        app.OnTrigRun();

    // Stays as default-built when no document was named or the document is an sr session.
    DocSidecar sidecar;
    if (!o.docIn.empty() && !IsSrSessionPath(o.docIn)) {
        std::string said; // the session said it when it opened the document
        ReadSidecar(o.docIn, sidecar, said);
    }
    CConsoleFront front(doc, app, o.samplePeriodSeconds, std::move(sidecar));
    CWcpServer server(front);
    std::string error;
    // The port is taken before an analyzer is looked for, so a port that cannot be had ends the
    // run without a search or a question.
    if (!server.Listen(uint16_t(o.wcpListen), error)) {
        std::fprintf(stderr, "korvane-cli: %s\n", error.c_str());
        app.ExitInstance();
        return kExitFailed;
    }
    std::printf("WCP listening on 127.0.0.1:%u\n", unsigned(server.Port()));
    // Standard output is usually buffered in full when it is a pipe; without the flush a script
    // waiting for the port would not see the line yet.
    std::fflush(stdout);
    QObject::connect(&server, &CWcpServer::notice, [&](const QString& text) {
        std::fprintf(stderr, "korvane-cli: %s\n", qPrintable(text));
    });
    if (!o.quiet)
        QObject::connect(&server, &CWcpServer::connectionChanged, [](bool connected) {
            std::fprintf(stderr, "korvane-cli: WCP: %s\n",
                         connected ? "client connected" : "client gone");
        });

    // A given address wins even with --simulate; the simulated analyzer comes next, and only
    // without either is the chooser asked.
    if (!o.analyzerAddress.empty()) {
        app.UseAnalyzer(o.analyzerAddress, o.analyzerPort);
    } else if (sim) {
        app.UseAnalyzer("127.0.0.1", sim->CommandPort());
    } else {
        // Prompts go to standard error, which keeps standard output to the port and capture lines.
        CConsoleChooser chooser(stdin, stderr, isatty(STDIN_FILENO) != 0);
        app.SelectAnalyzer(chooser);
    }
    if (!app.WorkerStarted()) {
        std::fprintf(stderr, "korvane-cli: no analyzer chosen\n");
        app.ExitInstance();
        return kExitFailed;
    }

    // Belongs to this thread, so calls queued to it run in this thread's event loop and may touch
    // doc, front and server. Declared before the listener, it outlives it.
    QObject context;
    CBurstListener listener(
        app.m_link,
        [&context](std::function<void()> call) {
            QMetaObject::invokeMethod(&context, std::move(call), Qt::QueuedConnection);
        },
        [&] {
            // A capture of another word size, or one the document does not take, still gets its
            // output line but leaves taken false, so neither the serial nor the client hears of
            // it.
            bool taken = false;
            app.m_link.WithPublished([&](const CaptureView& capture) {
                // The signals read 32-bit words only.
                taken = capture.bitsPerSample == 32 && doc.TakeCapture(capture);
                if (!o.quiet)
                    std::printf("capture number=%d samples=%d bits=%d trigger=%d\n", capture.number,
                                capture.samples, capture.bitsPerSample, capture.triggerIndex);
            });
            std::fflush(stdout);
            if (taken) {
                // The serial is raised before the server is told, so a server that asks for it
                // then gets the new one.
                front.Shown();
                server.CaptureShown();
            }
        });

    // A request to quit made before exec() runs would not end the loop, so it is not entered when
    // the watch reports Early().
    if (!exitWatch.Early())
        QCoreApplication::exec();
    app.ExitInstance();
    if (sim)
        sim->Stop();
    // SIGINT, number 2, gives 130; a client's shutdown leaves no signal and gives kExitOk.
    return exitWatch.Signal() != 0 ? 128 + exitWatch.Signal() : kExitOk;
}
