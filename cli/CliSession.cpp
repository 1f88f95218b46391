// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliSession.h"
#include "cli/CliWcp.h"

#include "app/DocSidecar.h"
#include "app/KorvaneAppCore.h"
#include "cli/CliDecode.h"
#include "cli/CliMeasure.h"
#include "cli/CliOutputs.h"
#include "cli/CliPicture.h"
#include "cli/CliWatch.h"
#include "cli/ConsoleChooser.h"
#include "decode/DocumentWords.h"
#include "exchange/SrSession.h"
#include "model/DocCommands.h"
#include "model/KorvaneDoc.h"
#include "model/TestbenchWriter.h"
#include "model/TextWriter.h"
#include "model/VcdWriter.h"
#include "model/WaveDromWriter.h"
#include "sim/SimAnalyzer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The number of the signal that interrupted the run, 0 while none has.
volatile std::sig_atomic_t g_interrupted = 0;
// Ends a decode at the chunk in hand; cleared when the decode starts, so the interrupt that
// ended the captures lets their decode run.
std::atomic<bool> g_cancelDecode{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int signo) {
    g_interrupted = signo;
    g_cancelDecode.store(true);
}

// A closed terminal or ssh session (SIGHUP) ends the run as Ctrl+C does: its files written.
void InstallInterruptHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    for (const int signo : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signo, &sa, nullptr);
}

using Clock = std::chrono::steady_clock;

// Hands everything to the console chooser and keeps what discovery offered and what was
// chosen, for the diagnosis of a quiet analyzer.
class CRecordingChooser : public IAnalyzerChooser {
public:
    explicit CRecordingChooser(IAnalyzerChooser& inner) : m_inner(inner) {}

    void SetTexts(const std::string& title, const std::string& mainInstruction,
                  const std::string& content) override {
        m_inner.SetTexts(title, mainInstruction, content);
    }
    void AddCommandControl(int id, const std::string& caption, bool enabled) override {
        m_inner.AddCommandControl(id, caption, enabled);
        ++m_outcome.answered;
        if (m_firstId == 0)
            m_firstId = id;
        m_captions.push_back(caption);
    }
    int DoModal() override {
        const int id = m_inner.DoModal();
        m_outcome.kind = m_captions.empty() ? DiscoveryOutcome::Kind::NoneAnswered
                                            : DiscoveryOutcome::Kind::Chosen;
        const unsigned index = static_cast<unsigned>(id - m_firstId);
        if (!m_captions.empty() && index < m_captions.size())
            m_outcome.analyzer = m_captions[index];
        return id;
    }

    const DiscoveryOutcome& Outcome() const { return m_outcome; }

private:
    IAnalyzerChooser& m_inner;
    DiscoveryOutcome m_outcome;
    int m_firstId = 0;
    std::vector<std::string> m_captions;
};

// The capture the document holds, and the last one published.
struct Taken {
    uint64_t count = 0;         // captures published during the run
    bool held = false;          // the document holds a capture of this run
    int32_t heldNumber = 0;     // ... with this number
    int32_t lastNumber = 0;     // the last capture published
    int32_t lastBits = 0;       // ... and its sample width
    uint64_t historyNumber = 0; // the last capture-N.KRVN written under --history-dir
    bool historyFailed = false; // a capture could not be kept there
};

struct Progress {
    Clock::time_point last = Clock::now();
    uint64_t lastDatagrams = 0;
};

void ReportProgress(const LinkCounters& counts, uint64_t taken, Progress& p, bool force) {
    const Clock::time_point now = Clock::now();
    const double since = std::chrono::duration<double>(now - p.last).count();
    if (!force && since < 1.0)
        return;
    const double rate = since > 0 ? double(counts.datagrams - p.lastDatagrams) / since : 0.0;
    std::fprintf(stderr,
                 "korvane-cli: %llu captures taken, %llu published, %llu datagrams "
                 "(%.0f/s), %llu dropped\n",
                 (unsigned long long)taken, (unsigned long long)counts.captures,
                 (unsigned long long)counts.datagrams, rate, (unsigned long long)counts.Dropped());
    p.last = now;
    p.lastDatagrams = counts.datagrams;
}

// Wakes the capture loop when the engine publishes, instead of a poll every millisecond. The
// loop still looks around at least every kLookAroundMs: for an interrupt (a signal handler may
// not notify), the time-out and the progress line.
class PublishedNews {
public:
    static constexpr int kLookAroundMs = 50;

    explicit PublishedNews(const CCaptureLink& link)
        : m_link(link), m_key(link.Listen([this] {
              {
                  std::lock_guard<std::mutex> hold(m_lock);
                  ++m_news;
              }
              m_arrived.notify_one();
          })) {}
    ~PublishedNews() { m_link.Unlisten(m_key); }
    PublishedNews(const PublishedNews&) = delete;
    PublishedNews& operator=(const PublishedNews&) = delete;

    // Returns when a capture was published since the last call, or after kLookAroundMs.
    void Wait() {
        std::unique_lock<std::mutex> hold(m_lock);
        m_arrived.wait_for(hold, std::chrono::milliseconds(kLookAroundMs),
                           [this] { return m_news != m_taken; });
        m_taken = m_news;
    }

private:
    const CCaptureLink& m_link;
    std::mutex m_lock;
    std::condition_variable m_arrived;
    uint64_t m_news = 0;  // guarded by m_lock
    uint64_t m_taken = 0; // guarded by m_lock
    uint64_t m_key;
};

// Takes the newly published capture into the document when the signals can read it.
void TakeOne(CCaptureLink& link, CKorvaneDoc& doc, Taken& taken, int32_t& samples) {
    int32_t trigger = 0;
    bool skipped = false;
    link.WithPublished([&](const CaptureView& capture) {
        // The signals read 32-bit words only; a capture of another width would leave them
        // as they are while moving the trigger, so the document keeps one whole capture.
        if (capture.bitsPerSample == 32) {
            if (doc.TakeCapture(capture)) {
                taken.held = true;
                taken.heldNumber = capture.number;
            } else {
                skipped = true;
            }
        }
        taken.lastNumber = capture.number;
        taken.lastBits = capture.bitsPerSample;
        samples = capture.samples;
        trigger = capture.triggerIndex;
    });
    ++taken.count;
    std::printf("capture number=%d samples=%d bits=%d trigger=%d\n", taken.lastNumber, samples,
                taken.lastBits, trigger);
    std::fflush(stdout);
    if (skipped) {
        std::fprintf(stderr,
                     "korvane-cli: capture %d skipped: not enough memory for its values; the "
                     "document keeps the capture before it\n",
                     taken.lastNumber);
    }
}

// Keeps the capture just taken as its own document under --history-dir.
void KeepInHistory(const CliOptions& o, CKorvaneDoc& doc, Taken& taken) {
    if (o.historyDir.empty() || !taken.held || taken.heldNumber != taken.lastNumber)
        return;
    const std::string path = HistoryPath(o.historyDir, ++taken.historyNumber);
    std::string error;
    if (!doc.OnSaveDocument(path, error)) {
        std::fprintf(stderr, "korvane-cli: capture %d not kept: %s: %s\n", taken.lastNumber,
                     path.c_str(), error.c_str());
        taken.historyFailed = true;
    }
}

// Takes captures until the count is reached, the user interrupts or --timeout passes.
// Returns kExitOk, kExitInterrupted or kExitTimedOut.
// `before` are the engine's counts from before the worker started: a capture that completes
// before this loop begins is still taken (with Trig Now nothing would ask for the next).
int TakeCaptures(const CliOptions& o, CKorvaneAppCore& app, CKorvaneDoc& doc,
                 const DiscoveryOutcome& discovery, const LinkCounters& before, Taken& taken) {
    CCaptureLink& link = app.m_link;
    LinkCounters counts = before;
    uint64_t seen = counts.captures;
    uint64_t tooLargeSeen = counts.tooLarge;
    bool warnedBuffer = false;
    Progress progress;
    CCaptureWatch watch(o.timeoutSeconds, Clock::now(), counts);
    PublishedNews news(link);
    while (o.captures < 0 || taken.count < static_cast<uint64_t>(o.captures)) {
        if (g_interrupted)
            return kExitInterrupted;
        counts = link.Counters();
        if (counts.tooLarge != tooLargeSeen) {
            std::fprintf(stderr, "korvane-cli: %s\n",
                         DescribeTooLarge(counts.tooLarge - tooLargeSeen).c_str());
            tooLargeSeen = counts.tooLarge;
        }
        if (counts.captures == seen) {
            const Clock::time_point now = Clock::now();
            switch (watch.Poll(now)) {
            case CCaptureWatch::Verdict::TimedOut:
                std::fprintf(
                    stderr, "korvane-cli: no capture within %g s (--timeout): %s\n",
                    o.timeoutSeconds,
                    DescribeHeard(discovery, counts.Since(watch.AtLastCapture()), taken.count)
                        .c_str());
                return kExitTimedOut;
            case CCaptureWatch::Verdict::GoneQuiet:
                std::fprintf(
                    stderr,
                    "korvane-cli: the analyzer has gone quiet, no capture for %.0f s: "
                    "%s; still waiting (Ctrl+C stops, --timeout gives up)\n",
                    watch.QuietSeconds(now),
                    DescribeHeard(discovery, counts.Since(watch.AtLastCapture()), taken.count)
                        .c_str());
                break;
            case CCaptureWatch::Verdict::Waiting:
                break;
            }
            news.Wait();
            if (!o.quiet)
                ReportProgress(counts, taken.count, progress, false);
            continue;
        }
        if (counts.captures - seen > 1 && !o.quiet)
            std::fprintf(stderr,
                         "korvane-cli: %llu captures were published faster than "
                         "they could be taken; showing the latest\n",
                         (unsigned long long)(counts.captures - seen - 1));
        seen = counts.captures;
        watch.OnCapture(Clock::now(), counts);

        int32_t samples = 0;
        TakeOne(link, doc, taken, samples);
        KeepInHistory(o, doc, taken);

        const long long bytes = static_cast<long long>(samples) * taken.lastBits / 8;
        const int32_t granted = link.ReceiveBufferGranted();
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
        ReportProgress(link.Counters(), taken.count, progress, true);
    return kExitOk;
}

} // namespace

std::unique_ptr<SimAnalyzer> StartSimulated(CKorvaneAppCore& app) {
    SimOptions so;
    so.bindAddress = "127.0.0.1";
    auto sim = std::make_unique<SimAnalyzer>(so);
    std::string error;
    if (!sim->Start(&error)) {
        std::fprintf(stderr, "korvane-cli: cannot start the simulated analyzer: %s\n",
                     error.c_str());
        app.ExitInstance();
        return nullptr;
    }
    app.m_adapterFilter = {"127.0.0.1"};
    return sim;
}

namespace {

int Acquire(const CliOptions& o, CKorvaneDoc& doc, Taken& taken) {
    CKorvaneAppCore app;
    if (!app.StartSockets(stdout)) {
        app.ExitInstance(); // the clean-up runs even when the start failed
        return kExitFailed;
    }

    std::unique_ptr<SimAnalyzer> sim;
    if (o.simulate) {
        if (!(sim = StartSimulated(app)))
            return kExitFailed;
        if (!o.quiet)
            std::fprintf(stderr, "korvane-cli: simulated analyzer on 127.0.0.1:%u\n",
                         unsigned(sim->CommandPort()));
    } else {
        app.m_adapterFilter = o.adapters;
    }

    if (o.trigNow) {
        if (app.IsRunChecked())
            app.OnTrigRun();
        app.OnTrigNow();
    }

    const LinkCounters before = app.m_link.Counters();
    DiscoveryOutcome discovery;
    if (!o.analyzerAddress.empty()) {
        discovery.analyzer = o.analyzerAddress + ":" + std::to_string(o.analyzerPort);
        app.UseAnalyzer(o.analyzerAddress, o.analyzerPort);
    } else {
        if (!o.quiet)
            std::fprintf(stderr, "korvane-cli: looking for analyzers...\n");
        CConsoleChooser console(stdin, stderr, isatty(STDIN_FILENO) != 0);
        CRecordingChooser chooser(console);
        app.SelectAnalyzer(chooser);
        discovery = chooser.Outcome();
    }
    if (!app.WorkerStarted()) {
        std::fprintf(stderr, "korvane-cli: no analyzer chosen\n");
        app.ExitInstance();
        return kExitFailed;
    }

    const int rc = TakeCaptures(o, app, doc, discovery, before, taken);
    if (rc == kExitInterrupted && !o.quiet)
        std::fprintf(stderr, "korvane-cli: interrupted; stopping the worker\n");
    app.ExitInstance();
    if (sim)
        sim->Stop();
    return rc;
}

// The files a run was asked to write, for what is said of them.
std::string OutputNames(const CliOptions& o) {
    std::string names;
    for (const std::string* path :
         {&o.saveTo, &o.exportText, &o.exportTestbench, &o.exportVcd, &o.exportSr,
          &o.exportWaveDrom, &o.exportPng, &o.exportSvg, &o.exportAnnotations})
        if (!path->empty())
            names += (names.empty() ? "" : ", ") + *path;
    return names;
}

// Says which capture the files will hold where the last capture is not it. False when the run
// has nothing new to put in them (no capture of this run that the signals read, and no --doc
// document): the files are then left as they were, which is said too.
bool ReportHeldCapture(const CliOptions& o, const Taken& t) {
    const bool fromDocument = !o.docIn.empty();
    const char* left = fromDocument ? "" : "; left as they were: ";
    const std::string names = fromDocument ? std::string() : OutputNames(o);
    if (t.count == 0) {
        if (fromDocument)
            std::fprintf(stderr, "korvane-cli: no capture was taken; the files hold the values "
                                 "of the --doc document\n");
        else
            std::fprintf(stderr, "korvane-cli: no capture was taken%s%s\n", left, names.c_str());
        return fromDocument;
    }
    if (t.held && t.heldNumber == t.lastNumber)
        return true;
    if (t.held)
        std::fprintf(stderr,
                     "korvane-cli: the files hold capture number=%d, the last with 32-bit "
                     "samples; the last capture, number=%d, has %d-bit samples, which the "
                     "signals do not read\n",
                     t.heldNumber, t.lastNumber, t.lastBits);
    else
        std::fprintf(stderr,
                     "korvane-cli: the files hold no capture of this run: none had 32-bit "
                     "samples (the last, number=%d, has %d-bit samples)%s%s\n",
                     t.lastNumber, t.lastBits, left, names.c_str());
    return t.held || fromDocument;
}

} // namespace

// Writes the file beside a saved document with its period; false when it could not be written.
// A newer version's file there stays as it is, which is said but is no failure. A run with
// nothing to put there (no period, no such file beside the --doc document or the saved one)
// writes none: its files are the ones it was asked for.
bool SaveSidecar(const std::string& path, const CKorvaneDoc& doc, DocSidecar sidecar) {
    sidecar.samplePeriodSeconds = doc.SamplePeriod();
    struct stat there {};
    if (!sidecar.samplePeriodSeconds && sidecar.object.empty() &&
        ::stat(SidecarPath(path).c_str(), &there) != 0)
        return true;
    std::string message;
    const SidecarWrite written = WriteSidecar(path, sidecar, message);
    if (written == SidecarWrite::Failed)
        message += RemoveSidecar(path)
                       ? "; the old one, which describes the document before, was removed"
                       : "; the old one, which describes the document before, is still there";
    if (written != SidecarWrite::Written)
        std::fprintf(stderr, "korvane-cli: %s\n", message.c_str());
    return written != SidecarWrite::Failed;
}

namespace {

bool Report(bool ok, const std::string& path, const std::string& error, bool quiet,
            const char* what, const Taken& t) {
    if (!ok)
        std::fprintf(stderr, "korvane-cli: %s\n", error.c_str());
    else if (!quiet && t.held)
        std::fprintf(stderr, "korvane-cli: %s written to %s (capture number=%d)\n", what,
                     path.c_str(), t.heldNumber);
    else if (!quiet)
        std::fprintf(stderr, "korvane-cli: %s written to %s\n", what, path.c_str());
    return ok;
}

// An interrupted run ends with 128 + the signal's number, the Unix convention (130 for Ctrl+C).
int Interrupted(int rc) {
    return rc == kExitInterrupted && g_interrupted != 0 ? 128 + g_interrupted : rc;
}

} // namespace

int RunCliSession(const CliOptions& o) {
    InstallInterruptHandlers();
    // Under a file-size limit a write then fails with a message, instead of the signal ending
    // the process and leaving its temporary file behind.
    std::signal(SIGXFSZ, SIG_IGN);

    CKorvaneDoc doc;
    // The file beside the --doc document: its period, and what it holds that a save keeps.
    DocSidecar sidecar;
    if (!o.docIn.empty()) {
        std::string error;
        std::string note;
        if (IsSrSessionPath(o.docIn)) {
            // A new document of the session's samples; it has no file beside it.
            if (!ReadSrSession(o.docIn, doc, note, error)) {
                std::fprintf(stderr, "korvane-cli: %s\n", error.c_str());
                return kExitFailed;
            }
            if (!note.empty())
                std::fprintf(stderr, "korvane-cli: %s\n", note.c_str());
        } else if (!doc.OnOpenDocument(o.docIn, error)) {
            std::fprintf(stderr, "korvane-cli: %s: %s\n", o.docIn.c_str(), error.c_str());
            return kExitFailed;
        }
        if (!IsSrSessionPath(o.docIn)) {
            std::string message;
            ReadSidecar(o.docIn, sidecar, message);
            if (!message.empty())
                std::fprintf(stderr, "korvane-cli: %s\n", message.c_str());
            doc.SetSamplePeriod(sidecar.samplePeriodSeconds);
        }
    }
    // The command line's period is the one the user asked for now, over the document's own.
    if (o.samplePeriodSeconds)
        doc.Execute(DocCommands::SetSamplePeriod(o.samplePeriodSeconds));
    // Before the first capture: a run must not take its captures only to fail to keep them.
    std::string error;
    if (!CheckOutputFiles(o, error)) {
        std::fprintf(stderr, "korvane-cli: %s\n", error.c_str());
        return kExitFailed;
    }

    CCliDecode decode;
    if (!o.decodes.empty()) {
        const int refused = decode.Prepare(o, DocumentBits(doc), doc.SamplePeriod());
        if (refused >= 0)
            return refused;
    }

    if (o.wcpListen >= 0)
        return RunWcpServe(o, doc);

    int rc = kExitOk;
    Taken taken;
    if (!o.historyDir.empty())
        taken.historyNumber = LastHistoryNumber(o.historyDir);
    if (o.captures != 0) {
        rc = Acquire(o, doc, taken);
        if (rc == kExitFailed)
            return rc;
    }

    // Files are written after an interrupt or a time-out too: what was captured is kept. A run
    // that has nothing new for them leaves them as they were.
    const bool writes = !o.saveTo.empty() || !o.exportText.empty() || !o.exportTestbench.empty() ||
                        !o.exportVcd.empty() || !o.exportSr.empty() || !o.exportWaveDrom.empty() ||
                        !o.exportPng.empty() || !o.exportSvg.empty() ||
                        !o.exportAnnotations.empty();
    if (writes && o.captures != 0 && !ReportHeldCapture(o, taken))
        return Interrupted(rc);
    bool ok = true;
    if (!o.saveTo.empty() &&
        Report(doc.OnSaveDocument(o.saveTo, error), o.saveTo, error, o.quiet, "document", taken))
        ok &= SaveSidecar(o.saveTo, doc, sidecar);
    else if (!o.saveTo.empty())
        ok = false;
    if (!o.exportText.empty())
        ok &= Report(CTextWriter::Write(doc.Signals(), o.exportText, error), o.exportText, error,
                     o.quiet, "text export", taken);
    if (!o.exportTestbench.empty())
        ok &= Report(CTestbenchWriter::Write(doc.Signals(), o.exportTestbench, error),
                     o.exportTestbench, error, o.quiet, "testbench", taken);
    if (!o.exportVcd.empty())
        ok &= Report(CVcdWriter::Write(doc.Signals(), o.exportVcd, error,
                                       SamplePeriodFromSeconds(doc.SamplePeriod().value_or(0)),
                                       o.vcdBits ? VcdWires::OnePerBit : VcdWires::PerSignal),
                     o.exportVcd, error, o.quiet, "value change dump", taken);
    if (!o.exportSr.empty())
        ok &= Report(WriteSrSession(doc, o.exportSr, error), o.exportSr, error, o.quiet,
                     "sigrok session", taken);
    if (!o.exportWaveDrom.empty())
        ok &= Report(WriteWaveDrom(doc.Signals(), WaveDromSpan{o.rangeFirst, o.rangeLast, {}, {}},
                                   o.exportWaveDrom, error),
                     o.exportWaveDrom, error, o.quiet, "WaveDrom diagram", taken);
    for (const auto& [path, svg] :
         {std::pair{&o.exportPng, false}, std::pair{&o.exportSvg, true}}) {
        if (path->empty())
            continue;
        // The range was checked to be whole sample numbers when a picture was asked for.
        const PictureJob job{*path,
                             svg,
                             o.pictureWidth,
                             o.measureRange.empty() ? -1 : o.rangeFirst,
                             o.measureRange.empty() ? -1 : o.rangeLast,
                             o.printTheme};
        ok &= Report(WritePictureFile(doc, job, error), *path, error, o.quiet, "picture", taken);
    }
    if (!o.measures.empty()) {
        const int measured = RunMeasure(o, doc);
        if (measured != kExitOk && rc == kExitOk)
            rc = measured;
    }
    if (!o.decodes.empty()) {
        g_cancelDecode.store(false);
        const int decoded = decode.Run(o, doc, g_cancelDecode);
        if (decoded == kExitFailed)
            ok = false;
        else if (rc == kExitOk)
            rc = decoded;
    }
    if (!ok || taken.historyFailed)
        return kExitFailed;
    return Interrupted(rc);
}
