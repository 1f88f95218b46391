// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up selection against simulated analyzers on loopback, inside a private namespace.
// Nothing here is bounded by the clock: each wait ends when what it waits for happens, or
// when the worker that should bring it about has ended (ctest's time-out bounds a hang).
#include "app/AnalyzerChooser.h"
#include "app/KorvaneAppCore.h"
#include "platform/Sleep.h"
#include "sim/SimAnalyzer.h"
#include "tests/link/Responder.h"
#include "tests/link/UdpPeer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class FakeChooser : public IAnalyzerChooser {
public:
    // Returns the id at this position among the buttons, or Cancel when negative.
    explicit FakeChooser(int pick) : m_pick(pick) {}

    void SetTexts(const std::string& title, const std::string& instruction,
                  const std::string& content) override {
        m_title = title;
        m_instruction = instruction;
        m_content = content;
    }
    void AddCommandControl(int id, const std::string& caption, bool enabled) override {
        m_buttons.emplace_back(id, caption);
        EXPECT_TRUE(enabled);
    }
    void SetCommandNote(int id, const std::string& note) override { m_notes[id] = note; }
    int DoModal() override {
        ++m_shown;
        if (m_pick < 0 || m_pick >= static_cast<int>(m_buttons.size()))
            return kIdCancel;
        return m_buttons[m_pick].first;
    }

    int m_pick;
    int m_shown = 0;
    std::string m_title, m_instruction, m_content;
    std::vector<std::pair<int, std::string>> m_buttons;
    std::map<int, std::string> m_notes;
};

std::unique_ptr<SimAnalyzer> StartSim(uint32_t type = 0xFE010111) {
    SimOptions o;
    o.bindAddress = "127.0.0.1";
    o.typeWord = type;
    auto sim = std::make_unique<SimAnalyzer>(o);
    std::string error;
    EXPECT_TRUE(sim->Start(&error)) << error;
    return sim;
}

bool Armed(const SimAnalyzer& sim) {
    for (const SimEvent& e : sim.Commands())
        if (e.bytes == std::vector<uint8_t>{0xE2, 0xC2})
            return true;
    return false;
}

// Waits until the worker's arm reaches sim; false when the worker ended without sending it.
bool WaitForArm(const SimAnalyzer& sim, const CKorvaneAppCore& app) {
    for (;;) {
        // Read the worker's state first: an arm sent just before it ended is still seen.
        const bool running = app.m_link.IsRunning();
        if (Armed(sim))
            return true;
        if (!running)
            return false;
        SleepMs(1);
    }
}

// A search that misses a reply only searches again, so its waits may be short: the test then
// spends little time in passes that cannot find the analyzer started after them.
LinkTimings ShortSearch() {
    LinkTimings t;
    t.discoveryReceiveMs = 50;
    t.pacingMs = 1;
    return t;
}

TEST(SelectAnalyzer, OffersEachAnalyzerOnceAndStartsTheWorkerOnTheChosenOne) {
    std::vector<std::unique_ptr<SimAnalyzer>> sims;
    for (int i = 0; i < 3; ++i)
        sims.push_back(StartSim());
    sims.push_back(StartSim(0x12345678)); // another kind of device is never offered

    CKorvaneAppCore app;
    app.m_adapterFilter = {"127.0.0.1"};
    ASSERT_TRUE(app.StartSockets());
    FakeChooser chooser(1);
    app.SelectAnalyzer(chooser);

    EXPECT_EQ(chooser.m_title, "Select FPGA");
    EXPECT_EQ(chooser.m_instruction, "Select wanted FPGA/Logic Analyzer");
    EXPECT_EQ(chooser.m_content, "");
    ASSERT_EQ(chooser.m_buttons.size(), 3u) << "both passes answered; each analyzer once";
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chooser.m_buttons[i].first, 10 + i);
        EXPECT_EQ(chooser.m_notes[10 + i], "on this computer");
        expected.push_back("127.0.0.1:" + std::to_string(sims[i]->CommandPort()));
    }
    for (const std::string& caption : expected) {
        int found = 0;
        for (const auto& b : chooser.m_buttons)
            found += b.second == caption;
        EXPECT_EQ(found, 1) << caption;
    }

    ASSERT_TRUE(app.WorkerStarted());
    const std::string chosen = chooser.m_buttons[1].second;
    EXPECT_EQ(app.m_link.AnalyzerAddress() + ":" + std::to_string(app.m_link.AnalyzerPort()),
              chosen);
    SimAnalyzer* target = nullptr;
    for (int i = 0; i < 3; ++i)
        if (expected[i] == chosen)
            target = sims[i].get();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(WaitForArm(*target, app));
    for (int i = 0; i < 3; ++i) {
        if (sims[i].get() != target) {
            EXPECT_TRUE(sims[i]->Commands().empty());
        }
    }

    EXPECT_FALSE(app.StartWorker()) << "the worker starts at most once";
    EXPECT_FALSE(app.UseAnalyzer("127.0.0.1", 1));
    app.ExitInstance();
    EXPECT_FALSE(app.m_link.IsRunning());
}

TEST(SelectAnalyzer, CancelStartsNoWorker) {
    auto sim = StartSim();
    CKorvaneAppCore app;
    app.m_adapterFilter = {"127.0.0.1"};
    FakeChooser chooser(-1);
    app.SelectAnalyzer(chooser);
    EXPECT_EQ(chooser.m_buttons.size(), 1u);
    EXPECT_EQ(chooser.m_shown, 1);
    EXPECT_FALSE(app.WorkerStarted());
    EXPECT_FALSE(app.m_link.IsRunning());

    EXPECT_TRUE(app.IsRunChecked()) << "Run is on at start-up";
    app.OnTrigRun();
    EXPECT_FALSE(app.IsRunChecked());
    app.OnTrigRun();
    EXPECT_TRUE(app.IsRunChecked());
    app.OnTrigNow();
    EXPECT_TRUE(app.m_link.IsTrigNowRequested());

    app.ExitInstance();
    EXPECT_TRUE(sim->Commands().empty());
}

TEST(SelectAnalyzer, WithNoAnalyzerTheWorkerSearchesAndTakesTheFirstThatAnswers) {
    auto other = StartSim(0x0BADCAFE);
    CKorvaneAppCore app(ShortSearch());
    app.m_adapterFilter = {"127.0.0.1"};
    FakeChooser chooser(0);
    app.SelectAnalyzer(chooser);
    EXPECT_TRUE(chooser.m_buttons.empty());
    EXPECT_EQ(chooser.m_shown, 1) << "the dialog is still shown, with Cancel only";
    ASSERT_TRUE(app.WorkerStarted());
    EXPECT_TRUE(app.m_link.IsRunning());
    EXPECT_TRUE(app.m_link.AnalyzerAddress().empty());

    auto analyzer = StartSim();
    EXPECT_TRUE(WaitForArm(*analyzer, app));
    EXPECT_TRUE(other->Commands().empty());
    app.ExitInstance();
    EXPECT_FALSE(app.m_link.IsRunning());
}

TEST(SelectAnalyzer, ExitRightAfterTheStartWaitsForTheSearchingWorker) {
    CKorvaneAppCore app;
    app.m_adapterFilter = {"127.0.0.1"};
    ASSERT_TRUE(app.StartWorker());
    app.ExitInstance(); // may come before the thread has even run
    EXPECT_FALSE(app.m_link.IsRunning());

    // Quitting inside a discovery pass waits for that pass, and starts no other.
    // The first request, inside the first pass, asks the worker to stop, as the exit does.
    CKorvaneAppCore searching;
    searching.m_adapterFilter = {"127.0.0.1"};
    linktest::Responder silent(
        [&](const linktest::Received&, linktest::UdpPeer&) { searching.m_link.RequestStop(); });
    ASSERT_TRUE(silent.Ok());
    ASSERT_TRUE(searching.StartWorker());
    while (silent.Requests().empty() && searching.m_link.IsRunning())
        SleepMs(1);
    ASSERT_FALSE(silent.Requests().empty()) << "the worker ended without a request";
    searching.ExitInstance();
    EXPECT_FALSE(searching.m_link.IsRunning());
    // The worker has ended, but the responder may still be reading what it sent. A datagram
    // sent now queues behind all of that: once the responder has it, it has read the rest.
    linktest::UdpPeer marker("127.0.0.1");
    ASSERT_TRUE(marker.SendTo(linktest::Endpoint("127.0.0.1", 4626), {0x00}));
    std::vector<linktest::Received> seen = silent.Requests();
    while (seen.empty() || linktest::AddressText(seen.back().from) != "127.0.0.1" ||
           seen.back().from.sin_port != marker.Local().sin_port) {
        SleepMs(1);
        seen = silent.Requests();
    }
    EXPECT_EQ(seen.size() - 1, 2u) << "the pass in progress sent both of its requests";
}

TEST(AppCoreLife, DestroyedWithTheWorkerWaitingInAReceive) {
    // The worker waits up to a whole capture receive time-out for the silent analyzer; the
    // core goes away without its exit sequence meanwhile, and must wait for the worker.
    linktest::UdpPeer analyzer("127.0.0.1");
    {
        CKorvaneAppCore app;
        ASSERT_TRUE(app.UseAnalyzer("127.0.0.1", analyzer.Port()));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(analyzer.Receive(-1).has_value()) << "arm " << i; // no time limit
        EXPECT_TRUE(app.m_link.IsRunning());
    }
    // Whatever it sent was sent before the core was gone; after that it sends nothing, not
    // even when its receive would have timed out.
    while (analyzer.Receive(0))
        ;
    EXPECT_FALSE(analyzer.Receive(2 * LinkTimings{}.captureReceiveMs).has_value());
}

} // namespace
