// SPDX-License-Identifier: GPL-3.0-or-later
// The longest the window's thread is held while a decode of a capture of 2^24 samples (a UART
// line at 115200 baud sampled at 1 MHz, about 2.1 million annotations) runs, finishes and is
// shown: the Decoders toolbar on a shown view of a document that holds the capture, a timer
// on the window's thread every millisecond, and the longest gap between its ticks from the
// decoder's start until the view has painted the finished rows. Goal: under 16 ms, one frame.
// The reference, in the same run, is what the window's thread did with a finished decode
// before the rows were made on the decode worker: making them from the decoder's annotations,
// and letting go of the rows they replace.
//
// `--size=small` decodes 2^16 samples (a smoke run).

#include "decode/DecodeRun.h"
#include "decode/DecoderLibrary.h"
#include "decode/DecoderTracks.h"
#include "decode/DocumentWords.h"
#include "gui/DecoderBar.h"
#include "model/KorvaneDoc.h"
#include "tests/support/SerialLines.h"
#include "view/KorvaneView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int64_t g_samples = int64_t{1} << 24;
constexpr double kSamplesPerBit = 1e6 / 115200;
const char* const kSpec = "uart:rx=0:baudrate=115200";

// A document that holds the capture of one UART line on bit 0, as a capture arrives.
std::shared_ptr<CKorvaneDoc> Document() {
    CLineWriter lines;
    const std::string text = "The quick brown fox jumps over the lazy dog. 0123456789\r\n";
    for (size_t k = 0; lines.Now() + 12 * kSamplesPerBit < uint64_t(g_samples); ++k)
        UartFrame(lines, 0, static_cast<uint8_t>(text[k % text.size()]), kSamplesPerBit);
    lines.HoldUntil(uint64_t(g_samples));
    const std::vector<uint32_t>& words = lines.Words();
    CaptureView v;
    v.data = reinterpret_cast<const uint8_t*>(words.data());
    v.bytes = words.size() * 4;
    v.samples = static_cast<int32_t>(words.size());
    v.bitsPerSample = 32;
    v.triggerIndex = v.samples / 2;
    auto doc = std::make_shared<CKorvaneDoc>();
    doc->RemoveAllSignals();
    doc->AppendSignal().SetField(0, 1);
    doc->SetSamplePeriod(1e-6);
    doc->TakeCapture(CCapture::CopyOf(v, 1));
    return doc;
}

struct Stall {
    double startMs = 0;
    double longestMs = -1;
    double totalSeconds = 0;
    size_t annotations = 0;
};

Stall MeasureWindow() {
    Stall out;
    const std::shared_ptr<CKorvaneDoc> doc = Document();
    QMainWindow window;
    CKorvaneView* view = new CKorvaneView(doc, nullptr);
    window.setCentralWidget(view);
    window.resize(1200, 600);
    window.show();
    CDecoderBar bar(&window, [&] { return doc; });
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();

    bool finished = false;
    uint64_t paintsAfter = 0;
    QObject::connect(&bar, &CDecoderBar::decoded, [&](CKorvaneDoc*) { finished = true; });
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        // Shown: the finished rows were painted on a tick of their own.
        if (finished && ++paintsAfter > 20)
            loop.quit();
    });
    // The decode's start (which loads the decoding library the first time) is timed apart:
    // the stall measured is that of the decode running, finishing and being shown.
    QElapsedTimer startClock;
    startClock.start();
    bar.SetDecoders(doc, {kSpec});
    out.startMs = double(startClock.nsecsElapsed()) / 1e6;
    clock.start();
    tick.start(1);
    view->update();
    loop.exec();
    out.longestMs = double(longest) / 1e6;
    out.totalSeconds = double(clock.nsecsElapsed()) / 1e9;
    for (const auto& t : doc->Tracks())
        for (const CAnnotationRow& row : t->rows)
            out.annotations += row.Size();
    doc->SetModifiedFlag(false);
    return out;
}

// What the window's thread did before: the rows made from the finished decode, and the rows
// they replace let go of.
double MeasureReference() {
    const std::shared_ptr<CKorvaneDoc> doc = Document();
    std::vector<DecodeSpecStep> steps;
    DecodeRequest request;
    request.stacks.resize(1);
    std::string error;
    if (!ParseDecodeSpec(kSpec, steps, error) ||
        !CDecoderLibrary::Resolve(steps, request.stacks[0], error))
        return -1;
    request.samplePeriod = 1e-6;
    request.input = DocumentWords(*doc);
    const DecodeResult result = RunDecode(request);
    auto shown = TrackFromOutcome(kSpec, result.stacks[0]); // the rows of the decode before
    const auto start = std::chrono::steady_clock::now();
    auto next = TrackFromOutcome(kSpec, result.stacks[0]);
    shown = std::move(next);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--size=small") == 0)
            g_samples = int64_t{1} << 16;
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const Stall s = MeasureWindow();
    const double reference = MeasureReference();
    std::printf("decode of 2^%d samples (%zu annotations) shown in %.2f s after a start of %.1f "
                "ms; longest stall of the window's thread meanwhile %.1f ms (goal: under 16 "
                "ms); the same rows made and the old ones let go of on the window's thread, "
                "as before: %.1f ms\n",
                g_samples == (int64_t{1} << 24) ? 24 : 16, s.annotations, s.totalSeconds, s.startMs,
                s.longestMs, reference);
    return s.longestMs >= 0 && s.annotations > 0 ? 0 : 1;
}
