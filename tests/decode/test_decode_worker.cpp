// SPDX-License-Identifier: GPL-3.0-or-later
// The worker decodes on its own thread: a new capture cancels the decode still running, whose
// result never comes; Cancel alone gives none either; the owner never waits for a decode; it
// decodes at a background priority.

#include "decode/DecodeWorker.h"
#include "tests/decode/DecodeTestSupport.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr double kUartSamplesPerBit = 1e6 / 115200;

// What the worker's callbacks report, for the test thread to wait on.
class Reports {
public:
    void Done(uint64_t number) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_done.push_back(number);
        m_changed.notify_all();
    }
    // Holds the first chunk of decode `gated` until Open() is called.
    void Progress(uint64_t number, uint64_t done, uint64_t total) {
        std::unique_lock<std::mutex> hold(m_lock);
        m_seen[number] = std::max(m_seen[number], done);
        m_total[number] = total;
        m_changed.notify_all();
        if (number == m_gated)
            m_changed.wait(hold, [this] { return m_open; });
    }
    void Gate(uint64_t number) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_gated = number;
    }
    void Open() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    void WaitForProgress(uint64_t number) {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [&] { return m_seen[number] > 0; });
    }
    void WaitForDone(size_t count) {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [&] { return m_done.size() >= count; });
    }
    std::vector<uint64_t> DoneList() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_done;
    }
    uint64_t Seen(uint64_t number) {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_seen[number];
    }
    uint64_t Total(uint64_t number) {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_total[number];
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<uint64_t> m_done;
    std::map<uint64_t, uint64_t> m_seen, m_total;
    uint64_t m_gated = 0;
    bool m_open = false;
};

DecodeRequest UartRequest(const std::string& text, uint64_t chunk) {
    CLineWriter lines;
    UartText(lines, 0, text, kUartSamplesPerBit);
    DecodeRequest request = RequestOf(lines, "uart:rx=0:format=ascii", 1e-6);
    request.chunkSamples = chunk;
    return request;
}

std::vector<std::string> Decoded(const DecodeResult& r) {
    return TextsOf(r.stacks.at(0), "rx-data");
}

TEST(DecodeWorker, ANewCaptureCancelsTheDecodeStillRunning) {
    Reports reports;
    CDecodeWorker worker(
        [&](uint64_t n) { reports.Done(n); },
        [&](uint64_t n, uint64_t done, uint64_t total) { reports.Progress(n, done, total); });
    reports.Gate(1);
    const uint64_t first = worker.Start(UartRequest(std::string(200, 'a'), 256));
    EXPECT_EQ(first, 1u);
    // The first decode has handed over its first chunk and waits in the progress call.
    reports.WaitForProgress(first);
    EXPECT_TRUE(worker.Busy());
    const uint64_t second = worker.Start(UartRequest("new", 256));
    EXPECT_GT(second, first);
    reports.Open();
    reports.WaitForDone(1);

    // Only the second decode's result comes, and the first stopped at the chunk in hand.
    const auto result = worker.TakeResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->first, second);
    EXPECT_EQ(Decoded(result->second), (std::vector<std::string>{"n", "e", "w"}));
    EXPECT_EQ(reports.DoneList(), std::vector<uint64_t>{second});
    EXPECT_EQ(reports.Seen(first), 256u);
    EXPECT_GT(reports.Total(first), 10u * 256u);
    EXPECT_FALSE(worker.TakeResult().has_value());
    EXPECT_FALSE(worker.Busy());
}

TEST(DecodeWorker, CancelLeavesNoResult) {
    Reports reports;
    CDecodeWorker worker(
        [&](uint64_t n) { reports.Done(n); },
        [&](uint64_t n, uint64_t done, uint64_t total) { reports.Progress(n, done, total); });
    reports.Gate(1);
    worker.Start(UartRequest(std::string(200, 'b'), 256));
    reports.WaitForProgress(1);
    worker.Cancel();
    EXPECT_FALSE(worker.Busy());
    reports.Open();
    // The next decode runs once the cancelled one has let go, and is the only one reported.
    const uint64_t next = worker.Start(UartRequest("ok", 256));
    reports.WaitForDone(1);
    EXPECT_EQ(reports.DoneList(), std::vector<uint64_t>{next});
    EXPECT_EQ(reports.Seen(1), 256u);
    const auto result = worker.TakeResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(Decoded(result->second), (std::vector<std::string>{"o", "k"}));
}

TEST(DecodeWorker, ErrorsComeWithTheResult) {
    Reports reports;
    CDecodeWorker worker([&](uint64_t n) { reports.Done(n); });
    DecodeRequest request = UartRequest("x", 4096);
    request.samplePeriod.reset();
    worker.Start(std::move(request));
    reports.WaitForDone(1);
    const auto result = worker.TakeResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->second.stacks.at(0).failure, DecodeFailure::NeedsRate);
}

// The worker may go while a decode runs: it ends the decode at the chunk in hand, and nothing
// is reported once it is gone.
TEST(DecodeWorker, GoesAwayInTheMiddleOfADecode) {
    Reports reports;
    {
        CDecodeWorker worker(
            [&](uint64_t n) { reports.Done(n); },
            [&](uint64_t n, uint64_t done, uint64_t total) { reports.Progress(n, done, total); });
        reports.Gate(1);
        worker.Start(UartRequest(std::string(200, 'c'), 256));
        reports.WaitForProgress(1);
        reports.Open();
    }
    const std::vector<uint64_t> done = reports.DoneList();
    const uint64_t seen = reports.Seen(1);
    EXPECT_LE(done.size(), 1u);
    // Nothing runs any more that could report.
    EXPECT_EQ(reports.DoneList(), done);
    EXPECT_EQ(reports.Seen(1), seen);
}

// A decode held at the tests' gate until Open: it is inside the library, holding it, once
// Entered says so.
class Gate {
public:
    explicit Gate(const TempDir& dir, const char* name) : m_path(dir / name) {}
    DecodeRequest Request() const {
        CLineWriter lines;
        lines.Hold(4096);
        DecodeRequest request = RequestOf(lines, "gate:line=0:path=" + m_path, 0);
        request.chunkSamples = 1024;
        return request;
    }
    // Waits at most steps steps of 10 ms for the decode to reach the gate.
    bool Entered(int steps = 3000) const {
        for (int step = 0; step < steps; ++step) {
            if (std::filesystem::exists(m_path + ".entered"))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Open() const { std::ofstream(m_path).put('\n'); }

private:
    std::string m_path;
};

constexpr std::chrono::hours kForever{24};

// Closing a document never waits for another document's decode: its own worker, waiting for
// the library that decode holds, gives up at once when it is told to stop.
TEST(DecodeWorker, GoesAwayAtOnceWhileAnotherDecodeHoldsTheLibrary) {
    TempDir dir;
    const Gate gate(dir, "other");
    Reports other;
    CDecodeWorker holder([&](uint64_t n) { other.Done(n); });
    holder.Start(gate.Request());
    ASSERT_TRUE(gate.Entered());

    Reports mine;
    auto waiting =
        std::make_unique<CDecodeWorker>([&](uint64_t n) { mine.Done(n); }, nullptr, kForever);
    waiting->Start(UartRequest("mine", 4096));
    EXPECT_TRUE(FinishesWithin(
        500, [&] { waiting.reset(); }, [&] { gate.Open(); }))
        << "the close waited for the other document's decode";
    gate.Open();
    other.WaitForDone(1);
    EXPECT_TRUE(mine.DoneList().empty());
}

// Its own decode is waited for at most a second: the worker is told to stop, and a decoder
// that does not let go by then ends on its own, with no word to the owner.
TEST(DecodeWorker, WaitsAtMostASecondForItsOwnDecode) {
    TempDir dir;
    const Gate gate(dir, "own");
    Reports reports;
    auto worker = std::make_unique<CDecodeWorker>(
        [&](uint64_t n) { reports.Done(n); },
        [&](uint64_t n, uint64_t done, uint64_t total) { reports.Progress(n, done, total); });
    worker->Start(gate.Request());
    ASSERT_TRUE(gate.Entered());
    EXPECT_TRUE(FinishesWithin(
        500, [&] { worker.reset(); }, [&] { gate.Open(); }));
    gate.Open();
    // The next decode has the library once the stopped one let go of it, so by its result the
    // stopped one has ended, without a word.
    Reports next;
    CDecodeWorker after([&](uint64_t n) { next.Done(n); });
    after.Start(UartRequest("next", 4096));
    next.WaitForDone(1);
    EXPECT_TRUE(reports.DoneList().empty());
    EXPECT_EQ(reports.Seen(1), 0u);
}

// Many stacks: those beyond 64 are refused by name, the rest decode; and a decode of many
// slow stacks ends within one stack's share of a chunk when its worker goes.
TEST(DecodeWorker, ManyStacksAreBoundedAndStopWithinAChunk) {
    CLineWriter lines;
    UartText(lines, 0, "many", kUartSamplesPerBit);
    for (const size_t count : {size_t{100}, size_t{1000}}) {
        DecodeRequest request = RequestOf(lines, "uart:rx=0:format=ascii", 1e-6);
        request.stacks.resize(count, request.stacks.front());
        const DecodeResult r = RunDecode(request);
        ASSERT_EQ(r.stacks.size(), count);
        for (size_t k = 0; k < count; ++k) {
            const StackOutcome& o = r.stacks[k];
            if (k < kMaxDecoderStacks) {
                EXPECT_EQ(o.failure, DecodeFailure::None) << k << ": " << o.error;
                EXPECT_EQ(TextsOf(o, "rx-data"), (std::vector<std::string>{"m", "a", "n", "y"}));
            } else {
                EXPECT_EQ(o.failure, DecodeFailure::Refused) << k;
                EXPECT_EQ(o.error, "a document decodes at most 64 decoder stacks") << k;
            }
        }
    }
    // A gate already open, then 999 stacks of the dawdler, 10 ms each for every 1000 samples:
    // the 64 decoded take 5.8 s over the first chunk, the whole decode over a minute. Once the
    // gate's decoder has started, the decode is inside that chunk.
    TempDir dir;
    const Gate gate(dir, "open");
    gate.Open();
    CLineWriter longLines;
    longLines.Hold(100000);
    DecodeRequest slow = RequestOf(longLines, "dawdler:line=0", 0);
    slow.stacks.resize(999, slow.stacks.front());
    slow.stacks.insert(slow.stacks.begin(), gate.Request().stacks.front());
    slow.chunkSamples = 10000;
    Reports reports;
    auto worker = std::make_unique<CDecodeWorker>(
        [&](uint64_t n) { reports.Done(n); },
        [&](uint64_t n, uint64_t done, uint64_t total) { reports.Progress(n, done, total); },
        kForever);
    worker->Start(std::move(slow));
    ASSERT_TRUE(gate.Entered());
    EXPECT_TRUE(FinishesWithin(
        300, [&] { worker.reset(); }, [] {}))
        << "the close waited for more than the stack in hand";
    EXPECT_EQ(reports.Seen(1), 0u);
    EXPECT_TRUE(reports.DoneList().empty());
}

} // namespace

namespace {

// The window's rows come made: a request that names its tracks gets them built on the
// worker's thread, the annotations moved into them, and an object to let go of goes there too.
TEST(DecodeWorkerTracks, AFinishedDecodeComesWithItsTracksMade) {
    Reports reports;
    CDecodeWorker worker([&](uint64_t n) { reports.Done(n); });
    DecodeRequest request = UartRequest("rows", 4096);
    request.trackTexts = {"uart:rx=0:format=ascii"};
    worker.Dispose(std::make_shared<int>(1)); // no decode asked: only let go of
    const uint64_t number = worker.Start(std::move(request));
    reports.WaitForDone(1);
    const auto result = worker.TakeResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->first, number);
    ASSERT_EQ(result->second.tracks.size(), 1u);
    const AnnotationTrack& track = *result->second.tracks[0];
    EXPECT_EQ(track.stackText, "uart:rx=0:format=ascii");
    size_t annotations = 0;
    for (const CAnnotationRow& row : track.rows)
        annotations += row.Size();
    EXPECT_GE(annotations, 4u); // a data annotation per character at least
    EXPECT_TRUE(result->second.stacks[0].annotations.empty()); // moved into the track
}

} // namespace

namespace {

// The nice value of each thread of this process, by its id.
std::map<std::string, int> NiceOfThreads() {
    std::map<std::string, int> nice;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string tid = task.path().filename().string();
        errno = 0;
        const int n = getpriority(PRIO_PROCESS, static_cast<id_t>(std::stoi(tid)));
        if (errno == 0)
            nice[tid] = n;
    }
    return nice;
}

// Decoding is background work: the worker's thread and the library's decoder threads it makes
// run nicer than the thread that asked, so a busy machine gives the window its cores first.
TEST(DecodeWorker, DecodesNicerThanItsMaker) {
    errno = 0;
    const int maker = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    ASSERT_EQ(errno, 0);
    const int expected = std::min(maker + CDecodeWorker::kBackgroundNice, 19);
    ASSERT_GT(expected, maker) << "the test runs at the nicest value already";
    const std::map<std::string, int> before = NiceOfThreads();

    Reports reports;
    int worker = maker;
    CDecodeWorker decoder([&](uint64_t n) { reports.Done(n); },
                          [&](uint64_t n, uint64_t done, uint64_t total) {
                              worker = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
                              reports.Progress(n, done, total);
                          });
    reports.Gate(1);
    decoder.Start(UartRequest(std::string(200, 'a'), 256));
    // Held in its first chunk: the library's decoder thread is alive and waits for more.
    reports.WaitForProgress(1);
    size_t made = 0;
    for (const auto& [tid, nice] : NiceOfThreads()) {
        if (before.count(tid) == 0) {
            ++made;
            EXPECT_EQ(nice, expected) << "thread " << tid;
        }
    }
    EXPECT_GE(made, 2u) << "the worker and the library's decoder thread";
    reports.Open();
    reports.WaitForDone(1);
    EXPECT_EQ(worker, expected);
}

} // namespace
