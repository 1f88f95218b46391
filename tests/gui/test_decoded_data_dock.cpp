// SPDX-License-Identifier: GPL-3.0-or-later
// The Decoded Data dock in the real main window: every annotation of the document's decoders
// in its table, filtered by text, by regular expression (a wrong one said in the dock) and by
// class, a click that puts both markers around an annotation, Enter and Shift+Enter stepping
// on the waveform, the export of the rows shown, and a new decode while a filter runs.

#include "gui/AnnotationTableModel.h"
#include "gui/DecodedDataDock.h"
#include "gui/MainFrame.h"
#include "model/AnnotationTrack.h"
#include "model/KorvaneDoc.h"
#include "tests/gui/FrameTest.h"
#include "view/KorvaneView.h"

#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <QAccessible>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// UART bytes every 100 samples, each 80 long, texts cycling through 41 42 43 44, with a start
// bit before each in a class of its own.
std::shared_ptr<const AnnotationTrack> Uart(size_t bytes) {
    auto t = std::make_shared<AnnotationTrack>();
    t->stackText = "uart:rx=0";
    CAnnotationRow data("UART: RX data");
    data.SetDecoder("uart", {"rx-data", "rx-start"});
    for (size_t i = 0; i < bytes; ++i) {
        const uint64_t s = 1000 + 100 * i;
        data.Add(s, s + 80, 0, {std::to_string(41 + i % 4)});
        data.Add(s - 10, s, 1, {"Start bit", "S"});
    }
    data.Finish();
    t->rows.push_back(std::move(data));
    return t;
}

class DecodedDataTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        m_dock = m_frame->findChild<CDecodedDataDock*>();
        ASSERT_NE(m_dock, nullptr);
        m_doc = m_frame->OnFileNew();
        std::vector<uint32_t> words(5000, 0);
        m_doc->Signals().front()->SetValues(words.data(), int32_t(words.size()));
        m_doc->SetAnnotationTracks({Uart(20)});
        m_doc->UpdateAllViews();
        m_dock->Dock()->show();
        m_dock->Refresh();
    }
    void Finish() {
        for (int i = 0; i < 10000 && m_dock->Filtering(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_FALSE(m_dock->Filtering());
    }
    void Filter(const QString& text) {
        m_dock->Filter()->setText(text);
        Finish();
    }
    QString Cell(int row, int column) const {
        return m_dock->Model()
            ->data(m_dock->Model()->index(row, column), Qt::DisplayRole)
            .toString();
    }
    int Rows() const { return m_dock->Model()->rowCount(); }

    CDecodedDataDock* m_dock = nullptr;
    CKorvaneDoc* m_doc = nullptr;
};

TEST_F(DecodedDataTest, ListedHiddenAtFirstAndShowsEveryAnnotation) {
    EXPECT_EQ(m_dock->Dock()->objectName(), "Decoded Data");
    EXPECT_EQ(Rows(), 40);
    EXPECT_EQ(Cell(0, CAnnotationTableModel::Start), "990");
    EXPECT_EQ(Cell(0, CAnnotationTableModel::Class), "rx-start");
    EXPECT_EQ(Cell(1, CAnnotationTableModel::End), "1080");
    EXPECT_EQ(Cell(1, CAnnotationTableModel::Decoder), "uart");
    EXPECT_EQ(Cell(1, CAnnotationTableModel::Row), "UART: RX data");
    EXPECT_EQ(Cell(1, CAnnotationTableModel::Text), "41");
    EXPECT_EQ(m_dock->Status()->text(), "40 annotations");
    m_doc->SetSamplePeriod(1e-6);
    m_doc->SetAnnotationTracks({Uart(20)});
    m_dock->Refresh();
    EXPECT_EQ(Cell(1, CAnnotationTableModel::Start), "1000 (1 ms)");
}

TEST_F(DecodedDataTest, FiltersByTextExpressionAndClass) {
    Filter("42");
    EXPECT_EQ(Rows(), 5);
    EXPECT_EQ(Cell(0, CAnnotationTableModel::Start), "1100");
    EXPECT_EQ(m_dock->Status()->text(), "5 of 40 annotations");
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(m_dock->Status());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(QAccessible::Description), "5 of 40 annotations");
    Filter("/^4[34]$");
    EXPECT_EQ(Rows(), 10);
    Filter("start BIT");
    EXPECT_EQ(Rows(), 20);

    // A wrong expression is said where the filter is, and the table stays as it was.
    m_dock->Filter()->setText("/4[");
    EXPECT_FALSE(m_dock->Filtering());
    EXPECT_TRUE(m_dock->Status()->text().startsWith("Not a regular expression"));
    EXPECT_EQ(Rows(), 20);

    Filter("");
    EXPECT_EQ(Rows(), 40);
    QListWidget* classes = m_dock->Classes();
    ASSERT_EQ(classes->count(), 2);
    EXPECT_EQ(classes->item(1)->text(), "uart: rx-data");
    classes->item(0)->setCheckState(Qt::Unchecked); // the start bits
    Finish();
    EXPECT_EQ(Rows(), 20);
    EXPECT_EQ(Cell(0, CAnnotationTableModel::Class), "rx-data");
    // The class stays out in the next decode.
    m_doc->SetAnnotationTracks({Uart(30)});
    m_dock->Refresh();
    Finish();
    EXPECT_EQ(Rows(), 30);
}

TEST_F(DecodedDataTest, AClickSetsBothMarkersAndEnterSteps) {
    CKorvaneView* view = m_frame->ActiveView();
    view->SetZoom(10);
    Filter("41");
    ASSERT_EQ(Rows(), 5);
    QTableView* table = m_dock->Table();
    table->resize(600, 300);
    emit table->clicked(m_dock->Model()->index(2, 0));
    EXPECT_EQ(view->Marker1(), 1800);
    EXPECT_EQ(view->Marker2(), 1880);
    EXPECT_LT(view->FirstSample(), 1800);
    EXPECT_GT(view->FirstSample() + view->width() / 10, 1880);

    // Enter walks on from Marker 1 through the bytes 41, Shift+Enter back.
    QTest::keyClick(m_dock->Filter(), Qt::Key_Return);
    EXPECT_EQ(view->Marker1(), 2200);
    QTest::keyClick(m_dock->Filter(), Qt::Key_Return);
    EXPECT_EQ(view->Marker1(), 2600);
    EXPECT_EQ(table->currentIndex().row(), 4);
    QTest::keyClick(m_dock->Filter(), Qt::Key_Return); // the last: nothing after it
    EXPECT_EQ(view->Marker1(), 2600);
    QTest::keyClick(m_dock->Filter(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(view->Marker1(), 2200);
    EXPECT_EQ(view->Marker2(), 2280);
}

// Two decoders' rows are listed as one in time order, and Enter steps along it from Marker 1,
// with and without a filter.
TEST_F(DecodedDataTest, RowsOfEveryDecoderInTimeOrder) {
    auto spi = std::make_shared<AnnotationTrack>();
    spi->stackText = "spi";
    CAnnotationRow mosi("SPI: MOSI");
    mosi.SetDecoder("spi", {"mosi-data"});
    for (uint64_t s : {1050, 1000, 1150}) // one at a start the UART row has too
        mosi.Add(s, s + 20, 0, {"A" + std::to_string(s)});
    mosi.Finish();
    spi->rows.push_back(std::move(mosi));
    m_doc->SetAnnotationTracks({Uart(3), spi});
    m_dock->Refresh();
    ASSERT_EQ(Rows(), 9);
    QStringList order;
    for (int r = 0; r < Rows(); ++r)
        order << Cell(r, CAnnotationTableModel::Start) + " " + Cell(r, CAnnotationTableModel::Text);
    // At 1000 the decoders' order decides: the UART first.
    EXPECT_EQ(order,
              (QStringList{"990 Start bit", "1000 41", "1000 A1000", "1050 A1050", "1090 Start bit",
                           "1100 42", "1150 A1150", "1190 Start bit", "1200 43"}));
    CKorvaneView* view = m_frame->ActiveView();
    view->SetMarker1(1000);
    QTest::keyClick(m_dock->Filter(), Qt::Key_Return);
    EXPECT_EQ(view->Marker1(), 1050);
    QTest::keyClick(m_dock->Filter(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(view->Marker1(), 1000);
    EXPECT_EQ(m_dock->Table()->currentIndex().row(), 1) << "the first row at 1000";
    QTest::keyClick(m_dock->Filter(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(view->Marker1(), 990);

    Filter("/^(A1|4)");
    ASSERT_EQ(Rows(), 6);
    EXPECT_EQ(Cell(2, CAnnotationTableModel::Text), "A1050");
    QTest::keyClick(m_dock->Filter(), Qt::Key_Return);
    EXPECT_EQ(view->Marker1(), 1000);
    QTest::keyClick(m_dock->Filter(), Qt::Key_Return);
    EXPECT_EQ(view->Marker1(), 1050);
    QTest::keyClick(m_dock->Filter(), Qt::Key_Return);
    EXPECT_EQ(view->Marker1(), 1100);
}

TEST_F(DecodedDataTest, ExportWritesTheRowsShown) {
    Filter("44");
    QTemporaryDir dir;
    const QString csv = dir.filePath("d.csv"), lines = dir.filePath("d.txt");
    QString error;
    ASSERT_TRUE(m_dock->ExportTo(csv, AnnotationForm::Csv, error)) << error.toStdString();
    ASSERT_TRUE(m_dock->ExportTo(lines, AnnotationForm::Lines, error)) << error.toStdString();
    QFile c(csv), l(lines);
    ASSERT_TRUE(c.open(QIODevice::ReadOnly) && l.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = c.readAll().split('\n');
    ASSERT_EQ(rows.size(), 7); // the header, five rows, and after the last line end
    EXPECT_EQ(rows[1], "1300,1380,uart,UART: RX data,rx-data,44\r");
    EXPECT_TRUE(
        l.readAll().startsWith("1300-1380 uart: rx-data: 44\n1700-1780 uart: rx-data: 44\n"));
    EXPECT_FALSE(m_dock->ExportTo(dir.filePath("none/d.csv"), AnnotationForm::Csv, error));
    EXPECT_FALSE(error.isEmpty());
}

// A name typed without an extension gets the one of the form chosen, as the window's exports do.
TEST_F(DecodedDataTest, ExportNamesTheFileAfterTheFormChosen) {
    QTemporaryDir dir;
    QPushButton* exportButton = nullptr;
    for (QPushButton* b : m_dock->Dock()->findChildren<QPushButton*>())
        if (b->text() == "Export...")
            exportButton = b;
    ASSERT_NE(exportButton, nullptr);
    const struct {
        const char* filter;
        const char* typed;
        const char* written;
    } cases[] = {
        {"Comma-separated values (*.csv)", "rows", "rows.csv"},
        {"Annotations, one a line (*.txt)", "lines", "lines.txt"},
        {"Comma-separated values (*.csv)", "kept.dat", "kept.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = dir.filePath(QString::fromLatin1(c.typed));
        const QString filter = QString::fromLatin1(c.filter);
        WhenModal([typed, filter](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
            dialog->selectNameFilter(filter);
            emit dialog->filterSelected(filter); // as a pick in the list says it
            dialog->selectFile(typed);
            static_cast<QDialog*>(dialog)->accept();
        });
        exportButton->click();
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(c.written))));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("rows")));
}

// A decode that replaces the one being filtered ends that filter: its matches never reach the
// table, which shows the new decode's.
TEST_F(DecodedDataTest, ANewDecodeWhileTheFilterRuns) {
    m_doc->SetAnnotationTracks({Uart(400000)});
    m_dock->Refresh();
    m_dock->Filter()->setText("43");
    ASSERT_TRUE(m_dock->Filtering());
    QCoreApplication::processEvents();
    m_doc->SetAnnotationTracks({Uart(12)});
    m_dock->Refresh();
    Finish();
    EXPECT_EQ(Rows(), 3);
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(); // late news of the old search changes nothing
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(m_dock->Status()->text(), "3 of 24 annotations");
}

} // namespace
