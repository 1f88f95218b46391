// SPDX-License-Identifier: GPL-3.0-or-later
// What the view says about time once the document knows its sample period: the lower ruler
// labels round times where it labelled round sample numbers, and the tooltip over a trace
// names the signal, its value in the row's radix, the sample and its time.

#include "tests/view/ViewTestSupport.h"
#include "view/KorvaneView.h"

#include <QHelpEvent>
#include <QToolTip>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A stretch of columns with ink in the ruler's label band, the blank between a number and its
// unit bridged: one label. Where it is centred and how wide it is.
struct Label {
    int centre = 0;
    int width = 0;
    friend bool operator==(const Label&, const Label&) = default;
};

std::vector<Label> LowerRulerLabels(const QImage& image) {
    std::vector<Label> labels;
    int start = -1, last = -1;
    for (int x = 100; x < image.width(); ++x) {
        bool ink = false;
        for (int y = 30; y < 43; ++y) {
            ink = ink || qRed(image.pixel(x, y)) > 120;
        }
        if (!ink) {
            continue;
        }
        if (start >= 0 && x - last > 10) {
            labels.push_back({(start + last) / 2, last - start + 1});
            start = -1;
        }
        if (start < 0) {
            start = x;
        }
        last = x;
    }
    if (start >= 0) {
        labels.push_back({(start + last) / 2, last - start + 1});
    }
    return labels;
}

class ViewTime : public ViewOnEmptyDocument {
protected:
    void SetUp() override {
        ViewOnEmptyDocument::SetUp();
        std::vector<uint32_t> count(1000);
        for (uint32_t i = 0; i < count.size(); ++i) {
            count[i] = i / 4;
        }
        CSignal& s = AddSignal(doc, 8, count, false);
        s.m_name = u"count";
        s.m_radix = RadixHex;
    }
};

TEST_F(ViewTime, LowerRulerLabelsRoundTimesWithAPeriodAndSamplesWithout) {
    // Samples 0 to 45 over the traces, 20 pixels each from x = 100.
    const QImage samples = Render();
    const std::vector<Label> sampleLabels = LowerRulerLabels(samples);
    ASSERT_FALSE(sampleLabels.empty());
    // Every 5 samples from 5: 200, 300 ... 900, each a number of a digit or two.
    ASSERT_GE(sampleLabels.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(sampleLabels[i].centre, 200 + 100 * int(i), 2) << i;
        EXPECT_LT(sampleLabels[i].width, 15) << i;
    }

    struct Case {
        double period;
        std::vector<int> centres; // of the labels, in pixels
        int widerThan;            // pixels: every label is wider, its unit included
    };
    const Case cases[] = {
        // 0 to 450 ns: every 100 ns, "100 ns" to "400 ns" at samples 10 to 40.
        {10e-9, {300, 500, 700, 900}, 30},
        // 0 to 1.35 µs: every 200 ns, "200 ns" at sample 6.67 ... "1.2 µs" at sample 40.
        {30e-9, {233, 367, 500, 633, 767, 900}, 20},
        // 0 to 45 s: every 5 s, as the sample numbers, but with the unit.
        {1.0, {200, 300, 400, 500, 600, 700, 800, 900}, 12},
    };
    for (const Case& c : cases) {
        doc.SetSamplePeriod(c.period);
        const std::vector<Label> labels = LowerRulerLabels(Render());
        // Past them, a label cut by the client's edge, as without a period.
        ASSERT_GE(labels.size(), c.centres.size()) << c.period;
        ASSERT_LE(labels.size(), c.centres.size() + 1) << c.period;
        for (size_t i = 0; i < c.centres.size(); ++i) {
            EXPECT_NEAR(labels[i].centre, c.centres[i], 3) << c.period << " label " << i;
            EXPECT_GT(labels[i].width, c.widerThan) << c.period << " label " << i;
        }
    }

    // Without a period again, every pixel is as it was; the upper ruler never changes.
    doc.SetSamplePeriod(10e-9);
    const QImage timed = Render();
    for (int y = 0; y < 26; ++y) {
        for (int x = 0; x < 1000; ++x) {
            ASSERT_EQ(Pixel(timed, x, y), Pixel(samples, x, y)) << x << "," << y;
        }
    }
    doc.SetSamplePeriod(std::nullopt);
    EXPECT_EQ(Render(), samples);
}

TEST_F(ViewTime, TooltipNamesTheSignalItsValueTheSampleAndTheTime) {
    const CRect trace = view.TraceRect(*doc.Signals().back());
    ASSERT_GT(trace.Height(), 0);
    const int y = (trace.top + trace.bottom) / 2;
    struct Case {
        int x;
        const char* period; // "" for none
        const char* text;   // "" for no tooltip
    };
    const Case cases[] = {
        {50, "", ""}, // over the name column
        {350, "", "count\nValue: x03\nSample: 12"},
        {359, "", "count\nValue: x03\nSample: 12"},
        {360, "", "count\nValue: x03\nSample: 13"},
        {100, "", "count\nValue: x00\nSample: 0"},
        {350, "10 ns", "count\nValue: x03\nSample: 12\nTime: 120 ns"},
    };
    for (const Case& c : cases) {
        doc.SetSamplePeriod(std::nullopt);
        if (*c.period != '\0') {
            doc.SetSamplePeriod(10e-9);
        }
        QHelpEvent help(QEvent::ToolTip, QPoint(c.x, y), view.mapToGlobal(QPoint(c.x, y)));
        QApplication::sendEvent(&view, &help);
        EXPECT_EQ(help.isAccepted(), *c.text != '\0') << c.x;
        if (help.isAccepted()) {
            EXPECT_EQ(QToolTip::text().toStdString(), c.text) << c.x;
        }
    }
    // Beyond the values, and between rows, nothing.
    doc.Signals().back()->SetValues(std::vector<uint32_t>(10, 1).data(), 10);
    QHelpEvent beyond(QEvent::ToolTip, QPoint(350, y), view.mapToGlobal(QPoint(350, y)));
    QApplication::sendEvent(&view, &beyond);
    EXPECT_FALSE(beyond.isAccepted());
    QHelpEvent between(QEvent::ToolTip, QPoint(350, trace.top - 3),
                       view.mapToGlobal(QPoint(350, trace.top - 3)));
    QApplication::sendEvent(&view, &between);
    EXPECT_FALSE(between.isAccepted());
}

} // namespace
