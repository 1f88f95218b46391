// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimAnalyzer.h"

#include "sim/CaptureEmitter.h"
#include "sim/DatagramBatch.h"
#include "sim/DiscoveryResponder.h"
#include "sim/SamplePattern.h"
#include "sim/SimOptionsCheck.h"
#include "platform/UdpSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Plays an analyzer on the network with one or two threads. The command thread polls the sockets,
// records what arrives and emits a capture when an arm falls due or a trigger is forced. With a
// free-run rate set, a second thread streams captures at a steady pace, and commands are recorded
// but trigger nothing. Start opens the sockets before it launches the threads, and Stop joins the
// threads before it closes them. Between the threads, data passes through atomics and the records
// under eventLock.
constexpr int kPollMs = 20;      // how soon the threads notice Stop
constexpr size_t kMaxBatch = 32; // free run datagrams per system call, at most
constexpr uint32_t kFreeRunSeedMix = 0x5BD1E995u;
constexpr uint8_t kCommandByte = wire::kCommand;
constexpr uint8_t kArm = wire::kArm;
constexpr uint8_t kTriggerNow = wire::kTrigNow;
constexpr uint8_t kDiscoveryReply = wire::kDiscoveryReply;

// start + seconds, saturating far short of the clock's end so that sums stay defined.
Clock::time_point After(Clock::time_point start, double seconds) {
    const double room = std::chrono::duration<double>(Clock::time_point::max() - start).count() / 2;
    // Written as a negation so that NaN ends up here along with huge values and infinity;
    // converting any of them to clock ticks would be undefined. FreeRun passes HUGE_VAL for a run
    // without a time limit.
    if (!(seconds < room))
        return start + (Clock::time_point::max() - start) / 2;
    return start + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(std::max(seconds, 0.0)));
}

// Returns false so that a caller can set the message and fail in one statement.
bool Invalid(std::string* error, const std::string& what) {
    if (error)
        *error = what;
    return false;
}

} // namespace

// The sockets and the pattern are set before the threads start and stay unchanged until they are
// joined, which is why the threads read them without a lock.
struct SimAnalyzer::Impl {
    explicit Impl(SimOptions o) : options(std::move(o)) {}

    SimOptions options;
    SimPattern pattern = SimPattern::Mixed;
    in_addr bindAddress{};
    // Written before the flag below is stored with release order, so a thread that sees the flag
    // with acquire order also sees the whole address. It must not change while the free-run thread
    // is using it.
    sockaddr_in freeRunTarget{};
    std::atomic<bool> freeRunTargetKnown{false}; // freeRunTarget is set (released by the writer)

    DiscoveryResponder discovery;
    UdpSocket command, source, second;
    std::thread commandThread, freeRunThread;
    std::atomic<bool> stop{false};
    std::mutex lifecycle; // serialises Start and Stop
    bool running = false;
    Clock::time_point started;
    std::atomic<uint16_t> commandPort{0};

    mutable std::mutex eventLock; // guards the two event records and the count
    std::deque<SimEvent> commands, discoveries;
    uint64_t commandsReceived = 0;
    std::atomic<uint64_t> capturesSent{0}, datagramsSent{0};
    // Start does not reset this or the counters above, so a restarted simulator goes on counting.
    std::atomic<uint32_t> nextNumber{1};

    // Command thread state.
    bool armed = false;
    Clock::time_point armDeadline;
    sockaddr_in armDestination{};

    const UdpSocket& CaptureSocket() const { return source.IsOpen() ? source : command; }
    // The cut to 16 bits makes capture 65535 be followed by 0. The increment is atomic because
    // both threads may take numbers.
    uint16_t NextNumber() { return static_cast<uint16_t>(nextNumber.fetch_add(1)); }

    double MsSinceStart() const {
        return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    }

    void Record(std::deque<SimEvent>& list, const char* what, const sockaddr_in& from,
                const uint8_t* data, size_t size) {
        SimEvent event;
        event.ms = MsSinceStart();
        event.from = FormatEndpoint(from);
        event.bytes.assign(data, data + size);
        if (options.verbose) {
            std::string hex;
            for (size_t i = 0; i < size && i < 16; ++i) {
                // Holds a space, two hex digits and the terminating zero.
                char byte[4];
                std::snprintf(byte, sizeof byte, " %02x", data[i]);
                hex += byte;
            }
            std::fprintf(stderr, "korvane-sim: %9.1f ms %s from %s:%s%s\n", event.ms, what,
                         event.from.c_str(), hex.c_str(), size > 16 ? " ..." : "");
        }
        // Taken only after the formatting and printing, so that a slow console does not hold up
        // readers of the records.
        std::lock_guard<std::mutex> hold(eventLock);
        // The address of the list tells commands from discoveries. The count goes on rising when
        // old events are dropped from the list.
        if (&list == &commands)
            ++commandsReceived;
        if (list.size() == kMaxRecordedEvents)
            list.pop_front();
        list.push_back(std::move(event));
    }

    void Send(const sockaddr_in& to, const uint8_t* data, size_t size, bool fromSecond) {
        const UdpSocket& socket = fromSecond ? second : CaptureSocket();
        if (socket.IsOpen() && socket.SendTo(to, data, size))
            datagramsSent.fetch_add(1, std::memory_order_relaxed);
    }

    void SendCapture(CaptureEmitter& emitter, const sockaddr_in& to) {
        auto sink = [&](const uint8_t* data, size_t size, bool fromSecond) {
            Send(to, data, size, fromSecond);
        };
        // The number is used up even when Stop cuts the capture short; only a completed capture is
        // counted.
        if (emitter.Emit(NextNumber(), sink, [this] { return !stop.load(); }))
            capturesSent.fetch_add(1);
    }

    void OnCommand(CaptureEmitter& emitter, const sockaddr_in& from, const uint8_t* data,
                   size_t size) {
        Record(commands, "command", from, data, size);
        if (options.freeRunRate > 0) {
            // When no target was configured, the first datagram on a command socket supplies it,
            // whatever its content. Later senders do not redirect the stream.
            if (!freeRunTargetKnown.load(std::memory_order_acquire)) {
                freeRunTarget = from;
                freeRunTargetKnown.store(true, std::memory_order_release);
            }
            return;
        }
        if (size != 2 || data[0] != kCommandByte)
            return;
        if (data[1] == kArm) {
            // The host arms three times in a row; an armed analyzer just stays armed.
            if (!armed) {
                // Deadline and destination come from the first arm alone, so repeats do not
                // postpone the capture: with a delay of 50 ms, arms at 0, 1 and 2 ms lead to one
                // capture at 50 ms.
                armed = true;
                armDeadline = Clock::now() + std::chrono::milliseconds(options.triggerDelayMs);
                armDestination = from;
            }
        } else if (data[1] == kTriggerNow) {
            // A forced trigger also ends a pending arm: the analyzer captures once.
            armed = false;
            SendCapture(emitter, from);
        }
    }

    // Type word and command port go out high byte first, so port 0x1234 is sent as 0x12, 0x34. The
    // result is that of HandleOne, false once nothing is waiting, which ends the drain in
    // CommandLoop.
    bool OnDiscovery() {
        const uint32_t type = options.typeWord;
        const uint16_t port = commandPort.load();
        const uint8_t reply[8] = {kDiscoveryReply,     options.status,     uint8_t(type >> 24),
                                  uint8_t(type >> 16), uint8_t(type >> 8), uint8_t(type),
                                  uint8_t(port >> 8),  uint8_t(port)};
        return discovery.HandleOne(
            reply, [this](const sockaddr_in& from, const uint8_t* data, size_t size) {
                Record(discoveries, "discovery request", from, data, size);
            });
    }

    void DrainCommands(CaptureEmitter& emitter, const UdpSocket& socket) {
        uint8_t buffer[2048];
        for (;;) {
            // Sender and length are set anew for each read because recvfrom overwrites the length
            // with the size it stored.
            sockaddr_in from{};
            socklen_t length = sizeof from;
            ssize_t n = recvfrom(socket.Fd(), buffer, sizeof buffer, MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &length);
            // Usually this means that the queue is empty. An empty datagram gives 0 instead and is
            // still passed on, so it gets recorded.
            if (n < 0)
                return;
            OnCommand(emitter, from, buffer, size_t(n));
        }
    }

    void CommandLoop() {
        CaptureEmitter emitter(options, pattern, options.seed);
        // The command and source sockets first, then discovery, each only when open.
        pollfd fds[3];
        const UdpSocket* sockets[2];
        nfds_t count = 0;
        for (const UdpSocket* s : {&command, &source}) {
            if (!s->IsOpen())
                continue;
            // sockets and fds are filled in step, so one index serves both; discovery comes last
            // and has no entry in sockets.
            sockets[count] = s;
            fds[count++] = {s->Fd(), POLLIN, 0};
        }
        const nfds_t commandSockets = count;
        if (discovery.IsOpen())
            fds[count++] = {discovery.Fd(), POLLIN, 0};
        while (!stop.load()) {
            int timeout = kPollMs;
            if (armed) {
                // Rounded up so that poll does not spin with a zero timeout during the last
                // fraction of a millisecond: 0.4 ms left becomes 1. A deadline already past gives
                // 0 through the max below.
                auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(armDeadline - Clock::now());
                timeout = std::max(0, std::min<int>(timeout, int(left.count())));
            }
            int ready = poll(fds, count, timeout);
            if (ready < 0 && errno != EINTR)
                break;
            // After a signal ready is -1 and revents says nothing, so the sockets are skipped, but
            // the deadline check below still runs.
            for (nfds_t i = 0; ready > 0 && i < count; ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                if (i < commandSockets)
                    DrainCommands(emitter, *sockets[i]);
                else
                    while (discovery.IsOpen() && OnDiscovery()) {
                    }
            }
            // Checked after the sockets, so a forced trigger read in this round has already
            // cleared the arm and no second capture follows.
            if (armed && Clock::now() >= armDeadline) {
                armed = false;
                SendCapture(emitter, armDestination);
            }
        }
    }

    // Sleeps in short steps so that Stop is prompt even at a slow free-run rate.
    void SleepUntil(Clock::time_point deadline) const {
        while (!stop.load()) {
            Clock::time_point step = Clock::now() + std::chrono::milliseconds(kPollMs);
            // The last step sleeps to the deadline itself, and a deadline already past returns
            // almost at once.
            if (deadline <= step) {
                std::this_thread::sleep_until(deadline);
                return;
            }
            std::this_thread::sleep_until(step);
        }
    }

    void FreeRun() {
        // Polls for the target so that Stop can still end the thread when no command ever arrives.
        while (!freeRunTargetKnown.load(std::memory_order_acquire)) {
            if (stop.load())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The constant gives this emitter a different random sequence from the command thread's,
        // still determined by the seed.
        CaptureEmitter emitter(options, pattern, options.seed ^ kFreeRunSeedMix);
        // Read only once the target is known, so that the wait neither uses up freeRunSeconds nor
        // leaves a backlog to catch up.
        const Clock::time_point start = Clock::now();
        const Clock::time_point end = options.freeRunSeconds > 0
                                          ? After(start, options.freeRunSeconds)
                                          : After(start, HUGE_VAL);
        // At most about a millisecond of datagrams per batch, so slow rates stay smooth.
        const size_t batchSize =
            std::clamp<size_t>(size_t(options.freeRunRate / 1000), 1, kMaxBatch);
        // A rate of 5000 gives batches of 5; a rate of 800 would give 0 and is raised to 1, and
        // rates from 32000 up stay at 32.
        DatagramBatch batch(batchSize, kSimDatagramBytes);
        uint64_t sent = 0;

        auto flush = [&] {
            if (batch.Size() == 0)
                return;
            // Counted before Flush empties the batch, and including datagrams that fail, because
            // the pace follows attempts: after 10000 at a rate of 5000 the deadline is two seconds
            // from the start. datagramsSent takes only those that left.
            sent += batch.Size();
            datagramsSent.fetch_add(batch.Flush(CaptureSocket().Fd(), freeRunTarget));
            // Sleeping to a deadline computed from the start keeps the average rate exact
            // however much each sleep overshoots.
            SleepUntil(std::min(After(start, double(sent) / options.freeRunRate), end));
        };
        auto sink = [&](const uint8_t* data, size_t size, bool fromSecond) {
            // A batch goes out through one socket, so this datagram is sent alone. Flushing first
            // keeps the order of the stream, and counting it in sent makes the next flush allow
            // for its time.
            if (fromSecond) {
                flush();
                ++sent;
                Send(freeRunTarget, data, size, true);
            } else if (batch.Add(data, size)) {
                flush();
            }
        };
        bool timeUp = false;
        // Emit receives this too, so the time limit and Stop can end a capture partway.
        auto keepGoing = [&] {
            if (!timeUp && Clock::now() >= end)
                timeUp = true;
            return !timeUp && !stop.load();
        };
        while (keepGoing())
            if (emitter.Emit(NextNumber(), sink, keepGoing))
                capturesSent.fetch_add(1);
        // When the time has run out, the partly filled batch is still sent; after Stop it is
        // dropped.
        if (!stop.load())
            flush();
    }

    // A failure may leave some sockets open, and the caller has to run CloseAll. The options are
    // checked before the first socket is opened.
    bool Open(std::string* error) {
        if (!CheckSimOptions(options, error))
            return false;
        if (!ParseSimPattern(options.pattern, &pattern))
            return Invalid(error, "unknown pattern " + options.pattern +
                                      " (counter, walking, serial, sine or mixed)");
        if (!ParseIPv4(options.bindAddress, &bindAddress))
            return Invalid(error, "bad bind address " + options.bindAddress);
        // Cleared at each start, so that a restart without a configured target waits for a new
        // command instead of using the old address.
        freeRunTargetKnown = false;
        if (options.freeRunRate > 0 && !options.freeRunTarget.empty()) {
            if (!ParseEndpoint(options.freeRunTarget, &freeRunTarget))
                return Invalid(error, "free run needs a target ADDR:PORT, not \"" +
                                          options.freeRunTarget + "\"");
            freeRunTargetKnown = true;
        }
        if (!command.Open(bindAddress, options.commandPort, error))
            return false;
        // Asked of the socket rather than copied from the options, because binding to port 0 lets
        // the system choose. Discovery replies carry this value.
        commandPort = command.Port();
        if (options.separateSourcePort && !source.Open(bindAddress, 0, error))
            return false;
        if (options.secondSender > 0) {
            in_addr other{};
            if (!SecondSenderAddress(options, bindAddress, &other, error) ||
                !second.Open(other, 0, error))
                return false;
        }
        if (options.discoveryPort != 0 &&
            !discovery.Open(bindAddress, options.discoveryPort, error))
            return false;
        return true;
    }

    void CloseAll() {
        discovery.Close();
        command.Close();
        source.Close();
        second.Close();
    }
};

SimAnalyzer::SimAnalyzer(SimOptions options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

// The threads must be joined first: they use Impl, and destroying a joinable std::thread
// terminates the program.
SimAnalyzer::~SimAnalyzer() {
    Stop();
}

bool SimAnalyzer::Start(std::string* error) {
    Impl& s = *m_impl;
    std::lock_guard<std::mutex> hold(s.lifecycle);
    if (s.running)
        return Invalid(error, "already running");
    if (!s.Open(error)) {
        s.CloseAll();
        return false;
    }
    // Reset before the threads exist, since a flag left over from an earlier Stop would end their
    // loops at once. The plain fields need no lock here because creating a thread publishes
    // earlier writes to it.
    s.stop = false;
    s.armed = false;
    s.started = Clock::now();
    s.commandThread = std::thread([&s] { s.CommandLoop(); });
    if (s.options.freeRunRate > 0)
        s.freeRunThread = std::thread([&s] { s.FreeRun(); });
    s.running = true;
    return true;
}

void SimAnalyzer::Stop() {
    Impl& s = *m_impl;
    std::lock_guard<std::mutex> hold(s.lifecycle);
    if (!s.running)
        return;
    // The order matters: the flag lets the loops end, the joins wait for them, and only then are
    // the sockets closed, so no thread polls or sends on a closed descriptor.
    s.stop = true;
    if (s.commandThread.joinable())
        s.commandThread.join();
    if (s.freeRunThread.joinable())
        s.freeRunThread.join();
    s.CloseAll();
    s.running = false;
}

// Gives 0 until a start has opened the command socket; Stop leaves the last port in place.
uint16_t SimAnalyzer::CommandPort() const {
    return m_impl->commandPort.load();
}

// The copy is made under the lock, so the caller can keep it while the command thread goes on
// recording.
std::vector<SimEvent> SimAnalyzer::Commands() const {
    std::lock_guard<std::mutex> hold(m_impl->eventLock);
    return {m_impl->commands.begin(), m_impl->commands.end()};
}

std::vector<SimEvent> SimAnalyzer::DiscoveryRequests() const {
    std::lock_guard<std::mutex> hold(m_impl->eventLock);
    return {m_impl->discoveries.begin(), m_impl->discoveries.end()};
}

// Can exceed the size of Commands(), which holds at most kMaxRecordedEvents entries.
uint64_t SimAnalyzer::CommandsReceived() const {
    std::lock_guard<std::mutex> hold(m_impl->eventLock);
    return m_impl->commandsReceived;
}

uint64_t SimAnalyzer::CapturesSent() const {
    return m_impl->capturesSent.load();
}

// During a free run this rises by whole batches, apart from datagrams of the second sender.
uint64_t SimAnalyzer::DatagramsSent() const {
    return m_impl->datagramsSent.load();
}
