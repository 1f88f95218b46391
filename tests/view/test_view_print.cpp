// SPDX-License-Identifier: GPL-3.0-or-later
// The printed page: every name beside its own trace, traces fitted to the page, a page without
// a span to print, and printing to a PDF file.

#include "tests/view/ViewTestSupport.h"
#include "view/KorvaneView.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr QRgb kPaper = qRgb(150, 150, 150) & 0xFFFFFF;
// 254 dots per inch: one device pixel per 0.1 mm, the page's logical unit.
constexpr int kDotsPerMeter = 10000;

std::optional<QRect> Ink(const QImage& image, QRect area) {
    std::optional<QRect> box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (Pixel(image, x, y) != kPaper) {
                box = box ? box->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

class ViewPrint : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
    void SetUp() override {
        doc.RemoveAllSignals();
        std::vector<uint32_t> counter(1000);
        for (size_t i = 0; i < counter.size(); ++i) {
            counter[i] = static_cast<uint32_t>(i / 5);
        }
        AddSignal(doc, 1, std::vector<uint32_t>(1000, 1)).m_name = u"enable";
        AddSignal(doc, 8, counter, true).m_name = u"counter";
        AddSignal(doc, 4, counter, false).m_name = u"nibble";
        AddSignal(doc, 1, counter).m_name = u"toggle";
        view.resize(1000, 400);
        view.grab(); // printed after a paint on screen, as from the window
    }
    QImage PrintToImage() {
        QImage page(2000, 2800, QImage::Format_RGB32);
        page.setDotsPerMeterX(kDotsPerMeter);
        page.setDotsPerMeterY(kDotsPerMeter);
        page.fill(Qt::white);
        QPainter painter(&page);
        view.PrintPage(painter);
        return page;
    }

    std::shared_ptr<CKorvaneDoc> shared = std::make_shared<CKorvaneDoc>();
    CKorvaneDoc& doc = *shared;
    CKorvaneView view{shared, nullptr};
};

TEST_F(ViewPrint, EachNameIsPrintedBesideItsTrace) {
    const QImage page = PrintToImage();
    EXPECT_EQ(Pixel(page, 1999, 2799), kPaper);
    int top = 0;
    for (auto& s : doc.Signals()) {
        const int h = s->RowHeight();
        const QString name = QString::fromStdU16String(s->m_name);
        // The name's ink starts just below the row's top, in the name column.
        const auto name_ink = Ink(page, QRect(0, top, 150, h + 50));
        ASSERT_TRUE(name_ink) << name.toStdString();
        EXPECT_GE(name_ink->top(), top) << name.toStdString();
        EXPECT_LE(name_ink->top(), top + 12) << name.toStdString();
        // The trace lies right of the name column within the same row.
        const auto trace_ink = Ink(page, QRect(300, top, 1700, h + 50));
        ASSERT_TRUE(trace_ink) << name.toStdString();
        EXPECT_GE(trace_ink->left(), 300) << name.toStdString();
        EXPECT_LE(trace_ink->top(), top + 3) << name.toStdString();
        EXPECT_GE(trace_ink->top(), top) << name.toStdString();
        top += h + 50;
    }
    // Nothing is printed below the last row.
    EXPECT_FALSE(Ink(page, QRect(0, top + 40, 2000, 2800 - top - 40)));
}

TEST_F(ViewPrint, TracesFitThePageRightOfTheNames) {
    // Samples 0..45 of the screen paint over 1700 units: 36 units per sample.
    ASSERT_EQ(view.FirstSample(), 0);
    ASSERT_EQ(view.Layout().lastSample, 45);
    const QImage page = PrintToImage();
    const auto ink = Ink(page, QRect(300, 0, 1700, 16));
    ASSERT_TRUE(ink);
    EXPECT_EQ(ink->left(), 300);
    EXPECT_EQ(ink->right(), 300 + 45 * 36);
}

TEST_F(ViewPrint, TooManySamplesShareUnits) {
    view.SetZoom(1.0 / 64); // 890 * 64 visible, lowered to the 1000 samples there are
    view.grab();
    ASSERT_EQ(view.Layout().lastSample, 999);
    const QImage page = PrintToImage();
    const auto ink = Ink(page, QRect(300, 0, 1700, 16));
    ASSERT_TRUE(ink);
    EXPECT_EQ(ink->left(), 300);
    EXPECT_LE(ink->right(), 300 + 1000);
    EXPECT_GE(ink->right(), 300 + 990);
}

TEST_F(ViewPrint, WithoutASpanThePageHoldsTheNamesAndAnEmptyTraceArea) {
    const auto check = [&](const char* what) {
        view.grab();
        const QImage page = PrintToImage();
        EXPECT_TRUE(Ink(page, QRect(0, 0, 150, 40))) << what;
        EXPECT_FALSE(Ink(page, QRect(300, 0, 1700, 2800))) << what;
    };
    view.ScrollToSample(999);
    check("scrolled to the last sample");
    EXPECT_EQ(view.Layout().lastSample, 999);
    view.ScrollToSample(0);
    const uint32_t zero = 0;
    for (auto& s : doc.Signals()) {
        s->SetValues(&zero, 1);
    }
    check("a one-sample capture");
    for (auto& s : doc.Signals()) {
        s->SetValues(nullptr, 0);
    }
    check("no capture");
}

TEST_F(ViewPrint, PrintsOnePageToAPdfFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    view.PrintPage(printer);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), 1) << "one page";
    EXPECT_TRUE(pdf.contains("/Count 1"));
}

} // namespace
