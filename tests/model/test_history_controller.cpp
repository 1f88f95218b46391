// SPDX-License-Identifier: GPL-3.0-or-later
// Where a document stands in the capture history, without a window: it follows the captures
// until it steps back, stays where it is while captures keep arriving, follows again on
// reaching the newest, and its reference, pins, differences and the pane's text follow the
// commands; a reference the budget dropped is named as no longer held.

#include "model/HistoryController.h"
#include "model/KorvaneDoc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class HistoryControllerTest : public testing::Test {
protected:
    // A capture of 64 words, all `value` but for the ones listed as (index, value), published:
    // the history copies it, and the document takes it as its views would while it follows.
    void Publish(int32_t number, uint32_t value,
                 const std::vector<std::pair<size_t, uint32_t>>& except = {}) {
        std::vector<uint32_t> words(64, value);
        for (const auto& [i, v] : except) {
            words[i] = v;
        }
        CaptureView c;
        c.data = reinterpret_cast<const uint8_t*>(words.data());
        c.bytes = words.size() * 4;
        c.samples = 64;
        c.bitsPerSample = 32;
        c.number = number;
        m_history.History().Add(c);
        if (m_doc->FollowsLive()) {
            m_doc->TakeCapture(c);
        }
    }
    uint32_t Shown() const { return m_doc->Signals().front()->Value(0); }
    std::string Pane() const { return m_history.PaneText(m_doc); }

    std::vector<std::string> m_said;
    CHistoryController m_history{CCaptureHistory::kDefaultBudget,
                                 [this](const std::string& text) { m_said.push_back(text); }};
    std::shared_ptr<CKorvaneDoc> m_doc = std::make_shared<CKorvaneDoc>();
};

TEST_F(HistoryControllerTest, StepsBackStaysWhileCapturesArriveAndFollowsAgainAtTheNewest) {
    EXPECT_EQ(Pane(), "");
    EXPECT_FALSE(m_history.StateOf(m_doc).latest);
    Publish(1, 0x11);
    Publish(2, 0x22);
    Publish(3, 0x33);
    CHistoryController::State s = m_history.StateOf(m_doc);
    EXPECT_EQ(s.shown, 2);
    EXPECT_TRUE(s.previous);
    EXPECT_FALSE(s.next);
    EXPECT_FALSE(s.latest);
    EXPECT_EQ(Pane(), "Capture 3 of 3");

    m_history.Previous(m_doc);
    m_history.Previous(m_doc);
    EXPECT_EQ(Shown(), 0x11u);
    EXPECT_FALSE(m_doc->FollowsLive());
    EXPECT_FALSE(m_history.StateOf(m_doc).previous);
    m_history.Previous(m_doc); // nothing before the oldest
    EXPECT_EQ(Shown(), 0x11u);

    Publish(4, 0x44);
    EXPECT_EQ(Shown(), 0x11u);
    EXPECT_EQ(Pane(), "Capture 1 of 4");
    s = m_history.StateOf(m_doc);
    EXPECT_TRUE(s.next);
    EXPECT_TRUE(s.latest);

    m_history.Next(m_doc);
    EXPECT_EQ(Shown(), 0x22u);
    m_history.Latest(m_doc);
    EXPECT_EQ(Shown(), 0x44u);
    EXPECT_TRUE(m_doc->FollowsLive());
    Publish(5, 0x55);
    EXPECT_EQ(Shown(), 0x55u);
    EXPECT_EQ(Pane(), "Capture 5 of 5");

    // Reaching the newest by steps follows as well.
    m_history.Previous(m_doc);
    m_history.Next(m_doc);
    EXPECT_TRUE(m_doc->FollowsLive());

    // Shown by id, as the dock's double-click does.
    m_history.Show(m_doc, m_history.History().Entries()[1].id);
    EXPECT_EQ(Shown(), 0x22u);
    EXPECT_FALSE(m_doc->FollowsLive());
    EXPECT_TRUE(m_said.empty());
}

TEST_F(HistoryControllerTest, TheReferenceMarksAndFindsDifferencesAndPinsKeepCaptures) {
    Publish(1, 0x10);
    m_history.SetReference(m_doc);
    EXPECT_EQ(Pane(), "Capture 1 of 1 (reference 1)");
    m_history.TogglePin(m_doc);
    EXPECT_TRUE(m_history.StateOf(m_doc).pinned);
    Publish(2, 0x10, {{20, 0x13}, {21, 0x13}, {40, 0x12}});
    CHistoryController::State s = m_history.StateOf(m_doc);
    EXPECT_EQ(s.reference, m_history.History().Entries()[0].id);
    EXPECT_FALSE(s.pinned); // the one shown now
    EXPECT_TRUE(s.showDifferences);
    EXPECT_FALSE(s.nextDifference);
    EXPECT_EQ(m_history.NextDifference(*m_doc, 0), std::nullopt);

    m_history.ShowDifferences(m_doc, true);
    EXPECT_TRUE(m_doc->HasReference());
    EXPECT_TRUE(m_history.StateOf(m_doc).differencesShown);
    EXPECT_EQ(m_history.NextDifference(*m_doc, 0), 20);
    EXPECT_EQ(m_history.NextDifference(*m_doc, 21), 40); // inside a run: the one after it
    EXPECT_EQ(m_history.NextDifference(*m_doc, 41), std::nullopt);
    EXPECT_EQ(m_said, (std::vector<std::string>{"No further difference"}));

    m_history.ShowDifferences(m_doc, false);
    EXPECT_FALSE(m_doc->HasReference());
}

TEST_F(HistoryControllerTest, AReferenceTheBudgetDroppedIsNamedAsNoLongerHeld) {
    m_history.History().SetBudget(2 * 64 * 4); // two captures
    Publish(7, 0x10);
    m_history.SetReference(m_doc);
    Publish(8, 0x20);
    Publish(9, 0x30);
    EXPECT_EQ(m_history.History().Count(), 2u);
    EXPECT_EQ(Pane(), "Capture 2 of 2 (reference: capture 7, no longer held)");
    EXPECT_FALSE(m_history.StateOf(m_doc).showDifferences);
}

TEST_F(HistoryControllerTest, AReferenceWhoseDifferencesAreShownCostsTheBudgetNothing) {
    m_history.History().SetBudget(2 * 64 * 4); // two captures
    Publish(7, 0x10);
    m_history.SetReference(m_doc);
    m_history.ShowDifferences(m_doc, true); // the document now holds the reference
    Publish(8, 0x20);
    Publish(9, 0x30);
    Publish(10, 0x40);
    EXPECT_EQ(m_history.History().Count(), 3u);
    EXPECT_EQ(Pane(), "Capture 3 of 3 (reference 1)");
    EXPECT_EQ(m_history.NextDifference(*m_doc, 0), 0);
    // Let go of by the document, it counts again and is the oldest to go.
    m_history.ShowDifferences(m_doc, false);
    m_history.History().Trim();
    EXPECT_EQ(Pane(), "Capture 2 of 2 (reference: capture 7, no longer held)");
    m_history.ShowDifferences(m_doc, true);
    EXPECT_FALSE(m_doc->HasReference());
    EXPECT_EQ(m_said.back(), "Reference capture 7 is no longer held");
}

} // namespace
