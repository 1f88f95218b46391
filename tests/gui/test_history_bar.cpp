// SPDX-License-Identifier: GPL-3.0-or-later
// The capture history in the window: captures enter it as they are published, the toolbar
// steps a document back and forth through them (every non-frozen signal re-extracted, frozen
// ones left alone), captures arriving meanwhile do not move it, and the differences from a
// reference capture are marked under the rows and found by Next Difference.

#include "gui/CaptureTableModel.h"
#include "gui/HistoryBar.h"
#include "model/KorvaneDoc.h"
#include "tests/gui/GuiTest.h"
#include "tests/view/ViewTestSupport.h"
#include "view/DifferenceMarks.h"

#include <QAccessible>
#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QTableView>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

QAction* Action(const CHistoryBar& bar, const char* text) {
    for (QAction* a : bar.ToolBar()->actions()) {
        if (a->text() == QString::fromLatin1(text)) {
            return a;
        }
    }
    ADD_FAILURE() << "no action " << text;
    return nullptr;
}

class HistoryBarTest : public testing::Test {
protected:
    HistoryBarTest() {
        EnsureGuiApplication();
        m_window = std::make_unique<QMainWindow>();
        m_doc = std::make_shared<CKorvaneDoc>();
        // all_bits follows the captures, collapsed so that every row fits; a second signal
        // is frozen below.
        m_doc->Signals().front()->m_expanded = false;
        CSignal* low = &m_doc->AppendSignal();
        low->SetField(0, 4);
        m_viewOwner = std::make_unique<CKorvaneView>(m_doc, &m_source);
        m_view = m_viewOwner.get();
        m_view->resize(600, 400);
        m_bar = new CHistoryBar(
            m_window.get(), m_source, [this] { return m_doc; }, [this] { return m_view; });
    }

    // A capture of 64 words, all `value` but for the ones listed as (index, value).
    void Publish(int32_t number, uint32_t value,
                 const std::vector<std::pair<size_t, uint32_t>>& except = {}) {
        m_source.words.assign(64, value);
        for (const auto& [i, v] : except) {
            m_source.words[i] = v;
        }
        m_source.Publish(number);
        QApplication::processEvents();
    }

    std::vector<uint32_t> Values(size_t k) const {
        auto it = std::next(m_doc->Signals().begin(), static_cast<std::ptrdiff_t>(k));
        std::vector<uint32_t> v(static_cast<size_t>((*it)->Count()));
        (*it)->Values().Read(0, (*it)->Count(), v.data());
        return v;
    }

    void Trigger(const char* text) {
        QAction* a = Action(*m_bar, text);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled()) << text;
        a->trigger();
        QApplication::processEvents();
    }

    bool ShowsDifferenceMarks() {
        const QImage image = m_view->grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixel(x, y) & 0xFFFFFF) == (kDifferenceColor & 0xFFFFFF)) {
                    return true;
                }
            }
        }
        return false;
    }

    FakeSource m_source;
    std::unique_ptr<QMainWindow> m_window;
    std::shared_ptr<CKorvaneDoc> m_doc;
    std::unique_ptr<CKorvaneView> m_viewOwner;
    CKorvaneView* m_view = nullptr;
    CHistoryBar* m_bar = nullptr;
};

TEST_F(HistoryBarTest, StepsBackAndForthWhileCapturesKeepArriving) {
    EXPECT_EQ(m_bar->Pane()->text(), QString());
    Publish(1, 0x11);
    Publish(2, 0x22);
    Publish(3, 0x33);
    EXPECT_EQ(m_bar->Pane()->text(), QStringLiteral("Capture 3 of 3"));
    // A screen reader hears the pane's name and, as its description, what it says now.
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(m_bar->Pane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text(QAccessible::Name), QStringLiteral("Capture history"));
    EXPECT_EQ(pane->text(QAccessible::Description), QStringLiteral("Capture 3 of 3"));
    EXPECT_EQ(Values(0), std::vector<uint32_t>(64, 0x33));
    EXPECT_FALSE(Action(*m_bar, "Next Capture")->isEnabled());

    std::next(m_doc->Signals().begin())->get()->m_freeze = true;
    Trigger("Previous Capture");
    EXPECT_EQ(m_bar->Pane()->text(), QStringLiteral("Capture 2 of 3"));
    EXPECT_EQ(Values(0), std::vector<uint32_t>(64, 0x22)) << "re-extracted";
    EXPECT_EQ(Values(1), std::vector<uint32_t>(64, 0x3)) << "a frozen signal keeps its values";

    // While the user looks back, captures enter the history and the document stays.
    Publish(4, 0x44);
    EXPECT_EQ(m_bar->Pane()->text(), QStringLiteral("Capture 2 of 4"));
    EXPECT_EQ(pane->text(QAccessible::Description), QStringLiteral("Capture 2 of 4"));
    EXPECT_EQ(Values(0), std::vector<uint32_t>(64, 0x22));
    Trigger("Previous Capture");
    EXPECT_EQ(Values(0), std::vector<uint32_t>(64, 0x11));
    EXPECT_FALSE(Action(*m_bar, "Previous Capture")->isEnabled());
    Trigger("Next Capture");
    EXPECT_EQ(m_bar->Pane()->text(), QStringLiteral("Capture 2 of 4"));

    Trigger("Latest Capture");
    EXPECT_EQ(m_bar->Pane()->text(), QStringLiteral("Capture 4 of 4"));
    EXPECT_EQ(Values(0), std::vector<uint32_t>(64, 0x44));
    // Following again: the next capture is taken as it comes.
    Publish(5, 0x55);
    EXPECT_EQ(m_bar->Pane()->text(), QStringLiteral("Capture 5 of 5"));
    EXPECT_EQ(Values(0), std::vector<uint32_t>(64, 0x55));

    // The dock lists what the history holds and shows a capture on a double-click.
    m_bar->Dock()->show();
    m_bar->Refresh();
    auto* table = qobject_cast<QTableView*>(m_bar->Dock()->widget());
    ASSERT_NE(table, nullptr);
    QAbstractItemModel* model = table->model();
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("3"));
    EXPECT_EQ(model->index(2, 2).data().toString(), QStringLiteral("64"));
    emit table->doubleClicked(model->index(2, 0));
    QApplication::processEvents();
    EXPECT_EQ(Values(0), std::vector<uint32_t>(64, 0x33));
    EXPECT_EQ(m_bar->Pane()->text(), QStringLiteral("Capture 3 of 5"));
}

TEST_F(HistoryBarTest, MarksAndFindsTheDifferencesFromTheReference) {
    Publish(1, 0x10);
    Trigger("Set as Reference");
    EXPECT_EQ(m_bar->Pane()->text(), QStringLiteral("Capture 1 of 1 (reference 1)"));
    Trigger("Pin Capture");
    EXPECT_TRUE(m_bar->History().Entries().front().pinned);
    Publish(2, 0x10, {{20, 0x13}, {21, 0x13}, {40, 0x12}});
    EXPECT_EQ(m_bar->Pane()->text(), QStringLiteral("Capture 2 of 2 (reference 1)"));
    EXPECT_FALSE(ShowsDifferenceMarks());

    Trigger("Show Differences");
    ASSERT_TRUE(m_doc->HasReference());
    const std::vector<SampleRun>* runs = m_doc->Differences(*m_doc->Signals().front());
    ASSERT_NE(runs, nullptr);
    EXPECT_EQ(*runs, (std::vector<SampleRun>{{20, 22}, {40, 41}}));
    EXPECT_TRUE(ShowsDifferenceMarks());

    // From the first sample shown, then from Marker 1 on; the second signal (bits 0..3) is
    // selected: it differs at both places too.
    std::next(m_doc->Signals().begin())->get()->m_selected = true;
    Trigger("Next Difference");
    EXPECT_EQ(m_view->Marker1(), 20);
    Trigger("Next Difference");
    EXPECT_EQ(m_view->Marker1(), 40);
    Trigger("Next Difference");
    EXPECT_EQ(m_view->Marker1(), 40) << "none further";

    Trigger("Show Differences");
    EXPECT_FALSE(m_doc->HasReference());
    EXPECT_FALSE(ShowsDifferenceMarks());
}

// From inside a run that differs, begun before Marker 1, the next run is the next difference;
// inside the last one there is none, and that is said.
TEST_F(HistoryBarTest, NextDifferenceFromInsideARunGoesToTheNextOne) {
    Publish(1, 0x10);
    Trigger("Set as Reference");
    std::vector<std::pair<size_t, uint32_t>> changes;
    for (size_t at = 10; at < 30; ++at)
        changes.emplace_back(at, 0x13);
    changes.emplace_back(40, 0x12);
    Publish(2, 0x10, changes);
    Trigger("Show Differences");
    ASSERT_EQ(*m_doc->Differences(*m_doc->Signals().front()),
              (std::vector<SampleRun>{{10, 30}, {40, 41}}));
    QStringList said;
    QObject::connect(m_bar, &CHistoryBar::message, [&said](const QString& t) { said << t; });
    for (const int32_t inside : {10, 11, 25, 29}) {
        m_view->SetMarker1(inside);
        Trigger("Next Difference");
        EXPECT_EQ(m_view->Marker1(), 40) << "from " << inside;
    }
    EXPECT_EQ(said.size(), 0);
    Trigger("Next Difference");
    EXPECT_EQ(m_view->Marker1(), 40);
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said.back(), "No further difference");
}

// The dock's rows follow the history by what changed: captures added, captures dropped from
// anywhere (pinned ones stay), and more drops than the history remembers.
TEST(CaptureTableModelTest, RowsFollowTheHistoryByWhatChanged) {
    const std::vector<uint8_t> bytes(1024, 0x5A);
    CaptureView capture;
    capture.data = bytes.data();
    capture.bytes = bytes.size();
    capture.samples = 256;
    capture.bitsPerSample = 32;
    CCaptureHistory history(4 * 1024);
    CCaptureTableModel model(history, nullptr);
    int inserted = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    const auto same = [&] {
        const std::vector<HistoryEntry> entries = history.Entries();
        if (model.rowCount() != int(entries.size()))
            return false;
        for (size_t k = 0; k < entries.size(); ++k)
            if (model.IdAt(int(k)) != entries[k].id ||
                model.index(int(k), 0).data().toString() != QString::number(entries[k].number) ||
                model.index(int(k), 4).data().toString() !=
                    (entries[k].pinned ? QStringLiteral("pinned") : QString()))
                return false;
        return true;
    };
    for (int32_t n = 1; n <= 3; ++n) {
        capture.number = n;
        history.Add(capture);
    }
    model.Sync();
    EXPECT_TRUE(same());
    EXPECT_EQ(inserted, 1) << "one insertion for what came since the last look";
    history.SetPinned(history.Entries()[1].id, true);
    model.UpdatePinned(history.Entries()[1].id, true);
    model.SetReference(history.Entries()[2].id);
    EXPECT_EQ(model.index(2, 5).data().toString(), QStringLiteral("reference"));
    for (int32_t n = 4; n <= 9; ++n) {
        capture.number = n;
        history.Add(capture);
        model.Sync();
        ASSERT_TRUE(same()) << n;
    }
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("2")) << "pinned, kept";
    // More drops at once than the history remembers: the rows are read anew.
    for (int32_t n = 10; n < 10 + int32_t(CCaptureHistory::kDropMemory) + 5; ++n) {
        capture.number = n;
        history.Add(capture);
    }
    model.Sync();
    EXPECT_TRUE(same());
}

} // namespace
