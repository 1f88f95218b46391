// SPDX-License-Identifier: GPL-3.0-or-later
// The console front end as a user runs it, inside a private network namespace.
#include "sim/SimAnalyzer.h"
#include "tests/support/FileBytes.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the built console program through a shell and judges it by its exit status, its two output
// streams and the files it leaves. CliRun carries the result of a run that has ended; CliChild
// holds a process still going, so that a test can signal it before collecting its status.
// ScriptedAnalyzer answers the program over loopback from its own thread with chosen captures, for
// cases that need particular sample widths, sizes or silence. The tests work in the fixture's
// temporary folder, and within a test later runs often read or overwrite what earlier runs left
// there.
struct CliRun {
    int status = -1;
    std::string out, err;
};

class CliTest : public testing::Test {
protected:
    // Runs the program to its end with both streams sent to files, then reads them back. Each call
    // replaces the stdout and stderr files of the call before, so only the returned strings
    // outlast it. Both arguments are pasted into a shell command unquoted: a space separates
    // words, and prefix lands before the program's name. Standard input is /dev/null, so a prompt
    // meets end of file instead of waiting.
    CliRun Cli(const std::string& args, const std::string& prefix = "") {
        CliRun r;
        fs::path out = m_dir / "stdout", err = m_dir / "stderr";
        std::string cmd = prefix + " " KORVANE_CLI " " + args + " </dev/null >" + out.string() +
                          " 2>" + err.string();
        r.status = RunStatus(cmd);
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }
    std::string P(const char* name) const { return (m_dir / name).string(); }

    TempDir m_tmp;
    // Set from m_tmp, so it has to stay declared after it: members are initialised in the order of
    // their declarations.
    fs::path m_dir = m_tmp.Path();
};

// Splits at \n only, so a \r before it stays in the line and CRLF endings can be checked. A final
// newline adds no empty entry, and empty text gives no lines at all.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(CliTest, SimulatedRunReportsCapturesAndWritesAllThreeFiles) {
    CliRun r = Cli("--simulate --captures 2 --save " + P("cap.KRVN") + " --export-text " +
                   P("cap.txt") + " --export-testbench " + P("cap.vhd"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    // regex_match has to cover the whole line, so extra text on a capture line fails too. The
    // number is left open, while 4096 samples with the trigger in the middle are fixed.
    const std::regex line(R"(capture number=\d+ samples=4096 bits=32 trigger=2048)");
    for (const std::string& l : lines)
        EXPECT_TRUE(std::regex_match(l, line)) << l;
    EXPECT_NE(r.err.find("Select FPGA"), std::string::npos) << "the chooser is shown";

    // The new document's all_bits signal now carries the last capture.
    EXPECT_EQ(fs::file_size(P("cap.KRVN")), 69u + 4096u * 4u);
    std::vector<std::string> text = Lines(ReadFile(P("cap.txt")));
    // One heading line and 4096 sample lines.
    ASSERT_EQ(text.size(), 4097u);
    EXPECT_EQ(text[0], "all_bits\r");
    EXPECT_TRUE(std::regex_match(text[1], std::regex(R"(x[0-9A-F]{8}\r)"))) << text[1];
    std::string vhd = ReadFile(P("cap.vhd"));
    EXPECT_NE(vhd.find("entity TB is\r\n"), std::string::npos);

    // A saved document converts without any network activity.
    CliRun c = Cli("--captures 0 --doc " + P("cap.KRVN") + " --export-text " + P("again.txt"));
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(ReadFile(P("again.txt")), ReadFile(P("cap.txt")));
}

TEST_F(CliTest, HistoryFolderKeepsEveryCaptureAsItsOwnDocument) {
    fs::create_directory(m_dir / "history");
    const std::string dir = P("history");
    ASSERT_EQ(Cli("--simulate -q --captures 3 --history-dir " + dir).status, 0);
    // A second run numbers on instead of replacing what the first kept.
    CliRun again = Cli("--simulate -q --captures 1 --history-dir " + dir);
    ASSERT_EQ(again.status, 0) << again.err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no set order. The numbers are padded with zeros,
    // so sorting by text is also sorting by number.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"capture-000001.KRVN", "capture-000002.KRVN",
                                               "capture-000003.KRVN", "capture-000004.KRVN"}));
    // Each is a whole document with its capture's values, and the numbers in the console's
    // lines are those of the documents, one each.
    std::vector<std::string> kept;
    for (const std::string& name : names) {
        // 4096 samples of 4 bytes are 16384 bytes; with 69 for the rest of the document each file
        // has 16453.
        EXPECT_EQ(fs::file_size(m_dir / "history" / name), 69u + 4096u * 4u) << name;
        CliRun text = Cli("--captures 0 --doc " + (m_dir / "history" / name).string() +
                          " --export-text " + P("kept.txt"));
        ASSERT_EQ(text.status, 0) << text.err;
        // The next round overwrites kept.txt, so its text is copied out here.
        kept.push_back(ReadFile(P("kept.txt")));
    }
    EXPECT_NE(kept[0], kept[1]) << "the counting pattern moves on between captures";

    CliRun notFolder = Cli("--simulate --captures 1 --history-dir " + P("no/such/dir"));
    EXPECT_EQ(notFolder.status, 1);
    EXPECT_EQ(notFolder.out, "") << "refused before the first capture";
    EXPECT_NE(notFolder.err.find("is not a folder"), std::string::npos) << notFolder.err;
    // x.KRVN does not exist, yet the status is 2 and not the 1 of an unreadable document: the
    // combination of options is refused first, as a run without captures has no history to keep.
    CliRun none = Cli("--captures 0 --doc " + P("x.KRVN") + " --history-dir " + dir);
    EXPECT_EQ(none.status, 2) << none.err;
}

TEST_F(CliTest, GivenAnalyzerWithTrigNowSendsOnlyTriggerCommands) {
    SimOptions o;
    o.discoveryPort = 0;
    SimAnalyzer sim(o);
    ASSERT_TRUE(sim.Start());
    CliRun r = Cli("--analyzer 127.0.0.1:" + std::to_string(sim.CommandPort()) +
                   " --trig-now --captures 3 -q");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out).size(), 3u);
    std::vector<SimEvent> commands = sim.Commands();
    // The test allows for more commands than reported captures, but each one sent has to be the
    // same two bytes.
    ASSERT_GE(commands.size(), 3u);
    for (const SimEvent& e : commands)
        EXPECT_EQ(e.bytes, (std::vector<uint8_t>{0xE2, 0xC1}));
    sim.Stop();
}

// The signals a process catches, from /proc: one sent before the handlers are in place would
// end it at once, which is not what is tested.
unsigned long long CaughtSignals(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // What follows the 7 characters of "SigCgt:" is a hexadecimal mask in which signal n has bit n
    // - 1; strtoull skips the blank before it. SIGINT, number 2, is 0x2 and SIGTERM, number 15, is
    // 0x4000.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return std::strtoull(line.c_str() + 7, nullptr, 16);
    // A status file that cannot be read looks like a process catching nothing, so a caller that
    // waits for a signal bit also has to check that the process still runs.
    return 0;
}

// Starts the program with args, its output in out and err; the child is only looked at, never
// reaped, until Finish.
class CliChild {
public:
    // Returns as soon as fork does, while the child may still be starting. A failed fork leaves -1
    // in Pid, which has to be ruled out before any other call: kill and waitpid take -1 to mean
    // many processes, not one.
    CliChild(const std::string& args, const std::string& out, const std::string& err) {
        m_pid = fork();
        if (m_pid == 0) {
            // exec lets the program take over the shell's process, so m_pid is the program itself
            // and a signal reaches it rather than a shell waiting for it.
            const std::string cmd =
                "exec " KORVANE_CLI " " + args + " </dev/null >" + out + " 2>" + err;
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and the buffered output
            // that the child copied from the test process.
            _exit(127);
        }
    }
    // WNOWAIT leaves an ended child unreaped, so its pid cannot pass to another process and Finish
    // can still fetch the status. WNOHANG makes the call return at once, with si_pid 0 while the
    // child runs.
    bool Running() const {
        siginfo_t info{};
        return waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }
    // Waits until the program catches signo (or ends), then sends it.
    void Send(int signo) const {
        // Running ends the wait when the program quits before it has set a handler. The kill below
        // then meets an unreaped child that still owns its pid, and has no effect.
        while ((CaughtSignals(m_pid) & (1ull << (signo - 1))) == 0 && Running())
            usleep(10 * 1000);
        kill(m_pid, signo);
    }
    // The exit status, or -1 when it was ended by a signal.
    int Finish() const {
        int status = 0;
        // Blocks until the child ends and reaps it, so this works once, and the pid must not be
        // signalled afterwards. A program that handles SIGINT and exits with 130 gives 130, while
        // one killed by SIGINT gives -1.
        if (waitpid(m_pid, &status, 0) != m_pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

class CliInterrupt : public CliTest, public testing::WithParamInterface<int> {};

TEST_P(CliInterrupt, RunsTheExitSequenceAndKeepsWhatWasCaptured) {
    // Interrupted once the first capture is reported, whenever that is.
    const int signo = GetParam();
    const std::string out = P("stdout"), err = P("stderr");
    // Neither --captures nor --timeout is given, so the run is meant to last until the signal
    // comes.
    CliChild child("--simulate --save " + P("int.KRVN"), out, err);
    ASSERT_GE(child.Pid(), 0);
    // Waits for a newline and not just for some text, so that a whole capture line has been
    // written. The Running check keeps a program that ends early from hanging the test.
    while (ReadFile(out).find('\n') == std::string::npos && child.Running())
        usleep(10 * 1000);
    child.Send(signo);
    // 130 for SIGINT and 129 for SIGHUP, reached by an ordinary exit.
    EXPECT_EQ(child.Finish(), 128 + signo) << ReadFile(err);
    // Further captures may be reported before the signal lands, so the number of lines is left
    // open.
    EXPECT_FALSE(Lines(ReadFile(out)).empty());
    EXPECT_NE(ReadFile(err).find("interrupted"), std::string::npos) << ReadFile(err);
    EXPECT_EQ(fs::file_size(P("int.KRVN")), 69u + 4096u * 4u);
}

INSTANTIATE_TEST_SUITE_P(CtrlCAndAClosedTerminal, CliInterrupt, testing::Values(SIGINT, SIGHUP));

TEST_F(CliTest, FilesThatCannotBeReadOrWrittenFailLoudly) {
    CliRun missing = Cli("--captures 0 --doc " + P("missing.KRVN"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.KRVN"), std::string::npos) << missing.err;

    // The length 5 is needed because the text holds zero bytes, at which a string made from the
    // bare literal would end. The unnamed stream closes at the end of the statement, so the bytes
    // are in the file before the program runs.
    std::ofstream(P("garbage.KRVN"), std::ios::binary) << std::string("\x01\0\0\0\x05", 5);
    CliRun garbage = Cli("--captures 0 --doc " + P("garbage.KRVN"));
    EXPECT_EQ(garbage.status, 1);
    EXPECT_NE(garbage.err.find("Unexpected file format."), std::string::npos) << garbage.err;

    // Refused before the first capture: nothing is taken only to be thrown away.
    const std::string nowhere = P("no/such/dir/out");
    for (const char* option : {"--save", "--export-text", "--export-testbench"}) {
        CliRun r = Cli(std::string("--simulate --captures 1 ") + option + " " + nowhere);
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.out, "") << option;
        EXPECT_NE(r.err.find("Cannot create \"" + nowhere), std::string::npos) << option << r.err;
    }
}

TEST_F(CliTest, TimeOutWithoutAnyAnalyzerSaysSoAndWritesNothing) {
    CliRun r = Cli("--timeout 0.5 -q --save " + P("none.KRVN"));
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, "");
    // -q does not silence these: the reasons for a run without captures still go to stderr.
    for (const char* phrase : {"no capture within 0.5 s (--timeout)", "no analyzer answered",
                               "no capture datagram heard", "no capture was taken; left as"})
        EXPECT_NE(r.err.find(phrase), std::string::npos) << phrase << "\n" << r.err;
    EXPECT_FALSE(fs::exists(P("none.KRVN")));
}

// Plays an analyzer from a script: answers each command with the next capture of the script,
// then keeps silent. Captures of one chunk, or only the first datagram of one too large to
// take, so that each case shows exactly one thing.
class ScriptedAnalyzer {
public:
    // b6 and b7 go into bytes 6 and 7 of each datagram and set the capture's size to 2^(b6 + b7)
    // bytes. With 2 and 8 that is 1024 bytes, or 256 samples of 4 bytes.
    struct Capture {
        uint8_t b6, b7;
        uint16_t number;
    };

    // The zeroed address asks for port 0, so the kernel picks a free port, which getsockname reads
    // back for Port. The thread starts last, once the script, socket and port are in place.
    explicit ScriptedAnalyzer(std::vector<Capture> script) : m_script(std::move(script)) {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            ADD_FAILURE() << "no socket for the scripted analyzer";
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~ScriptedAnalyzer() {
        // An idle Serve looks at m_stop about every 20 ms. The join has to come before close, or
        // the thread could still use the closed descriptor.
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    uint16_t Port() const { return m_port; }

private:
    void Serve() {
        size_t next = 0;
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            uint8_t command[64];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            // The command is read before the script is checked for its end. Left in the queue, it
            // would make every later poll return at once and the loop spin. Only its arrival
            // counts, not its bytes.
            if (recvfrom(m_fd, command, sizeof command, 0, reinterpret_cast<sockaddr*>(&from),
                         &length) < 0 ||
                next == m_script.size())
                continue;
            const Capture c = m_script[next++];
            // Each chunk carries 1024 bytes, so 1 and 9 make one chunk. 2 and 25 make 2^27 / 1024
            // = 131072, more than the 65536 that two index bytes can number, and then only the
            // first datagram is sent.
            const uint64_t chunks = std::max<uint64_t>(1, (uint64_t(1) << (c.b6 + c.b7)) / 1024);
            for (uint64_t k = 0; k < (chunks > 65536 ? 1 : chunks); ++k) {
                // 8 bytes of header and 1024 of payload.
                std::vector<uint8_t> d(1032);
                d[0] = k == 0 ? 0xE1 : 0xE2;
                // The capture number and the chunk index go high byte first: number 258 would be
                // sent as 1, 2.
                d[2] = uint8_t(c.number >> 8), d[3] = uint8_t(c.number);
                d[4] = uint8_t(k >> 8), d[5] = uint8_t(k);
                d[6] = c.b6, d[7] = c.b7;
                for (size_t i = 8; i < d.size(); ++i)
                    d[i] = uint8_t(i * 7 + k);
                sendto(m_fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
            }
        }
    }

    std::vector<Capture> m_script;
    int m_fd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_F(CliTest, SaysWhatTheFilesHoldAndWhatWasHeard) {
    // The cases depend on their order, as all save to one held.KRVN. The first writes the 256
    // samples of its 32-bit capture, 69 + 1024 = 1093 bytes, and the 8-bit and the oversized
    // capture must leave that file alone. A capture with narrower samples still counts toward
    // --captures and gets its output line, though the files do not take it.
    const struct {
        const char* what;
        std::vector<ScriptedAnalyzer::Capture> script;
        const char* args;
        int status;
        size_t lines;
        std::vector<std::string> phrases;
        uintmax_t documentBytes;
    } cases[] = {
        {"a 16-bit capture after a 32-bit one",
         {{2, 8, 1}, {1, 9, 2}},
         "--captures 2 --timeout 60",
         0,
         2,
         {"the files hold capture number=1", "number=2, has 16-bit samples"},
         69 + 256 * 4},
        {"8-bit captures only",
         {{0, 10, 7}},
         "--captures 1 --timeout 60",
         0,
         1,
         {"the files hold no capture of this run", "number=7, has 8-bit samples)",
          "left as they were"},
         69 + 256 * 4}, // the file the case before wrote
        {"silent after one capture",
         {{2, 8, 1}},
         "--captures 3 --timeout 1",
         3,
         1,
         {"no capture within 1 s", "127.0.0.1:", "since the last of 1 capture",
          "no capture datagram heard"},
         69 + 256 * 4},
        {"a capture too large to take",
         {{2, 25, 1}},
         "--timeout 1",
         3,
         0,
         {"1 capture dropped: larger than this receiver takes (at most 65536 chunks",
          "1 capture too large to take", "no capture completed", "left as they were"},
         69 + 256 * 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedAnalyzer analyzer(c.script);
        CliRun r = Cli("--trig-now -q --analyzer 127.0.0.1:" + std::to_string(analyzer.Port()) +
                       " " + c.args + " --save " + P("held.KRVN"));
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(Lines(r.out).size(), c.lines) << r.out;
        for (const std::string& phrase : c.phrases)
            EXPECT_NE(r.err.find(phrase), std::string::npos) << phrase << "\n" << r.err;
        EXPECT_EQ(fs::file_size(P("held.KRVN")), c.documentBytes);
    }
}

// Interrupted or timed out before the first capture, a run has nothing new for the files it
// was to write: good files there stay byte for byte, and none are made.
TEST_F(CliTest, NoCaptureLeavesTheFilesAsTheyWere) {
    const std::string files[] = {P("kept.KRVN"), P("kept.txt"), P("kept.vcd")};
    // Each file holds its own name, so content written to the wrong file would show as well.
    for (const std::string& f : files)
        std::ofstream(f, std::ios::binary) << "good bytes of " << f << "\n";
    const struct {
        const char* what;
        int signo; // 0: ended by --timeout
        int status;
    } cases[] = {{"timed out", 0, 3},
                 {"Ctrl+C", SIGINT, 130},
                 {"a closed terminal", SIGHUP, 129},
                 {"SIGTERM", SIGTERM, 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With an empty script the commands are read but never answered, so no capture can
        // complete before the signal or the time-out.
        ScriptedAnalyzer silent({});
        CliChild child("--trig-now --analyzer 127.0.0.1:" + std::to_string(silent.Port()) +
                           (c.signo == 0 ? " --timeout 0.3" : "") + " --save " + files[0] +
                           " --export-text " + files[1] + " --export-vcd " + files[2] +
                           " --export-testbench " + P("new.vhd"),
                       P("stdout"), P("stderr"));
        ASSERT_GE(child.Pid(), 0);
        if (c.signo != 0)
            child.Send(c.signo);
        EXPECT_EQ(child.Finish(), c.status) << ReadFile(P("stderr"));
        for (const std::string& f : files)
            EXPECT_EQ(ReadFile(f), "good bytes of " + f + "\n");
        EXPECT_FALSE(fs::exists(P("new.vhd")));
        EXPECT_NE(
            ReadFile(P("stderr"))
                .find("no capture was taken; left as they were: " + files[0] + ", " + files[1]),
            std::string::npos)
            << ReadFile(P("stderr"));
    }
}

} // namespace
