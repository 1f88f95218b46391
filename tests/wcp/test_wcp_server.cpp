// SPDX-License-Identifier: GPL-3.0-or-later
// The protocol's transport on a real loopback socket, in the test's own network namespace:
// frames cut anywhere, one client at a time, the limits, and peers of another user.
#include "tests/support/NetNamespace.h"
#include "tests/support/PumpUntil.h"
#include "tests/wcp/WcpFakeFrontEnd.h"
#include "wcp/PeerUid.h"
#include "wcp/WcpServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

// Runs a CWcpServer over a FakeFrontEnd on a real port and talks to it through Qt sockets, and
// once through a forked process. Server and Qt clients share the test's thread, so a test waits
// through PumpUntil, which lets both sides move, and not in a blocking call. Each message ends in
// a NUL byte, and a client must send this greeting before its commands are served.
const std::string kGreeting = R"({"type":"greeting","version":"0","commands":[]})";

// A client of the test's own: writes raw bytes, reads whole messages.
struct RawClient {
    QTcpSocket socket;
    std::string buffer;

    bool Connect(uint16_t port) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return PumpUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    // The flush hands the bytes to the system now instead of leaving them in Qt's buffer, so small
    // writes have a chance of arriving as separate reads.
    void Write(const std::string& bytes) {
        socket.write(bytes.data(), qint64(bytes.size()));
        socket.flush();
    }
    // The next whole message, or "(closed)" / "(none)".
    std::string Next() {
        // Reading inside the condition lets a message that comes in pieces grow until its NUL is
        // there. A closed connection ends the wait too.
        PumpUntil([&] {
            buffer += socket.readAll().toStdString();
            return buffer.find('\0') != std::string::npos ||
                   socket.state() == QAbstractSocket::UnconnectedState;
        });
        // Bytes may have come in together with the close. The buffer is searched before the state
        // is looked at, so an error sent just before closing is returned first, and the call after
        // it says "(closed)".
        buffer += socket.readAll().toStdString();
        const size_t end = buffer.find('\0');
        if (end == std::string::npos)
            return socket.state() == QAbstractSocket::UnconnectedState ? "(closed)" : "(none)";
        std::string message = buffer.substr(0, end);
        // Takes the message and its NUL; what follows stays for the next call, as when two replies
        // come in one read.
        buffer.erase(0, end + 1);
        return message;
    }
    bool Closed() {
        return PumpUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    }
};

class WcpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // Port 0 lets the system pick a free port, which Port() then reports to the clients.
        ASSERT_TRUE(server.Listen(0, error)) << error;
        ASSERT_NE(server.Port(), 0);
    }
    // The order of these members matters: the server is built from the front end and the limits,
    // so both must be declared before it.
    FakeFrontEnd front;
    // 200 ms for the greeting to come and 4096 bytes for a message, kept small so that a test can
    // run into both quickly.
    WcpServerLimits limits{200, 4096};
    CWcpServer server{front, limits};
};

TEST(PeerUid, ReadsTheOwnerOfTheMatchingSocket) {
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1\n"
        "   1: 0100007F:C350 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1001        0 2 1\n"
        "   2: 0100007F:1F90 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 3 1\n";
    const uint32_t lo = 0x7F000001;
    // Local and remote ends both have to match: port C350 towards 1F90 is row 1, user 1001, and
    // the same pair swapped is row 2, user 1000.
    EXPECT_EQ(FindSocketOwner(table, lo, 0xC350, lo, 0x1F90), std::optional<uint32_t>(1001));
    EXPECT_EQ(FindSocketOwner(table, lo, 0x1F90, lo, 0xC350), std::optional<uint32_t>(1000));
    EXPECT_EQ(FindSocketOwner(table, lo, 0xC351, lo, 0x1F90), std::nullopt);
    EXPECT_EQ(FindSocketOwner("garbage\nmore garbage", lo, 1, lo, 2), std::nullopt);
}

TEST_F(WcpServerTest, FramesSplitAnywhereAndSeveralInOneRead) {
    RawClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    EXPECT_TRUE(PumpUntil([&] { return server.Connected(); }));
    // The NULs are added as one-character strings, since one inside a literal would end it when it
    // is turned into a string.
    const std::string bytes = kGreeting + std::string(1, '\0') +
                              R"({"type":"command","command":"korvane.trig_now"})" +
                              std::string(1, '\0') + R"({"type":"command","command":"zoom_to_fit"})" +
                              std::string(1, '\0');
    // Byte by byte, then the rest in one write.
    for (size_t i = 0; i < 20; ++i)
        client.Write(bytes.substr(i, 1));
    // The first 20 bytes stop inside the greeting, just before the word version, so this write
    // carries the rest of it and two whole commands.
    client.Write(bytes.substr(20));
    // Thirteen characters are enough to tell the server's greeting from an ack, which goes on
    // differently after "command".
    EXPECT_EQ(client.Next().substr(0, 13), R"({"commands":[)");
    EXPECT_EQ(client.Next(), R"({"command":"ack","type":"response"})");
    EXPECT_EQ(client.Next(), R"({"command":"ack","type":"response"})");
    EXPECT_EQ(front.trigs, 1);
    EXPECT_EQ(front.fits, 1);
}

TEST_F(WcpServerTest, ASecondClientIsRefusedAndTheFirstKeepsItsConnection) {
    RawClient first, second;
    ASSERT_TRUE(first.Connect(server.Port()));
    ASSERT_TRUE(PumpUntil([&] { return server.Connected(); }));
    // Refused at once: the connection may be closed before it is seen open.
    second.socket.connectToHost(QHostAddress::LocalHost, server.Port());
    EXPECT_EQ(second.Next(),
              R"({"arguments":[],"error":"connection","message":"Korvane serves one client at a time","type":"error"})");
    EXPECT_TRUE(second.Closed());
    first.Write(kGreeting + std::string(1, '\0'));
    EXPECT_EQ(first.Next().substr(0, 13), R"({"commands":[)");
}

TEST_F(WcpServerTest, LimitsCloseTheConnection) {
    RawClient silent;
    ASSERT_TRUE(silent.Connect(server.Port()));
    EXPECT_EQ(silent.Next(),
              R"({"arguments":[],"error":"greeting","message":"no greeting came within 200 ms","type":"error"})");
    EXPECT_TRUE(silent.Closed());
    // The next client must wait until the server has let go of this one, or it would be refused as
    // a second client.
    ASSERT_TRUE(PumpUntil([&] { return !server.Connected(); }));

    RawClient big;
    ASSERT_TRUE(big.Connect(server.Port()));
    // There is no NUL in these 5000 bytes, so the limit has to act on an unfinished message.
    big.Write(std::string(5000, ' '));
    EXPECT_EQ(big.Next(),
              R"({"arguments":[],"error":"message","message":"a message is at most 4096 bytes","type":"error"})");
    EXPECT_TRUE(big.Closed());
    ASSERT_TRUE(PumpUntil([&] { return !server.Connected(); }));

    // The server takes the next client once the last is gone.
    RawClient again;
    ASSERT_TRUE(again.Connect(server.Port()));
    again.Write(kGreeting + std::string(1, '\0'));
    EXPECT_EQ(again.Next().substr(0, 13), R"({"commands":[)");
}

TEST_F(WcpServerTest, APeerOfAnotherUserIsRefused) {
    ASSERT_EQ(geteuid(), 0u) << "running a client as another user needs root";
    const uint16_t port = server.Port();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on every path, so it never runs the parent's remaining tests
    // or tears down its copies of the Qt objects.
    if (child == 0) {
        // Nobody's user: greets and reports whether any answer came back.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(3);
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            _exit(4);
        const std::string greeting = kGreeting + std::string(1, '\0');
        (void)!write(fd, greeting.data(), greeting.size());
        char reply[64];
        const ssize_t n = read(fd, reply, sizeof reply);
        // A close reads as 0 and a reset as -1; both count as no answer.
        _exit(n > 0 ? 1 : 0);
    }
    int status = -1;
    bool ended = false;
    // WNOHANG keeps this thread free to run the server, without which the child would never get
    // its close. Once the child is reaped, ended stops a second waitpid, which would fail.
    ASSERT_TRUE(PumpUntil([&] { return ended || (ended = waitpid(child, &status, WNOHANG) == child); }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the other user was answered; 3, 4: the child failed";
    EXPECT_EQ(server.RefusedPeers(), 1);
    EXPECT_FALSE(server.Connected());
}

TEST_F(WcpServerTest, ItListensOnLoopbackOnly) {
    RawClient client;
    client.socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), server.Port());
    EXPECT_TRUE(PumpUntil([&] { return client.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(server.Connected());
}

} // namespace

int main(int argc, char** argv) {
    // Comes before Qt is set up, since on Linux a thread's change of network namespace reaches
    // only itself and threads it starts later.
    EnterPrivateNetwork();
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
