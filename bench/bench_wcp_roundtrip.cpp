// SPDX-License-Identifier: GPL-3.0-or-later
// Round trips of the control protocol over loopback against a bare TCP server that answers
// the same request with the same number of bytes, in the same run: get_item_list, and
// korvane.get_values of 2^20 samples (about 8 MB of numbers). The server runs on a thread of
// its own with its event loop, as the window's does; the client writes a request and reads
// the whole answer. Ratios are of wall time: both sides wait on each other.
#include "PrivateNetwork.h"
#include "model/KorvaneDoc.h"
#include "wcp/WcpFrontEnd.h"
#include "wcp/WcpServer.h"
#include "wcp/WcpSession.h"

#include <QCoreApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both value benchmarks and the words in BenchFront use this count, so the requested range 0 to
// 1048576 matches what the signal was given.
constexpr int32_t kSamples = 1 << 20;

// Only Document() hands out something real. The other overrides do nothing or return a fixed
// answer, so no window work is mixed into the timings.
class BenchFront : public IWcpFrontEnd {
public:
    BenchFront() {
        doc.OnNewDocument();
        std::vector<uint32_t> words(kSamples);
        // The unsigned product wraps at 2^32, so neighbouring words differ widely: i = 1 gives
        // 2654435761 and i = 2 gives 1013904226. The multiplier is odd, so no two words are equal.
        for (int32_t i = 0; i < kSamples; ++i)
            words[size_t(i)] = uint32_t(i) * 2654435761u;
        doc.Signals().front()->SetValues(words.data(), kSamples);
    }
    CKorvaneDoc doc;
    CKorvaneDoc* Document() override { return &doc; }
    void DocumentChanged(CKorvaneDoc&) override {}
    int32_t Marker(int) const override { return -1; }
    void SetMarker(int, int32_t) override {}
    void CentreSample(int32_t) override {}
    void ShowRange(int32_t, int32_t) override {}
    void ZoomToFit() override {}
    void FocusSignal(CSignal&) override {}
    bool Load(const std::string&, std::string&) override { return false; }
    bool Reload(std::string&) override { return false; }
    bool Shutdown(std::string&) override { return false; }
    bool Save(CKorvaneDoc&, const std::string&, std::string&) override { return false; }
    void SetRun(bool) override {}
    void TrigNow() override {}
    uint64_t CaptureSerial(const CKorvaneDoc&) const override { return 0; }
};

class ServerThread : public QThread {
public:
    // Doubles as the ready flag: it stays 0 until the server listens, and main() waits for it to
    // change.
    std::atomic<uint16_t> port{0};
    uint64_t firstId = 0;

protected:
    // QThread runs only this method in the new thread, so the document and the server are built
    // here and live on this stack until exec() returns.
    void run() override {
        BenchFront front;
        firstId = front.doc.Signals().front()->Uid();
        CWcpServer server(front, WcpServerLimits{3600000, kWcpMaxMessageBytes});
        std::string error;
        // Port 0 leaves the choice to the system. A failure must end the process, as main() would
        // otherwise wait forever for a port.
        if (!server.Listen(0, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        // Stored last on purpose: main() reads firstId without a lock once it sees a nonzero port,
        // and this atomic store makes the earlier write visible to it.
        port = server.Port();
        exec();
    }
};

int Connect(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    const int one = 1;
    // Without this, Nagle's algorithm could hold back a small write until earlier data is
    // acknowledged, and that delay would enter the round trip. The bare server sets it on its side
    // too.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

void WriteAll(int fd, const std::string& bytes) {
    // write() may take only part of a long answer, so the loop goes on from the first unsent byte.
    // An empty string returns at once.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            std::exit(1);
        done += size_t(n);
    }
}

// Reads up to and with the next NUL; returns the bytes before it.
size_t ReadMessage(int fd, std::vector<char>& buffer) {
    size_t have = 0;
    for (;;) {
        // Keeps 65536 bytes free behind the data, the most one read may deliver. An empty buffer
        // grows to 1 MiB and next grows once more than 983040 bytes are held. A caller that reuses
        // the buffer stops paying for growth.
        if (buffer.size() < have + 65536)
            buffer.resize(have + (size_t{1} << 20));
        const ssize_t n = read(fd, buffer.data() + have, 65536);
        if (n <= 0)
            std::exit(1);
        // Only the new piece is searched, before have moves on, so a long answer is scanned once.
        // The result counts from the buffer's start: a NUL at offset 10 of a second read after
        // 65536 bytes gives 65546. Bytes behind the NUL are not kept, so just one answer may be
        // outstanding.
        const char* end = static_cast<const char*>(std::memchr(buffer.data() + have, 0, size_t(n)));
        have += size_t(n);
        if (end != nullptr)
            return size_t(end - buffer.data());
    }
}

// A bare server: for every request, the answer of the size the protocol's answer has.
struct EchoServer {
    int listener = -1;
    uint16_t port = 0;
    std::thread thread;
    std::map<size_t, std::string> answers; // request length -> answer

    // The answers must be complete before this call, as the thread reads the map without a lock.
    // Listening starts before the thread does, so a client can connect even if accept() has not
    // been reached yet.
    void Start() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener, 1);
        socklen_t length = sizeof address;
        // The address was bound with port 0, so the port the system picked has to be read back.
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        thread = std::thread([this] {
            const int fd = accept(listener, nullptr, nullptr);
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::vector<char> buffer;
            for (;;) {
                size_t have = 0;
                for (;;) {
                    if (buffer.size() < have + 65536)
                        buffer.resize(have + 65536);
                    const ssize_t n = read(fd, buffer.data() + have, 65536);
                    // The client closing its end makes read() return 0. This is the thread's
                    // normal way out, and the join in main() depends on it.
                    if (n <= 0) {
                        close(fd);
                        return;
                    }
                    have += size_t(n);
                    if (std::memchr(buffer.data(), 0, have) != nullptr)
                        break;
                }
                // The length without the NUL picks the answer, which works because the two
                // requests differ in length; the item list request has 44 bytes. at() throws for a
                // length that was not registered.
                const size_t request = size_t(static_cast<const char*>(std::memchr(buffer.data(), 0, have)) - buffer.data());
                WriteAll(fd, answers.at(request));
            }
        });
    }
};

ServerThread* g_server = nullptr;
EchoServer* g_echo = nullptr;
// Benchmark functions receive nothing but their state, so main() leaves the connected sockets and
// the requests here before it runs them.
int g_wcp = -1;
int g_bare = -1;
std::string g_listRequest, g_valuesRequest;

// The buffer outlives the iterations, so it grows in the first ones only. The byte rate takes the
// last answer's length for all of them.
void RoundTrip(benchmark::State& state, int fd, const std::string& request) {
    std::vector<char> buffer;
    size_t bytes = 0;
    for (auto _ : state) {
        WriteAll(fd, request);
        bytes = ReadMessage(fd, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}

void BM_WcpItemList(benchmark::State& state) { RoundTrip(state, g_wcp, g_listRequest); }
void BM_BareItemList(benchmark::State& state) { RoundTrip(state, g_bare, g_listRequest); }
void BM_WcpValues(benchmark::State& state) { RoundTrip(state, g_wcp, g_valuesRequest); }
void BM_BareValues(benchmark::State& state) { RoundTrip(state, g_bare, g_valuesRequest); }
// The answer's text alone, made by the session without a socket.
void BM_ValuesText(benchmark::State& state) {
    BenchFront front;
    size_t bytes = 0;
    // The first callback keeps just the text's size, and the second runs handed-over work at once,
    // so no event loop is needed.
    CWcpSession session(
        front, [&](const std::string& text) { bytes = text.size(); },
        [](std::function<void()> fn) { fn(); }, [](int) {});
    // The greeting goes first, as on the socket, but without the NUL that ends a message there.
    session.Receive(R"({"type":"greeting","version":"0","commands":[]})");
    const std::string request = R"({"type":"command","command":"korvane.get_values","id":)" +
                                std::to_string(front.doc.Signals().front()->Uid()) +
                                R"(,"start":0,"end":)" + std::to_string(kSamples) + "}";
    for (auto _ : state)
        session.Receive(request);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_ValuesText)->UseRealTime()->Unit(benchmark::kMillisecond);
// UseRealTime also appends "/real_time" to the run's name, which Ratio() needs to find it.
BENCHMARK(BM_WcpItemList)->UseRealTime();
BENCHMARK(BM_BareItemList)->UseRealTime();
BENCHMARK(BM_WcpValues)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareValues)->UseRealTime()->Unit(benchmark::kMillisecond);

class WallReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Failed runs and aggregates such as means are left out; with repetitions the last one
        // stays. The time is in the benchmark's own unit, so both sides of a ratio must be
        // registered with the same unit.
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                seconds[run.run_name.str()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Above 1 means the subject is slower: 6 ms against 3 ms gives 2. The result is -1 if either
    // run is absent, for example filtered out on the command line.
    double Ratio(const std::string& subject, const std::string& reference) const {
        const auto s = seconds.find(subject + "/real_time");
        const auto r = seconds.find(reference + "/real_time");
        return s == seconds.end() || r == seconds.end() || r->second <= 0 ? -1
                                                                         : s->second / r->second;
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv) {
    TryPrivateNetwork();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    ServerThread server;
    server.start();
    while (server.port == 0)
        std::this_thread::yield();
    g_server = &server;
    g_wcp = Connect(server.port);
    std::vector<char> buffer;
    WriteAll(g_wcp, std::string(R"({"type":"greeting","version":"0","commands":[]})") + '\0');
    // The reply to the greeting has to be taken off the socket, or it would pass for the answer to
    // the first request.
    ReadMessage(g_wcp, buffer);

    const std::string id = std::to_string(server.firstId);
    // The std::string comes first because adding a char to a bare literal would move the pointer
    // instead of appending a NUL.
    g_listRequest = std::string(R"({"type":"command","command":"get_item_list"})") + '\0';
    g_valuesRequest = R"({"type":"command","command":"korvane.get_values","id":)" + id +
                      R"(,"start":0,"end":)" + std::to_string(kSamples) + "}" + '\0';
    // The bare server answers each request with as many bytes as the protocol does.
    EchoServer echo;
    for (const std::string* request : {&g_listRequest, &g_valuesRequest}) {
        WriteAll(g_wcp, *request);
        const size_t n = ReadMessage(g_wcp, buffer);
        // The key leaves out the request's NUL, just as the bare server counts it. The filler has
        // n bytes and its own NUL, so both servers send equally much.
        echo.answers[request->size() - 1] = std::string(n, 'x') + '\0';
    }
    echo.Start();
    g_echo = &echo;
    g_bare = Connect(echo.port);

    WallReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double list = reporter.Ratio("BM_WcpItemList", "BM_BareItemList");
    const double values = reporter.Ratio("BM_WcpValues", "BM_BareValues");
    if (list > 0)
        std::printf("get_item_list round trip as a ratio of the bare reply: %.2f (goal: at most 3)\n", list);
    if (values > 0)
        std::printf("korvane.get_values of 2^20 samples as a ratio of the bare reply of the same "
                    "bytes: %.2f (goal: at most 2)\n",
                    values);
    // Closing this socket ends the bare server's thread; joining first would wait forever.
    close(g_bare);
    close(g_wcp);
    echo.thread.join();
    // quit() ends the event loop and wait() lets run() destroy its server and document before the
    // thread object goes away.
    server.quit();
    server.wait();
    benchmark::Shutdown();
    return 0;
}
