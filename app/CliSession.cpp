/*
 * Runs a console session from start to exit code: it opens the input document, optionally takes
 * captures into it, then writes the requested outputs. RunCliSession drives Acquire, which sets up
 * the application core and an analyzer, real or simulated, and hands over to TakeCaptures. That
 * loop polls the link's publish counter and passes each new capture to the document. The signal
 * handler and the loop share one flag, so an interrupt ends the polling but still lets the
 * clean-up and the file writing run. Capture lines go to stdout, while progress and errors go to
 * stderr.
 */
#include "app/CliSession.h"

#include "app/ConsoleChooser.h"
#include "app/KorvaneAppCore.h"
#include "model/KorvaneDoc.h"
#include "model/TestbenchWriter.h"
#include "model/TextWriter.h"
#include "model/VcdWriter.h"
#include "platform/Sleep.h"
#include "sim/SimAnalyzer.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// A type that a signal handler may write; volatile makes the polling loop read it afresh on each
// pass.
volatile std::sig_atomic_t g_interrupted = 0;

// Sets the flag and nothing more, since little else is allowed in a signal handler. TakeCaptures
// notices it on its next pass.
void OnInterrupt(int) {
    g_interrupted = 1;
}

void InstallInterruptHandlers() {
    // Zero flags mean no SA_RESTART, so a signal can break a blocking read instead of having it
    // resumed.
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

using Clock = std::chrono::steady_clock;

struct Progress {
    Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    uint64_t lastDatagrams = 0;
};

void ReportProgress(const CCaptureLink& link, uint64_t taken, Progress& p, bool force) {
    Clock::time_point now = Clock::now();
    // Seconds since the last report, which both limits output to one line a second and serves as
    // the divisor of the rate: 500 more datagrams over 2 s give 250/s.
    double since = std::chrono::duration<double>(now - p.last).count();
    if (!force && since < 1.0)
        return;
    uint64_t datagrams = link.DatagramsAccepted();
    // A forced report can follow the previous one at once, so a zero interval must not become a
    // divisor.
    double rate = since > 0 ? double(datagrams - p.lastDatagrams) / since : 0.0;
    std::fprintf(stderr,
                 "korvane-cli: %llu captures taken, %llu published, %llu datagrams "
                 "(%.0f/s), %llu dropped\n",
                 (unsigned long long)taken, (unsigned long long)link.CapturesPublished(),
                 (unsigned long long)datagrams, rate,
                 (unsigned long long)link.DatagramsDropped());
    p.last = now;
    p.lastDatagrams = datagrams;
}

// Takes captures until the count is reached or the user interrupts. Returns 0 or 130.
int TakeCaptures(const CliOptions& o, CKorvaneAppCore& app, CKorvaneDoc& doc) {
    CCaptureLink& link = app.m_link;
    // The counter's present value is the baseline, so only captures published from here on are
    // counted.
    uint64_t seen = link.CapturesPublished();
    uint64_t taken = 0;
    bool warnedBuffer = false;
    Progress progress;
    // A negative count means no limit; it is tested first, so the cast sees only values from zero
    // up.
    while (o.captures < 0 || taken < static_cast<uint64_t>(o.captures)) {
        if (g_interrupted)
            break;
        uint64_t published = link.CapturesPublished();
        if (published == seen) {
            SleepMs(1);
            if (!o.quiet)
                ReportProgress(link, taken, progress, false);
            continue;
        }
        // The link offers only the latest capture. With seen at 4 and published at 7, two are
        // reported as skipped and taken grows by one.
        if (published - seen > 1 && !o.quiet)
            std::fprintf(stderr,
                         "korvane-cli: %llu captures were published faster than "
                         "they could be taken; showing the latest\n",
                         (unsigned long long)(published - seen - 1));
        seen = published;

        int32_t number, samples, bits, trigger;
        // The figures are copied out in the callback, so the printing below needs no access to the
        // published capture.
        link.WithPublished([&](const CaptureView& capture) {
            doc.TakeCapture(capture);
            number = capture.number;
            samples = capture.samples;
            bits = capture.bitsPerSample;
            trigger = capture.triggerIndex;
        });
        ++taken;
        std::printf("capture number=%d samples=%d bits=%d trigger=%d\n", number, samples, bits,
                    trigger);
        // Flushed for each capture, so a program reading through a pipe sees the line at once.
        std::fflush(stdout);

        // Widened before multiplying: 20,000,000 samples of 128 bits are 2,560,000,000 bits, too
        // many for 32 bits, and give 320,000,000 bytes.
        long long bytes = static_cast<long long>(samples) * bits / 8;
        int32_t granted = link.ReceiveBufferGranted();
        // Warns once per run, and only when the granted size is known to be above zero.
        if (!warnedBuffer && granted > 0 && bytes > granted) {
            std::fprintf(stderr,
                         "korvane-cli: a capture of %lld bytes is larger than the receive "
                         "buffer of %d bytes the system granted; captures can be lost while "
                         "the worker is held up\n",
                         bytes, granted);
            warnedBuffer = true;
        }
        if (o.trigNow)
            app.OnTrigNow();
    }
    if (!o.quiet)
        ReportProgress(link, taken, progress, true);
    // 130 is 128 plus SIGINT's number 2; SIGTERM sets the same flag and so gives the same code.
    return g_interrupted ? 130 : 0;
}

// Returns 1 when no capturing could begin, otherwise the result of TakeCaptures. Each way out
// calls ExitInstance first.
int Acquire(const CliOptions& o, CKorvaneDoc& doc) {
    CKorvaneAppCore app;
    if (!app.StartSockets(stdout)) {
        app.ExitInstance(); // the clean-up runs even when the start failed
        return 1;
    }

    // Declared outside the branch so that the simulator keeps running through TakeCaptures.
    std::unique_ptr<SimAnalyzer> sim;
    if (o.simulate) {
        SimOptions so;
        so.bindAddress = "127.0.0.1";
        sim = std::make_unique<SimAnalyzer>(so);
        std::string error;
        if (!sim->Start(&error)) {
            std::fprintf(stderr, "korvane-cli: cannot start the simulated analyzer: %s\n",
                         error.c_str());
            app.ExitInstance();
            return 1;
        }
        app.m_adapterFilter = {"127.0.0.1"};
        if (!o.quiet)
            std::fprintf(stderr, "korvane-cli: simulated analyzer on 127.0.0.1:%u\n",
                         unsigned(sim->CommandPort()));
    } else {
        app.m_adapterFilter = o.adapters;
    }

    if (o.trigNow) {
        // Done before an analyzer is selected, so the run state and the first trigger request are
        // in place when the worker starts.
        app.m_link.SetRun(false);
        app.OnTrigNow();
    }

    if (!o.analyzerAddress.empty()) {
        app.UseAnalyzer(o.analyzerAddress, o.analyzerPort);
    } else {
        if (!o.quiet)
            std::fprintf(stderr, "korvane-cli: looking for analyzers...\n");
        CConsoleChooser chooser(stdin, stderr, isatty(STDIN_FILENO) != 0);
        app.SelectAnalyzer(chooser);
    }
    // Also reached when the user cancels the chooser, which leaves the worker unstarted.
    if (!app.WorkerStarted()) {
        std::fprintf(stderr, "korvane-cli: no analyzer chosen\n");
        app.ExitInstance();
        return 1;
    }

    int rc = TakeCaptures(o, app, doc);
    if (g_interrupted && !o.quiet)
        std::fprintf(stderr, "korvane-cli: interrupted; stopping the worker\n");
    // The application shuts down before the simulator stops, so the worker does not lose its peer
    // while still running.
    app.ExitInstance();
    if (sim)
        sim->Stop();
    return rc;
}

bool Report(bool ok, const std::string& path, const std::string& error, bool quiet,
            const char* what) {
    if (!ok)
        std::fprintf(stderr, "korvane-cli: %s\n", error.c_str());
    else if (!quiet)
        std::fprintf(stderr, "korvane-cli: %s written to %s\n", what, path.c_str());
    return ok;
}

} // namespace

int RunCliSession(const CliOptions& o) {
    InstallInterruptHandlers();
    // Under a file-size limit a write then fails with a message, instead of the signal ending
    // the process and leaving its temporary file behind.
    std::signal(SIGXFSZ, SIG_IGN);

    CKorvaneDoc doc;
    if (!o.docIn.empty()) {
        std::string error;
        if (!doc.OnOpenDocument(o.docIn, error)) {
            std::fprintf(stderr, "korvane-cli: %s: %s\n", o.docIn.c_str(), error.c_str());
            return 1;
        }
    }

    int rc = 0;
    // A count of zero skips the analyzer altogether, so the session just converts the document it
    // opened.
    if (o.captures != 0) {
        rc = Acquire(o, doc);
        // Only a failed start ends here; 130 goes on to the writers.
        if (rc == 1)
            return rc;
    }

    // Files are written after an interrupt too: what was captured is not thrown away.
    bool ok = true;
    // Report takes this by reference and reads it after the writer has run, so the message is the
    // writer's. Using &= keeps a failed output from stopping the later ones.
    std::string error;
    if (!o.saveTo.empty())
        ok &= Report(doc.OnSaveDocument(o.saveTo, error), o.saveTo, error, o.quiet, "document");
    if (!o.exportText.empty())
        ok &= Report(CTextWriter::Write(doc.m_signals, o.exportText, error), o.exportText, error,
                     o.quiet, "text export");
    if (!o.exportTestbench.empty())
        ok &= Report(CTestbenchWriter::Write(doc.m_signals, o.exportTestbench, error),
                     o.exportTestbench, error, o.quiet, "testbench");
    if (!o.exportVcd.empty())
        ok &= Report(CVcdWriter::Write(doc.m_signals, o.exportVcd, error, o.samplePeriod),
                     o.exportVcd, error, o.quiet, "value change dump");
    // A failed write takes precedence over 130 from an interrupt.
    if (!ok)
        return 1;
    return rc;
}
