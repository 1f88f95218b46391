// SPDX-License-Identifier: GPL-3.0-or-later
// The windowed program ends through its exit sequence on SIGINT, SIGTERM and SIGHUP, whatever
// it is doing: here the analyzer chooser is up, a modal loop inside start-up. It returns
// 128 + the signal's number rather than being killed by the signal.

#include "model/KorvaneDoc.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The signals the process catches, from /proc: a signal sent before the handlers are in
// place would end it at once, which is not what is tested.
unsigned long long CaughtSignals(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return std::strtoull(line.c_str() + 7, nullptr, 16);
        }
    }
    return 0;
}

bool Running(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

class KorvaneSignals : public ::testing::TestWithParam<int> {};

TEST_P(KorvaneSignals, EndTheProgramThroughItsExitSequence) {
    const int signo = GetParam();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(KORVANE_BIN, KORVANE_BIN, "--simulate", static_cast<char*>(nullptr));
        _exit(127);
    }
    const unsigned long long bit = 1ull << (signo - 1);
    while ((CaughtSignals(pid) & bit) == 0 && Running(pid)) {
        usleep(10 * 1000);
    }
    ASSERT_TRUE(Running(pid)) << "korvane ended before it caught the signal";
    kill(pid, signo);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + signo);
}

INSTANTIATE_TEST_SUITE_P(Each, KorvaneSignals, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

// Waits for pid to end, at most steps steps of 10 ms; kills it when it has not by then.
bool EndsWithin(pid_t pid, int steps, int& status) {
    for (int step = 0; step < steps; ++step) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        usleep(10 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

// A FIFO named as the document, or lying beside a good document as its sidecar, is refused at
// once (never opened for reading, which would wait for a writer before any window showed), and
// SIGTERM still ends the program through its exit sequence.
TEST(KorvaneSpecialFiles, AFifoAsDocumentOrSidecarNeverHoldsTheWindow) {
    TempDir dir;
    const std::string fifoDoc = dir / "fifo.KRVN";
    const std::string good = dir / "good.KRVN";
    ASSERT_EQ(mkfifo(fifoDoc.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((good + ".korvane").c_str(), 0600), 0);
    {
        CKorvaneDoc doc;
        std::string error;
        ASSERT_TRUE(doc.OnSaveDocument(good, error)) << error;
    }
    for (const std::string& path : {fifoDoc, good}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(KORVANE_BIN, KORVANE_BIN, path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Held in open() of a FIFO, the window's thread would take the signal in its
        // handler and go on waiting: the program would never end.
        int steps = 0;
        while ((CaughtSignals(pid) & (1ull << (SIGTERM - 1))) == 0 && Running(pid) &&
               steps++ < 3000)
            usleep(10 * 1000);
        ASSERT_TRUE(Running(pid)) << path;
        kill(pid, SIGTERM);
        int status = 0;
        ASSERT_TRUE(EndsWithin(pid, 3000, status)) << path << ": SIGTERM did not end it";
        ASSERT_TRUE(WIFEXITED(status)) << path << ": ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << path;
    }
}

} // namespace
