// SPDX-License-Identifier: GPL-3.0-or-later
// korvane-cli --wcp-listen as a headless rig runs it, in a private network namespace: a script
// triggers a capture of the simulated analyzer, waits for it and reads the counter in its low
// byte; shutdown is refused while the document has unsaved changes and ends the program once
// they are saved; an interrupt ends it too.
#include "tests/support/NetNamespace.h"
#include "tests/support/WcpClient.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace wcp_test;

class CliWcpTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override {
        if (m_cli > 0 && waitpid(m_cli, nullptr, WNOHANG) == 0) {
            kill(m_cli, SIGKILL);
            waitpid(m_cli, nullptr, 0);
        }
    }
    int Start(const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{KORVANE_CLI, "--simulate", "--wcp-listen", "0"};
        args.insert(args.end(), more.begin(), more.end());
        m_cli = SpawnLogged(args, Log());
        return m_cli > 0 ? ListeningPort(m_cli, Log()) : 0;
    }
    int Exit() {
        int status = 0;
        waitpid(m_cli, &status, 0);
        m_cli = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string Log() const { return m_dir.filePath("cli.log").toStdString(); }

    QTemporaryDir m_dir;
    pid_t m_cli = -1;
};

TEST_F(CliWcpTest, CapturesOnCommandAndEndsOnShutdown) {
    const int port = Start();
    ASSERT_NE(port, 0) << ReadFile(Log());
    Connection c(port);
    ASSERT_GE(c.fd, 0);
    c.Send(R"({"type":"greeting","version":"0","commands":[]})");
    EXPECT_EQ(c.Next().value("type").toString(), "greeting");

    EXPECT_EQ(c.Command(R"("command":"korvane.trig_now")").value("command").toString(), "ack");
    const QJsonObject shown = c.Command(R"("command":"korvane.wait_capture","timeout_ms":60000)");
    ASSERT_EQ(shown.value("command").toString(), "korvane.wait_capture") << ReadFile(Log());
    EXPECT_EQ(shown.value("serial").toInt(), 1);
    EXPECT_EQ(shown.value("samples").toInt(), 4096);

    const QJsonArray ids = c.Command(R"("command":"get_item_list")").value("ids").toArray();
    ASSERT_EQ(ids.size(), 1);
    const std::string id = std::to_string(ids[0].toInteger());
    const QJsonArray values =
        c.Command(R"("command":"korvane.get_values","id":)" + id + R"(,"start":0,"end":600)")
            .value("values")
            .toArray();
    ASSERT_EQ(values.size(), 600);
    for (qsizetype i = 1; i < values.size(); ++i)
        EXPECT_EQ((uint32_t(values[i].toDouble()) - uint32_t(values[i - 1].toDouble())) & 0xFF, 1u)
            << i;

    // The shown capture decoded: bit 0 of the counter is SPI's clock, bit 1 its data.
    const QJsonObject decoded =
        c.Command(R"("command":"korvane.decode","stack":"spi:clk=0:mosi=1:wordsize=8")");
    ASSERT_EQ(decoded.value("command").toString(), "korvane.decode") << ReadFile(Log());
    const QJsonArray annotations = decoded.value("annotations").toArray();
    ASSERT_FALSE(annotations.isEmpty());
    EXPECT_EQ(annotations[0].toObject().value("decoder").toString(), "spi");
    EXPECT_EQ(
        c.Command(R"("command":"korvane.decode","stack":"nosuchdecoder")").value("type").toString(),
        "error");

    // A new signal is a change the console's document would lose.
    EXPECT_EQ(c.Command(R"("command":"add_items","items":["low=word[7:0]"])")
                  .value("ids")
                  .toArray()
                  .size(),
              1);
    EXPECT_EQ(c.Command(R"("command":"shutdown")").value("type").toString(), "error");
    const std::string saved = m_dir.filePath("rig.KRVN").toStdString();
    EXPECT_EQ(c.Command(R"("command":"korvane.save","path":")" + saved + "\"")
                  .value("command")
                  .toString(),
              "ack");
    EXPECT_EQ(c.Command(R"("command":"shutdown")").value("command").toString(), "ack");
    EXPECT_EQ(Exit(), 0) << ReadFile(Log());
    EXPECT_GT(ReadFile(saved).size(), 8u);
}

// The sample period travels beside the document as the window keeps it: a save writes it next
// to the file, and a load reads it, so a decoder that counts time decodes what was loaded.
TEST_F(CliWcpTest, SaveAndLoadKeepTheSamplePeriodBesideTheDocument) {
    const std::string saved = m_dir.filePath("timed.KRVN").toStdString();
    {
        const int port = Start({"--sample-period", "1us"});
        ASSERT_NE(port, 0) << ReadFile(Log());
        Connection c(port);
        c.Send(R"({"type":"greeting","version":"0","commands":[]})");
        c.Next();
        c.Command(R"("command":"korvane.trig_now")");
        ASSERT_EQ(c.Command(R"("command":"korvane.wait_capture","timeout_ms":60000)")
                      .value("command")
                      .toString(),
                  "korvane.wait_capture")
            << ReadFile(Log());
        EXPECT_EQ(c.Command(R"("command":"korvane.save","path":")" + saved + "\"")
                      .value("command")
                      .toString(),
                  "ack");
        c.Command(R"("command":"shutdown")");
        EXPECT_EQ(Exit(), 0) << ReadFile(Log());
    }
    EXPECT_NE(ReadFile(saved + ".korvane").find("\"samplePeriodSeconds\": 1e-06"),
              std::string::npos)
        << ReadFile(saved + ".korvane");

    const int port = Start();
    ASSERT_NE(port, 0) << ReadFile(Log());
    Connection c(port);
    c.Send(R"({"type":"greeting","version":"0","commands":[]})");
    c.Next();
    const std::string uart = R"("command":"korvane.decode","stack":"uart:rx=0:baudrate=100000")";
    EXPECT_EQ(
        c.Command(R"("command":"load","source":")" + saved + "\"").value("command").toString(),
        "ack");
    const QJsonObject decoded = c.Command(uart);
    EXPECT_EQ(decoded.value("command").toString(), "korvane.decode")
        << decoded.value("message").toString().toStdString();
    EXPECT_FALSE(decoded.value("annotations").toArray().isEmpty());
    c.Command(R"("command":"shutdown")");
    EXPECT_EQ(Exit(), 0) << ReadFile(Log());
}

TEST_F(CliWcpTest, AnInterruptEndsTheServerWith128AndItsNumber) {
    for (const int signo : {SIGINT, SIGTERM}) {
        ASSERT_NE(Start(), 0) << ReadFile(Log());
        kill(m_cli, signo);
        EXPECT_EQ(Exit(), 128 + signo) << ReadFile(Log());
    }
}

} // namespace

int main(int argc, char** argv) {
    EnterPrivateNetwork();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
