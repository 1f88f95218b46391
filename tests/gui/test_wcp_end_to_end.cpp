// SPDX-License-Identifier: GPL-3.0-or-later
// The real program driven as a script drives it: `korvane --simulate --wcp-listen 0` in a
// private network namespace, drawn off screen, and a client that speaks the protocol from its
// bytes: it waits for a capture, reads the word's values (the simulated analyzer counts in the
// low byte), saves, and ends the program. `--wcp-initiate` dials a client that listens.
// No wait has a deadline of its own: ctest's time-out ends a hang.
#include "tests/support/NetNamespace.h"
#include "tests/support/WcpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace wcp_test;

// Each test starts the korvane binary as a child process, talks to it over a loopback TCP
// connection and checks its replies and its exit status. The fixture holds the child's pid and a
// temporary directory for its settings, log and saved file. Replies are matched to requests by
// order alone, one Next() after each Send(), so leaving out a read would shift the later checks.
class WcpProgramTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Both variables must be set before the spawn, since the child takes its environment from
        // this process.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", m_dir.path().toUtf8().constData(), 1);
    }
    void TearDown() override {
        // With WNOHANG, 0 means the child is still running; one that has already ended is reaped
        // by this same call and not signalled. The pid check matters too, because waitpid(-1)
        // would wait for any child.
        if (m_korvane > 0 && waitpid(m_korvane, nullptr, WNOHANG) == 0) {
            kill(m_korvane, SIGKILL);
            waitpid(m_korvane, nullptr, 0);
        }
    }
    std::string Log() const { return ReadFile(LogPath()); }
    std::string LogPath() const { return m_dir.filePath("korvane.log").toStdString(); }
    // Blocks until the child ends, then clears the pid so that TearDown leaves it alone. Death by
    // a signal gives 128 plus its number, so SIGKILL (9) returns 137 and cannot pass for a clean
    // 0.
    int Exit() {
        int status = 0;
        waitpid(m_korvane, &status, 0);
        m_korvane = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    QTemporaryDir m_dir;
    pid_t m_korvane = -1;
};

TEST_F(WcpProgramTest, AScriptCapturesReadsValuesSavesAndEndsTheProgram) {
    m_korvane = SpawnLogged({KORVANE_BIN, "--simulate", "--wcp-listen", "0"}, LogPath());
    ASSERT_GT(m_korvane, 0);
    // Port 0 lets the system choose, so the real number has to be learned from the running child.
    const int port = ListeningPort(m_korvane, LogPath());
    ASSERT_NE(port, 0) << "korvane ended; it said:\n" << Log();
    Connection c(port);
    ASSERT_GE(c.fd, 0);

    c.Send(R"({"type":"greeting","version":"0","commands":["waveforms_loaded"]})");
    const QJsonObject greeting = c.Next();
    EXPECT_EQ(greeting.value("type").toString(), "greeting");
    EXPECT_TRUE(greeting.value("commands").toArray().contains(QStringLiteral("korvane.get_values")));

    c.Send(R"({"type":"command","command":"korvane.run","on":false})");
    EXPECT_EQ(c.Next().value("command").toString(), "ack");
    c.Send(R"({"type":"command","command":"korvane.trig_now"})");
    EXPECT_EQ(c.Next().value("command").toString(), "ack");
    c.Send(R"({"type":"command","command":"korvane.wait_capture","timeout_ms":60000})");
    const QJsonObject shown = c.Next();
    ASSERT_EQ(shown.value("command").toString(), "korvane.wait_capture") << Log();
    EXPECT_EQ(shown.value("samples").toInt(), 4096);
    EXPECT_GE(shown.value("serial").toDouble(), 1);

    c.Send(R"({"type":"command","command":"get_item_list"})");
    const QJsonArray ids = c.Next().value("ids").toArray();
    ASSERT_EQ(ids.size(), 1);
    // The end is exclusive: 0 to 300 asks for samples 0 to 299.
    c.Send(R"({"type":"command","command":"korvane.get_values","id":)" +
           std::to_string(ids[0].toInteger()) + R"(,"start":0,"end":300})");
    const QJsonArray values = c.Next().value("values").toArray();
    // The loop compares neighbours, so the starting count does not matter. The mask drops the
    // upper bits and handles the wrap: from 0xFF to 0x00 the difference is still 1 in the low
    // byte. 300 samples are enough to cross that wrap at least once.
    ASSERT_EQ(values.size(), 300);
    // The simulated analyzer's low byte counts one a sample.
    for (qsizetype i = 1; i < values.size(); ++i)
        EXPECT_EQ((uint32_t(values[i].toDouble()) - uint32_t(values[i - 1].toDouble())) & 0xFF, 1u)
            << i;

    const std::string saved = m_dir.filePath("scripted.KRVN").toStdString();
    c.Send(R"({"type":"command","command":"korvane.save","path":")" + saved + "\"}");
    EXPECT_EQ(c.Next().value("command").toString(), "ack") << Log();
    struct stat st{};
    // The ack is only the program's word; this looks for the file on disk.
    EXPECT_EQ(stat(saved.c_str(), &st), 0);

    c.Send(R"({"type":"command","command":"shutdown"})");
    EXPECT_EQ(c.Next().value("command").toString(), "ack");
    EXPECT_EQ(Exit(), 0) << Log();
}

TEST_F(WcpProgramTest, InitiateDialsAToolThatListens) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0 and bind picks a free port, which getsockname reads back below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening comes before the spawn, so a dial that arrives ahead of accept waits in the
    // backlog and is not refused.
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_korvane = SpawnLogged({KORVANE_BIN, "--simulate", "--wcp-initiate",
                       std::to_string(ntohs(address.sin_port))},
                      LogPath());
    ASSERT_GT(m_korvane, 0);
    Connection c;
    c.fd = accept(listener, nullptr, nullptr);
    close(listener);
    ASSERT_GE(c.fd, 0);
    c.Send(R"({"type":"greeting","version":"0","commands":[]})");
    EXPECT_EQ(c.Next().value("version").toString(), "0");
    c.Send(R"({"type":"command","command":"shutdown"})");
    EXPECT_EQ(c.Next().value("command").toString(), "ack");
    EXPECT_EQ(Exit(), 0) << Log();
}

} // namespace

int main(int argc, char** argv) {
    // Comes before the tests run, because a socket belongs to the namespace it was created in and
    // child processes inherit it.
    EnterPrivateNetwork();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
