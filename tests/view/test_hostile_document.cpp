// SPDX-License-Identifier: GPL-3.0-or-later
// Documents whose stored geometry is as large as its fields allow (a graph 2^31 pixels tall, a
// range of one value, a field of 2^31 bits, lanes as tall as the coordinates reach) open,
// paint and print at the cost of the pixels they cover. The drawing goes to a device that
// counts what reaches it, so a walk over the stored size shows as a count, never as a time.

#include "tests/view/ViewTestSupport.h"

#include "platform/Archive.h"
#include "view/DC.h"
#include "view/TraceDraw.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Every primitive QPainter hands on, counted, and the area of the rectangles among them.
class CountingEngine : public QPaintEngine {
public:
    CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawRects(const QRect* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            Add(double(rects[i].width()) * rects[i].height());
        }
    }
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            Add(rects[i].width() * rects[i].height());
        }
    }
    void drawLines(const QLine*, int count) override { calls += count; }
    void drawLines(const QLineF*, int count) override { calls += count; }
    void drawPath(const QPainterPath&) override { ++calls; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++calls; }
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override { ++calls; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++calls; }
    void drawTextItem(const QPointF&, const QTextItem&) override { ++calls; }

    int64_t calls = 0;
    double area = 0;

private:
    void Add(double a) {
        ++calls;
        area += a;
    }
};

class CountingDevice : public QPaintDevice {
public:
    CountingDevice(int width, int height, int dpi) : m_width(width), m_height(height), m_dpi(dpi) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    double Pixels() const { return double(m_width) * m_height; }

    mutable CountingEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return m_width;
        case PdmHeight:
            return m_height;
        case PdmWidthMM:
            return m_width * 254 / (10 * m_dpi);
        case PdmHeightMM:
            return m_height * 254 / (10 * m_dpi);
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    int m_width;
    int m_height;
    int m_dpi;
};

struct Hostile {
    const char* what;
    int32_t numBits;
    bool analog;
    bool expanded;
    int32_t graphHeight;
    int32_t min;
    int32_t max;
    int32_t laneHeight;
};

const Hostile kHostile[] = {
    {"graph 2^31 - 1 tall, range of one value", 8, true, false, kMax, 7, 8, 15},
    {"graph 2^31 - 1 tall, empty range", 8, true, false, kMax, 7, 7, 15},
    {"graph 2^31 - 1 tall, full signed range", 32, true, false, kMax, kMin, kMax, 15},
    {"graph of negative height", 8, true, false, kMin, 0, 255, 15},
    {"field of 2^31 - 1 bits, expanded", kMax, false, true, 100, 0, 0, 15},
    {"field of -2^31 bits, expanded", kMin, false, true, 100, 0, 0, 15},
    {"lane 2^31 - 1 tall", 1, false, false, 100, 0, 0, kMax},
    {"expanded bus of lanes 2^31 - 1 tall", 8, false, true, 100, 0, 0, kMax},
};

// Values that swing over the whole word: every sample's line is as tall as the graph.
std::vector<uint32_t> Swinging(size_t n) {
    std::vector<uint32_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = i % 2 == 0 ? 0u : 0xFFFFFFFFu;
    }
    return v;
}

// The document as its file would hold it: written, then read back through the reader.
void OpenHostile(CKorvaneDoc& doc, const Hostile& h) {
    CKorvaneDoc made;
    made.RemoveAllSignals();
    CSignal& s = AddSignal(made, 8, Swinging(3000), h.expanded);
    s.m_name = u"hostile";
    s.SetField(0, h.numBits);
    s.m_analog = h.analog;
    s.m_graphHeight = h.graphHeight;
    s.m_min = h.min;
    s.m_max = h.max;
    s.m_laneHeight = h.laneHeight;
    AddSignal(made, 1, Swinging(3000)).m_name = u"after";
    CArchive out;
    ASSERT_TRUE(made.Serialize(out));
    const std::vector<uint8_t> bytes = out.TakeBuffer();
    CArchive in{std::span<const uint8_t>(bytes)};
    ASSERT_TRUE(doc.Serialize(in));
    ASSERT_FALSE(in.Failed());
    ASSERT_EQ(doc.Signals().size(), 2u);
    ASSERT_EQ(doc.Signals().front()->m_graphHeight, h.graphHeight);
}

class HostileDocument : public ::testing::TestWithParam<Hostile> {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
    // A drawing that walks the stored size instead of the surface makes billions of calls or
    // covers far more than the surface; a sound one stays within a few passes over it.
    static void ExpectBounded(const CountingDevice& device, const char* what) {
        EXPECT_LT(double(device.engine.calls), device.Pixels()) << what;
        EXPECT_LT(device.engine.area, 16 * device.Pixels()) << what;
    }
    std::shared_ptr<CKorvaneDoc> shared = std::make_shared<CKorvaneDoc>();
    CKorvaneDoc& doc = *shared;
};

TEST_P(HostileDocument, TracesCostTheSurfaceNotTheStoredSize) {
    OpenHostile(doc, GetParam());
    const CSignal& s = *doc.Signals().front();
    // Zoomed in, one sample per unit, and zoomed out over the summary.
    for (const int32_t step : {20, 1, -4}) {
        for (const int32_t y0 : {55, -1000000, kMax / 2}) {
            CountingDevice device(1000, 400, 96);
            QPainter painter(&device);
            CDC dc(painter);
            CRect name;
            CRect trace;
            DrawName(dc, s, y0, TraceMedium::Screen, name);
            DrawTrace(dc, s, 0, s.Count() - 1, step, y0, TraceMedium::Screen, trace);
            painter.end();
            ExpectBounded(device, GetParam().what);
        }
    }
}

TEST_P(HostileDocument, TheViewPaintsAndPrints) {
    OpenHostile(doc, GetParam());
    CKorvaneView view(shared, nullptr);
    view.resize(1000, 400);
    const QImage shown = view.grab().toImage();
    ASSERT_FALSE(shown.isNull());
    for (const double zoom : {20.0, 1.0, 0.001}) {
        view.SetZoom(zoom);
        view.grab();
        CountingDevice page(2000, 2800, 254);
        QPainter painter(&page);
        view.PrintPage(painter);
        painter.end();
        ExpectBounded(page, GetParam().what);
    }
}

INSTANTIATE_TEST_SUITE_P(Stored, HostileDocument, ::testing::ValuesIn(kHostile));

} // namespace
