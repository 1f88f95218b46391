// SPDX-License-Identifier: GPL-3.0-or-later
// Discovery as a host sees it: broadcast requests in, 8-byte replies out, and never an answer
// outside the network the simulator was placed on.
#include "sim/SimAnalyzer.h"
#include "tests/sim/CaptureCheck.h"
#include "tests/sim/RawClient.h"
#include "tests/support/NetNamespace.h"

#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Places simulators on chosen local addresses, sends discovery requests from other addresses, and
// checks who replies, with which bytes, and what each simulator recorded. All addresses live on
// the loopback device, so one process plays several hosts. Simulators share the fixed discovery
// port, and each reply names the sender's own command port.
constexpr uint16_t kDiscoveryPort = 4626;
const std::vector<uint8_t> kRequest = {0x56};

// Extra addresses on lo stand for other hosts and another subnet.
void AddTestAddresses() {
    // The addresses stay on the device for the life of the process. Adding one again would make ip
    // fail, and MustRun would then end the whole test program.
    static bool done = false;
    if (done)
        return;
    // The first two share a /24 network and the third lies outside it.
    MustRun("ip addr add 10.77.0.1/24 dev lo");
    MustRun("ip addr add 10.77.0.2/24 dev lo");
    MustRun("ip addr add 10.88.0.1/24 dev lo");
    done = true;
}

} // namespace

TEST(SimDiscovery, ReplyCarriesStatusTypeAndCommandPortFromOwnAddress) {
    SimOptions o;
    o.bindAddress = "127.0.0.5";
    o.status = 0x3C;
    o.typeWord = 0x12345678;
    auto sim = StartSim(o);
    const uint16_t port = sim->CommandPort();
    ASSERT_NE(port, 0);

    RawClient client("127.0.0.1");
    ASSERT_TRUE(client.Send("127.0.0.1", kDiscoveryPort, kRequest));
    RawDatagram reply;
    ASSERT_TRUE(client.Receive(&reply, 2000));
    // The type word and the port go out high byte first: port 40000 is 0x9C40 and would be sent as
    // 0x9C, 0x40.
    const std::vector<uint8_t> expected = {
        0x57, 0x3C, 0x12, 0x34, 0x56, 0x78, uint8_t(port >> 8), uint8_t(port)};
    EXPECT_EQ(reply.bytes, expected);
    // The host sends its commands to the reply's sender: it must be the command address.
    EXPECT_EQ(reply.address, "127.0.0.5");

    auto requests = sim->DiscoveryRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bytes, kRequest);
    EXPECT_EQ(requests[0].from, "127.0.0.1:" + std::to_string(client.Port()));
}

TEST(SimDiscovery, EverySimulatorOnTheHostAnswersOneBroadcast) {
    SimOptions a, b;
    a.bindAddress = "127.0.0.1";
    b.bindAddress = "127.0.0.3";
    b.typeWord = 0xFE010112;
    auto simA = StartSim(a);
    auto simB = StartSim(b);

    RawClient client("127.0.0.1", true);
    ASSERT_TRUE(client.Send("255.255.255.255", kDiscoveryPort, kRequest));
    auto replies = client.ReceiveUntilQuiet(2000, 300);
    ASSERT_EQ(replies.size(), 2u);
    std::set<std::string> senders;
    for (const auto& r : replies) {
        ASSERT_EQ(r.bytes.size(), 8u);
        senders.insert(r.address);
        uint16_t port = uint16_t((r.bytes[6] << 8) | r.bytes[7]);
        // Ties the port to the sender, so two simulators that swapped their ports would fail.
        EXPECT_EQ(port, r.address == "127.0.0.1" ? simA->CommandPort() : simB->CommandPort());
    }
    // With two replies counted above, two distinct senders mean that neither simulator answered
    // twice.
    EXPECT_EQ(senders, (std::set<std::string>{"127.0.0.1", "127.0.0.3"}));
}

TEST(SimDiscovery, AnswersOnlyItsOwnNetwork) {
    AddTestAddresses();
    SimOptions loop, lan;
    loop.bindAddress = "127.0.0.1";
    lan.bindAddress = "10.77.0.1";
    auto loopSim = StartSim(loop);
    auto lanSim = StartSim(lan);

    struct Case {
        const char* from;
        const char* answeredBy; // nullptr = nobody
    } cases[] = {{"127.0.0.1", "127.0.0.1"}, {"10.77.0.2", "10.77.0.1"}, {"10.88.0.1", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        RawClient client(c.from, true);
        ASSERT_TRUE(client.Send("255.255.255.255", kDiscoveryPort, kRequest));
        auto replies = client.ReceiveUntilQuiet(700, 300);
        if (!c.answeredBy) {
            EXPECT_TRUE(replies.empty());
            continue;
        }
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].address, c.answeredBy);
    }
    // Three requests were sent, yet each simulator records one: a request from another network is
    // left out of the record, not just unanswered.
    EXPECT_EQ(loopSim->DiscoveryRequests().size(), 1u);
    EXPECT_EQ(lanSim->DiscoveryRequests().size(), 1u);
}

TEST(SimDiscovery, OtherBytesAreRecordedButNotAnswered) {
    auto sim = StartSim(SimOptions{});
    RawClient client;
    // A reply's first byte, a request with a byte too many, and a command sent to the wrong port.
    // Unlike requests from another network, these do enter the record.
    for (const auto& bytes : {std::vector<uint8_t>{0x57}, std::vector<uint8_t>{0x56, 0x00},
                              std::vector<uint8_t>{0xE2, 0xC2}})
        ASSERT_TRUE(client.Send("127.0.0.1", kDiscoveryPort, bytes));
    EXPECT_TRUE(client.ReceiveUntilQuiet(500, 200).empty());
    EXPECT_EQ(sim->DiscoveryRequests().size(), 3u);
}

TEST(SimDiscovery, PortZeroLeavesTheDiscoveryPortFree) {
    SimOptions o;
    o.discoveryPort = 0;
    auto sim = StartSim(o);
    // Without SO_REUSEADDR this bind fails if anyone holds the port.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    // The zeroed address means every local address, so the bind would clash with a holder of the
    // port on any one of them.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(kDiscoveryPort);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    close(fd);
}
