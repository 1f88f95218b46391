// SPDX-License-Identifier: GPL-3.0-or-later
// One capture object from the engine to the history, the document its view shows and the
// decoders' words: captures told apart by the engine's serial (a first capture numbered 0, a
// number repeated or wrapped), the same object everywhere (addresses compared), and a step
// back in the history that gives the decoders the older capture. A scripted analyzer on
// loopback in a private namespace; offscreen.

#include "decode/DocumentWords.h"
#include "gui/HistoryBar.h"
#include "model/KorvaneDoc.h"
#include "tests/gui/GuiTest.h"
#include "tests/link/EngineHarness.h"
#include "view/KorvaneView.h"

#include <QMainWindow>

#include <gtest/gtest.h>

using namespace linktest;

namespace {

template <class F> bool EventsUntil(F done) {
    return WaitFor([&] {
        QCoreApplication::processEvents();
        return done();
    });
}

// The sixth sample word of the capture these datagrams make.
uint32_t Word5(const std::vector<Dgram>& ds) {
    const std::vector<uint8_t> b = Expected(ds);
    return uint32_t(b[20]) | uint32_t(b[21]) << 8 | uint32_t(b[22]) << 16 | uint32_t(b[23]) << 24;
}

class CaptureSpine : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    void SetUp() override {
        ASSERT_TRUE(e.link.SetAnalyzer("127.0.0.1", analyzer.Port()));
        // A new signal reads the whole word.
        doc->AppendSignal();
        view = std::make_unique<CKorvaneView>(doc, &e.link);
        bar = new CHistoryBar(
            &window, e.link, [this] { return doc; }, [this] { return view.get(); });
        e.Start();
    }
    void TearDown() override { EXPECT_TRUE(e.Stop()); }

    // Sends capture `number` (bytes that tell its variant apart) and waits until the view
    // has taken it.
    void Capture(uint16_t number, int variant) {
        ExpectCommands(e, analyzer, 3, 0xC2);
        std::vector<Dgram> ds = WholeCapture(number, 2, 10);
        for (Dgram& d : ds)
            d.variant = variant;
        const uint64_t published = e.link.CapturesPublished();
        SendAll(analyzer, e.Worker(), ds);
        ASSERT_TRUE(e.WaitPublished(published + 1));
        const uint64_t serial = e.link.PublishedSerial();
        // The history takes its reference on the engine's thread, maybe after the view's news.
        ++taken;
        ASSERT_TRUE(EventsUntil(
            [&] { return doc->CaptureSerial() == serial && bar->History().Count() == taken; }));
        EXPECT_EQ(doc->Signals().front()->Count(), 1024);
        EXPECT_EQ(doc->Signals().front()->Values().Value(5), Word5(ds)) << "capture " << number;
    }

    UdpPeer analyzer{"127.0.0.1"};
    Engine e;
    QMainWindow window;
    std::shared_ptr<CKorvaneDoc> doc = std::make_shared<CKorvaneDoc>();
    std::unique_ptr<CKorvaneView> view;
    CHistoryBar* bar = nullptr; // a child of the window
    size_t taken = 0;
};

TEST_F(CaptureSpine, EveryCaptureIsNewWhateverItsNumber) {
    Capture(0, 0); // the analyzer's first capture may be numbered 0
    EXPECT_EQ(doc->CaptureSerial(), 1u);
    Capture(0, 1); // the same number again: another capture
    Capture(65535, 2);
    Capture(0, 3); // wrapped
    EXPECT_EQ(doc->CaptureSerial(), 4u);
    EXPECT_EQ(doc->CaptureNumber(), 0);
    EXPECT_EQ(bar->History().Count(), 4u);
}

TEST_F(CaptureSpine, HistoryDocumentAndDecoderShareOneCaptureAndStepBackTogether) {
    Capture(7, 0);
    Capture(8, 1);
    const CapturePtr published = e.link.Published();
    ASSERT_NE(published, nullptr);
    const std::vector<HistoryEntry> entries = bar->History().Entries();
    ASSERT_EQ(entries.size(), 2u);
    // One object, not copies of it.
    EXPECT_EQ(entries.back().capture.get(), published.get());
    EXPECT_EQ(doc->Capture().get(), published.get());
    const CaptureWords words = DocumentWords(*doc);
    EXPECT_EQ(static_cast<const void*>(words.words.get()),
              static_cast<const void*>(published->Data()));
    EXPECT_EQ(words.count, 1024u);
    EXPECT_EQ(words.knownBits, 0xFFFFFFFFu);

    // A step back shows the older capture, and the decoders read its words.
    bar->OnPrevious();
    EXPECT_EQ(doc->Capture().get(), entries.front().capture.get());
    EXPECT_EQ(static_cast<const void*>(DocumentWords(*doc).words.get()),
              static_cast<const void*>(entries.front().capture->Data()));
    EXPECT_EQ(doc->Signals().front()->Values().Value(5), Word5(WholeCapture(7, 2, 10)));
}

} // namespace
