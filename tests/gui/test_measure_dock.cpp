// SPDX-License-Identifier: GPL-3.0-or-later
// The Measurements dock in the real main window: hidden at first and listed with the docks,
// the duty cycle's statistics between the markers, a click on a maximum or a histogram bar
// jumping to that pulse, the values at the markers, and a long walk in slices that a new
// capture replaces.

#include "gui/HistogramWidget.h"
#include "gui/MainFrame.h"
#include "gui/MeasureDock.h"
#include "model/KorvaneDoc.h"
#include "tests/gui/FrameTest.h"
#include "view/KorvaneView.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QTableWidget>
#include <QTest>

#include <QAccessible>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Periods of 100 samples whose high time grows by 1 each period from 3, for n samples.
std::vector<uint32_t> Pwm(size_t n) {
    std::vector<uint32_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (i % 100) < 3 + (i / 100) ? 1 : 0;
    return v;
}

class MeasureDockTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        m_dock = m_frame->findChild<CMeasureDock*>();
        ASSERT_NE(m_dock, nullptr);
    }

    CKorvaneDoc& OpenDocument(const std::vector<uint32_t>& pwm) {
        CKorvaneDoc* doc = m_frame->OnFileNew();
        doc->RemoveAllSignals();
        const std::vector<uint32_t> bus = {5, 5, 9, 9, 9, 5, 1, 1};
        for (const auto& [name, bits, values] :
             {std::tuple{u"pwm", 1, pwm}, std::tuple{u"bus", 4, bus}}) {
            CSignal* s = &doc->AppendSignal();
            s->m_name = name;
            s->SetField(0, bits);
            s->SetValues(values.data(), int32_t(values.size()));
        }
        doc->UpdateAllViews();
        m_frame->OnUpdateFrameMenu();
        return *doc;
    }

    // The row of the statistics named name; -1 when there is none.
    int Row(const QString& name) const {
        QTableWidget* t = m_dock->Statistics();
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 0)->text() == name)
                return r;
        return -1;
    }
    QString Stat(const QString& name, int column) const {
        const int r = Row(name);
        return r >= 0 ? m_dock->Statistics()->item(r, column)->text() : QString();
    }
    // The window's events until the measurement is shown; one on a thread of its own sends
    // its news as an event.
    void Finish() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_dock->Measuring(); }, 60000));
        ASSERT_FALSE(m_dock->Measuring());
    }

    CMeasureDock* m_dock = nullptr;
};

TEST_F(MeasureDockTest, ListedWithTheDocksAndHiddenAtFirst) {
    EXPECT_TRUE(m_dock->Dock()->isHidden());
    EXPECT_EQ(m_dock->Dock()->objectName(), "Measurements");
    bool listed = false;
    for (QAction* menu : m_frame->menuBar()->actions())
        if (menu->menu() != nullptr)
            for (QAction* a : menu->menu()->actions())
                if (a->menu() != nullptr && a->text() == "&Toolbars and Docking Windows")
                    listed |= a->menu()->actions().contains(m_dock->Dock()->toggleViewAction());
    EXPECT_TRUE(listed);
    // Hidden, it measures nothing.
    OpenDocument(Pwm(400));
    EXPECT_EQ(m_dock->Statistics()->rowCount(), 0);
}

TEST_F(MeasureDockTest, DocksOpenedUnderTheDocumentsLeaveThemMostOfTheWindow) {
    m_frame->resize(1600, 1000);
    OpenDocument(Pwm(400));
    auto* decoded = m_frame->findChild<QDockWidget*>("Decoded Data");
    ASSERT_NE(decoded, nullptr);
    // As the menu opens them: one, then both side by side, then again after a close.
    for (QDockWidget* dock : {m_dock->Dock(), decoded, m_dock->Dock()}) {
        SCOPED_TRACE(dock->objectName().toStdString());
        if (dock->isVisible())
            dock->toggleViewAction()->trigger();
        dock->toggleViewAction()->trigger();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dock->isVisible());
        EXPECT_GE(m_frame->MdiArea()->height(), m_frame->height() / 2);
    }
}

TEST_F(MeasureDockTest, DutyBetweenTheMarkersAndAClickOnItsMaximum) {
    CKorvaneDoc& doc = OpenDocument(Pwm(2000));
    m_dock->Dock()->show();
    QCoreApplication::processEvents();
    Finish();
    // The whole capture: the first pulse starts with it, so high times 4 to 22 and 18 whole
    // periods of 100.
    EXPECT_EQ(Stat("Period", 1), "18");
    EXPECT_EQ(Stat("High time", 2), "4");
    EXPECT_EQ(Stat("High time", 4), "22");
    EXPECT_NE(m_dock->Heading()->text().indexOf("whole capture"), -1);
    // A screen reader hears what the heading says, not only what it is.
    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(m_dock->Heading());
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(QAccessible::Description), m_dock->Heading()->text());

    CKorvaneView* view = m_frame->ActiveView();
    view->SetMarker1(400);
    view->SetMarker2(800);
    Finish();
    EXPECT_EQ(Stat("Period", 1), "4");
    EXPECT_EQ(Stat("Duty cycle", 2), "7 %");  // at sample 400
    EXPECT_EQ(Stat("Duty cycle", 4), "10 %"); // at sample 700

    // A click on the maximum moves Marker 1 to that pulse and brings it into the middle.
    view->SetZoom(20);
    const int r = Row("Duty cycle");
    emit m_dock->Statistics()->cellClicked(r, 4);
    EXPECT_EQ(view->Marker1(), 700);
    EXPECT_LT(view->FirstSample(), 700);
    EXPECT_GT(view->FirstSample() + int(view->width() / 20), 700);

    // A sample period shows times and the frequency.
    doc.SetSamplePeriod(1e-6);
    doc.UpdateAllViews();
    m_frame->OnUpdateFrameMenu();
    Finish();
    EXPECT_EQ(Stat("Period", 2), "100 µs");
    EXPECT_EQ(Stat("Frequency", 3), "10 kHz");
}

TEST_F(MeasureDockTest, ASignalWithoutSamplesSaysSoRatherThanASpan) {
    OpenDocument({});
    m_dock->Dock()->show();
    QCoreApplication::processEvents();
    Finish();
    EXPECT_EQ(m_dock->Heading()->text().toStdString(), "pwm, no samples");
}

TEST_F(MeasureDockTest, AHistogramBarJumpsToAnInstance) {
    OpenDocument(Pwm(2000));
    m_dock->Dock()->show();
    m_dock->QuantityBox()->setCurrentIndex(m_dock->QuantityBox()->findText("High time"));
    m_dock->Refresh();
    Finish();
    const Histogram& h = m_dock->HistogramView()->Bins();
    ASSERT_FALSE(h.counts.empty());
    int64_t total = 0;
    for (int64_t c : h.counts)
        total += c;
    EXPECT_EQ(total, 19);
    // The last bar holds the longest pulse, at sample 1900.
    CHistogramWidget* bars = m_dock->HistogramView();
    bars->resize(300, 120);
    QTest::mouseClick(bars, Qt::LeftButton, {}, QPoint(bars->width() - 6, bars->height() / 2));
    EXPECT_EQ(m_frame->ActiveView()->Marker1(), 1900);
}

TEST_F(MeasureDockTest, ValuesAtTheMarkersAndABus) {
    OpenDocument(Pwm(400));
    m_dock->Dock()->show();
    CKorvaneView* view = m_frame->ActiveView();
    view->SetMarker1(2);
    QTableWidget* at = m_dock->AtMarkers();
    ASSERT_EQ(at->rowCount(), 2);
    EXPECT_EQ(at->item(0, 0)->text(), "pwm");
    EXPECT_EQ(at->item(0, 1)->text(), "x1");
    EXPECT_EQ(at->item(0, 2)->text(), "-");
    EXPECT_EQ(at->item(1, 1)->text(), "x9");
    view->SetMarker2(7);
    EXPECT_EQ(at->item(1, 2)->text(), "x1");
    EXPECT_EQ(at->item(0, 2)->text(), "x0");

    // The bus measured: its values by how many runs each has.
    CKorvaneDoc& doc = view->GetDocument();
    doc.Signals().back()->m_selected = true;
    view->ClearMarkers();
    m_frame->OnUpdateFrameMenu();
    Finish();
    EXPECT_EQ(Stat("Changes", 1), "3");
    EXPECT_EQ(Stat("Run length", 1), "2");
    QTableWidget* values = m_dock->Values();
    ASSERT_EQ(values->rowCount(), 3);
    EXPECT_EQ(values->item(0, 0)->text(), "x5");
    EXPECT_EQ(values->item(0, 1)->text(), "2");
    EXPECT_EQ(m_dock->QuantityBox()->currentText(), "Run length");
}

// Far more edges than one slice takes: the dock says it measures, the rest goes to a thread of
// its own and the window's events go on; a capture that arrives meanwhile replaces the
// measurement, whose result is never shown.
TEST_F(MeasureDockTest, ALongWalkGoesInSlicesAndANewCaptureReplacesIt) {
    std::vector<uint32_t> fast(size_t(CMeasureDock::kEdgesPerSlice) * 32);
    for (size_t i = 0; i < fast.size(); ++i)
        fast[i] = (i / 2) & 1;
    CKorvaneDoc& doc = OpenDocument(fast);
    m_dock->Dock()->show();
    m_dock->Refresh();
    ASSERT_TRUE(m_dock->Measuring());
    EXPECT_TRUE(m_dock->MeasuringAside()) << "more than a slice goes to a thread of its own";
    EXPECT_TRUE(m_dock->Heading()->text().startsWith("Measuring..."));
    QCoreApplication::processEvents(); // the copy, and maybe the walk

    std::vector<uint32_t> slow(fast.size());
    for (size_t i = 0; i < slow.size(); ++i)
        slow[i] = (i / 8) & 1;
    // A new capture: the signals take their values from its words.
    CaptureView capture;
    capture.data = reinterpret_cast<const uint8_t*>(slow.data());
    capture.bytes = 4 * slow.size();
    capture.samples = int32_t(slow.size());
    capture.bitsPerSample = 32;
    ASSERT_TRUE(doc.TakeCapture(capture));
    doc.UpdateAllViews();
    Finish();
    EXPECT_EQ(Stat("Period", 2), "16");
    EXPECT_EQ(Stat("Period", 1), QString::number(slow.size() / 16 - 1));
}

} // namespace
