// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar says what the engine hears: datagrams that complete no capture (the
// simulated analyzer losing 5 % of them, a scripted one losing a chunk of every capture),
// cleared by the next capture; a sender ignored for its port, once; and the texts themselves.
// On loopback in a private namespace, offscreen; the waits look for a short quiet spell.

#include "gui/LinkStatus.h"
#include "sim/SimAnalyzer.h"
#include "tests/gui/GuiTest.h"
#include "tests/link/EngineHarness.h"

#include <QCoreApplication>
#include <QStatusBar>

#include <gtest/gtest.h>

using namespace linktest;

namespace {

constexpr double kQuiet = 0.2;
constexpr int kLookMs = 20;

// Runs the window's events until done holds or the guard passes.
template <class F> bool EventsUntil(F done) {
    return WaitFor([&] {
        QCoreApplication::processEvents();
        return done();
    });
}

class LinkStatus : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    QStatusBar bar;
};

TEST(LinkStatusTexts, SayTheCountsTheSenderAndTheAnalyzer) {
    LinkCounters c;
    c.datagrams = 31103;
    c.damaged = 6586;
    LinkSender sender;
    sender.address = htonl(0x7F000001);
    sender.port = 40123;
    LinkSender analyzer;
    analyzer.address = htonl(0x0A000007);
    analyzer.port = 5000;
    const struct {
        QString text, want;
    } cases[] = {
        {ReceivingText(c, 12.7),
         "Receiving: 37,689 datagrams, 6,586 dropped, no complete capture for 12 s"},
        {ReceivingText(LinkCounters{}, 3), "Receiving: 0 datagrams, 0 dropped, no complete "
                                           "capture for 3 s"},
        {IgnoredSenderText(sender), "Ignored datagrams from 127.0.0.1:40123, not the analyzer's "
                                    "port"},
        {AdoptedText(analyzer), "Using analyzer 10.0.0.7:5000, which answered after start-up"},
        {SkippedText(1), "A capture skipped: not enough memory to hand it over"},
        {SkippedText(1200), "1,200 captures skipped: not enough memory to hand it over"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.text.toStdString(), k.want.toStdString());
}

TEST_F(LinkStatus, AnalyzerLosingFivePercentIsSaidWithItsCounts) {
    SimOptions so;
    so.bindAddress = "127.0.0.1";
    so.discoveryPort = 0;
    so.b6 = 2;
    so.b7 = 16; // 256 datagrams: at 5 % loss no capture ever arrives whole
    so.loss = 0.05;
    so.duplicate = 0.05;
    so.triggerDelayMs = 1;
    SimAnalyzer sim(so);
    ASSERT_TRUE(sim.Start());
    Engine e(Hasty());
    ASSERT_TRUE(e.link.SetAnalyzer("127.0.0.1", sim.CommandPort()));
    CLinkStatus status(bar, e.link, kQuiet, kLookMs);
    e.Start();
    status.Wake();
    ASSERT_TRUE(EventsUntil([&] {
        return bar.currentMessage().startsWith("Receiving: ") && e.link.Counters().Dropped() > 0;
    }));
    const QString text = bar.currentMessage();
    EXPECT_TRUE(text.contains(" dropped, no complete capture for ")) << text.toStdString();
    EXPECT_EQ(e.link.CapturesPublished(), 0u);
    e.link.RequestStop();
    ASSERT_TRUE(WaitFor([&] { return !e.link.IsRunning(); }));
    sim.Stop();
}

TEST_F(LinkStatus, ReceivingClearedByACaptureAndAStrangePortSaidOnce) {
    UdpPeer analyzer("127.0.0.1");
    Engine e;
    ASSERT_TRUE(e.link.SetAnalyzer("127.0.0.1", analyzer.Port()));
    CLinkStatus status(bar, e.link, kQuiet, kLookMs);
    e.Start();
    status.Wake();
    ExpectCommands(e, analyzer, 3, 0xC2);
    SendAll(analyzer, e.Worker(), WholeCapture(1, 2, 10)); // the port is learned
    ASSERT_TRUE(EventsUntil([&] { return status.CapturesSeen() == 1; }));

    // Chunk 3 never comes, capture after capture.
    for (uint16_t n = 2; n < 6; ++n)
        SendAll(analyzer, e.Worker(), {First(n), Cont(n, 1), Cont(n, 2)});
    ASSERT_TRUE(EventsUntil([&] {
        return bar.currentMessage().startsWith("Receiving: 12 datagrams, 0 dropped");
    })) << bar.currentMessage().toStdString();

    SendAll(analyzer, e.Worker(), {Cont(5, 3)});
    ASSERT_TRUE(EventsUntil([&] { return bar.currentMessage().isEmpty(); }))
        << bar.currentMessage().toStdString();

    UdpPeer forger("127.0.0.1");
    SendAll(forger, e.Worker(), WholeCapture(9, 2, 10));
    const QString ignored = "Ignored datagrams from 127.0.0.1:" + QString::number(forger.Port()) +
                            ", not the analyzer's port";
    ASSERT_TRUE(EventsUntil([&] { return bar.currentMessage() == ignored; }))
        << bar.currentMessage().toStdString();
    bar.clearMessage();
    SendAll(forger, e.Worker(), WholeCapture(10, 2, 10));
    SendAll(analyzer, e.Worker(), WholeCapture(11, 2, 10));
    // The look that saw the capture had heard the forger's datagrams before it.
    ASSERT_TRUE(EventsUntil([&] { return status.CapturesSeen() == 3; }));
    EXPECT_NE(bar.currentMessage(), ignored);
}

} // namespace
