// SPDX-License-Identifier: GPL-3.0-or-later
// The windowed program ends through its exit sequence on SIGINT, SIGTERM and SIGHUP, whatever
// it is doing: here the analyzer chooser is up, a modal loop inside start-up. It returns
// 128 + the signal's number rather than being killed by the signal.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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

} // namespace
