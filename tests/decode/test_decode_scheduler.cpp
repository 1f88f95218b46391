// SPDX-License-Identifier: GPL-3.0-or-later
// When a document's decoders decode, without a window: a stack set decodes and its track says
// so until the result is merged in; a change to what the stacks read decodes again, through the
// document's observers, while a change to anything else starts nothing; a stack that cannot be
// decoded says why at once; a removed stack goes with its track; a long decode says how far it
// is in tenths; a new decode of a known stack looks nothing up in the library.

#include "decode/DecodeScheduler.h"
#include "decode/SrdLibrary.h"
#include "model/AnnotationTrack.h"
#include "tests/decode/DecodeTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kSamplesPerBit = 10;
constexpr double kPeriod = 1.0 / (115200 * kSamplesPerBit);
// Long enough for any decode here on a loaded machine; a decode that never ends fails.
constexpr auto kWait = std::chrono::minutes(2);

// The calls the workers post, run on the test's thread when it asks for them.
class PostedCalls {
public:
    CDecodeScheduler::Post Post() {
        return [this](std::function<void()> call) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_calls.push_back(std::move(call));
            m_arrived.notify_all();
        };
    }
    // Runs the posted calls until done() holds; false when it does not within kWait.
    bool RunUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + kWait;
        while (!done()) {
            std::unique_lock<std::mutex> hold(m_lock);
            if (!m_arrived.wait_until(hold, until, [this] { return !m_calls.empty(); })) {
                return false;
            }
            std::function<void()> call = std::move(m_calls.front());
            m_calls.pop_front();
            hold.unlock();
            call();
        }
        return true;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<std::function<void()>> m_calls;
};

// The data of a track's rows, class 0 (UART's RX data) in order.
std::string Spelt(const AnnotationTrack& track) {
    std::string text;
    for (const CAnnotationRow& row : track.rows) {
        for (size_t i = 0; i < row.Size(); ++i) {
            if (row.At(i).annClass == 0 && !row.Texts(row.At(i)).empty()) {
                text += row.Texts(row.At(i))[0];
            }
        }
    }
    return text;
}

class DecodeSchedulerTest : public testing::Test {
protected:
    DecodeSchedulerTest() {
        CLineWriter lines;
        lines.Hold(40);
        UartText(lines, 0, "Hello", kSamplesPerBit);
        lines.Hold(40);
        const std::vector<uint32_t>& words = lines.Words();
        m_doc->Signals().front()->SetValues(words.data(), static_cast<int32_t>(words.size()));
        m_doc->SetSamplePeriod(kPeriod);
    }
    bool WaitDecoded() {
        const int before = m_decoded;
        return m_posted.RunUntil([&] { return m_decoded > before; });
    }
    const AnnotationTrack& Track(size_t k) const { return *m_doc->Tracks().at(k); }

    PostedCalls m_posted;
    int m_decoded = 0;
    // The calls the scheduler asked for after a pause, run when the test says.
    std::vector<std::pair<int, std::function<void()>>> m_later;
    std::shared_ptr<CKorvaneDoc> m_doc = std::make_shared<CKorvaneDoc>();
    CDecodeScheduler m_scheduler{
        m_posted.Post(),
        {[this](CKorvaneDoc& doc) {
             EXPECT_EQ(&doc, m_doc.get());
             ++m_decoded;
         },
         {},
         {},
         [this](int ms, std::function<void()> fn) { m_later.emplace_back(ms, std::move(fn)); }}};
};

// A shared capture whose bit 0 sends text as UART.
CapturePtr UartCapture(const std::string& text, uint64_t serial) {
    CLineWriter lines;
    lines.Hold(40);
    UartText(lines, 0, text, kSamplesPerBit);
    lines.Hold(40);
    const std::vector<uint32_t>& words = lines.Words();
    CaptureView view;
    view.data = reinterpret_cast<const uint8_t*>(words.data());
    view.bytes = words.size() * sizeof(uint32_t);
    view.samples = static_cast<int32_t>(words.size());
    view.bitsPerSample = 32;
    return CCapture::CopyOf(view, serial);
}

TEST_F(DecodeSchedulerTest, AStackDecodesAgainOnlyWhenWhatItReadsChanges) {
    m_scheduler.SetStacks(m_doc, {"uart:rx=0:format=ascii"});
    ASSERT_EQ(m_doc->Tracks().size(), 1u);
    EXPECT_EQ(Track(0).status.rfind("Decoding...", 0), 0u) << Track(0).status;
    ASSERT_TRUE(WaitDecoded());
    EXPECT_FALSE(Track(0).failed) << Track(0).status;
    EXPECT_EQ(Spelt(Track(0)), "Hello");
    EXPECT_EQ(CDecodeScheduler::Stacks(*m_doc),
              (std::vector<std::string>{"uart:rx=0:format=ascii"}));

    // A name is not read: the track stays as it was, no decode starts.
    const auto before = m_doc->Tracks().front();
    m_doc->Signals().front()->m_name = u"rx";
    m_doc->UpdateAllViews();
    EXPECT_EQ(m_doc->Tracks().front(), before);

    // The period is: the document's observers hear of it and a decode starts at once, which
    // the views told afterwards see.
    m_doc->SetSamplePeriod(kPeriod * 2);
    m_doc->UpdateAllViews();
    EXPECT_NE(m_doc->Tracks().front(), before);
    EXPECT_EQ(Track(0).status.rfind("Decoding...", 0), 0u) << Track(0).status;
    ASSERT_TRUE(WaitDecoded());
    EXPECT_NE(Spelt(Track(0)), "Hello");
}

TEST_F(DecodeSchedulerTest, AStackThatCannotDecodeSaysWhyAndARemovedOneGoes) {
    m_scheduler.SetStacks(m_doc, {"no_such_decoder:rx=0", "uart:rx=0:format=ascii"});
    ASSERT_EQ(m_doc->Tracks().size(), 2u);
    EXPECT_TRUE(Track(0).failed);
    EXPECT_FALSE(Track(0).status.empty());
    ASSERT_TRUE(WaitDecoded());
    EXPECT_TRUE(Track(0).failed);
    EXPECT_EQ(Spelt(Track(1)), "Hello");

    m_scheduler.Remove(m_doc, 0);
    ASSERT_EQ(m_doc->Tracks().size(), 1u);
    EXPECT_EQ(Track(0).stackText, "uart:rx=0:format=ascii");
    EXPECT_EQ(Spelt(Track(0)), "Hello"); // nothing it reads changed: no decode again
    m_scheduler.Remove(m_doc, 0);
    EXPECT_TRUE(m_doc->Tracks().empty());
}

// What a document's first track said each time its views were told.
class StatusLog final : public IDocumentObserver {
public:
    explicit StatusLog(CKorvaneDoc& doc) : m_doc(doc) { doc.AddObserver(this); }
    ~StatusLog() { m_doc.RemoveObserver(this); }
    StatusLog(const StatusLog&) = delete;
    StatusLog& operator=(const StatusLog&) = delete;
    void OnDocumentChanged() override {
        const std::string& status = m_doc.Tracks().at(0)->status;
        if (m_said.empty() || m_said.back() != status) {
            m_said.push_back(status);
        }
    }
    std::vector<std::string> m_said;

private:
    CKorvaneDoc& m_doc;
};

// A long decode says how far it is in tenths, each of which repaints the window: a decode of
// twelve chunks says at most nine, never the end, which its rows say.
TEST_F(DecodeSchedulerTest, ALongDecodeSaysHowFarItIsInTenths) {
    CLineWriter lines;
    lines.Hold(40);
    UartText(lines, 0, "Hello", kSamplesPerBit);
    lines.HoldUntil(12 * DecodeRequest{}.chunkSamples);
    const std::vector<uint32_t>& words = lines.Words();
    m_doc->Signals().front()->SetValues(words.data(), static_cast<int32_t>(words.size()));
    m_scheduler.SetStacks(m_doc, {"uart:rx=0:format=ascii"});
    StatusLog log(*m_doc);
    ASSERT_TRUE(WaitDecoded());
    EXPECT_EQ(Spelt(Track(0)), "Hello");
    ASSERT_FALSE(log.m_said.empty());
    log.m_said.pop_back(); // the finished rows'
    EXPECT_LE(log.m_said.size(), 9u);
    for (const std::string& said : log.m_said) {
        const bool tenth = said.size() == 15 && said.rfind("Decoding... ", 0) == 0 &&
                           said[12] >= '1' && said[12] <= '9' && said.substr(13) == "0%";
        EXPECT_TRUE(tenth) << said;
    }
}

// Starting a decode for a new capture looks nothing up in the library: its catalogue lock,
// which a decode in hand holds at times, is never waited for on the window's thread.
TEST_F(DecodeSchedulerTest, ADecodeStartsWithoutTheLibrarysCatalogueOnceItsStackIsKnown) {
    m_scheduler.SetStacks(m_doc, {"uart:rx=0:format=ascii"});
    ASSERT_TRUE(WaitDecoded());

    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    bool started = false;
    bool gateOpened = false;
    std::thread holder([&] {
        std::lock_guard<std::mutex> catalogue(srd::CatalogueLock());
        std::unique_lock<std::mutex> hold(lock);
        held = true;
        changed.notify_all();
        // Let go by the gate, or at last so that a test that fails does not hang.
        gateOpened = changed.wait_for(hold, kWait, [&] { return started; });
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return held; });
    }
    m_doc->SetSamplePeriod(kPeriod * 2); // what the stack reads changed: a decode starts
    m_doc->UpdateAllViews();
    EXPECT_EQ(Track(0).status.rfind("Decoding...", 0), 0u) << Track(0).status;
    {
        std::lock_guard<std::mutex> hold(lock);
        started = true;
    }
    changed.notify_all();
    holder.join();
    EXPECT_TRUE(gateOpened) << "the start waited for the catalogue";
    ASSERT_TRUE(WaitDecoded());
    EXPECT_FALSE(Track(0).failed) << Track(0).status;
}

// Captures that come faster than they decode: once the next capture supersedes a decode, the
// captures after it wait for a pause (the call the owner runs later) instead of each starting a
// decode that the next would cancel; the pause decodes the capture shown, and what an older
// capture gave never stands beside a newer one. A decode that finishes ends the waiting.
TEST_F(DecodeSchedulerTest, CapturesFasterThanTheirDecodesDecodeOnceTheyPause) {
    m_scheduler.SetStacks(m_doc, {"uart:rx=0:format=ascii"});
    ASSERT_TRUE(WaitDecoded());
    const auto take = [&](const char* text, uint64_t serial) {
        ASSERT_TRUE(m_doc->TakeCapture(UartCapture(text, serial)));
        m_doc->UpdateAllViews();
    };
    take("One", 1); // nothing decodes: its decode starts at once
    EXPECT_TRUE(m_later.empty());
    take("Two", 2); // before One's end was heard here
    ASSERT_EQ(m_later.size(), 1u);
    EXPECT_GE(m_later[0].first, CDecodeScheduler::kSettleMs);
    EXPECT_LE(m_later[0].first, CDecodeScheduler::kMaxSettleMs);
    EXPECT_EQ(Track(0).status, "Decoding...");
    EXPECT_EQ(Spelt(Track(0)), "");
    take("Three", 3);
    ASSERT_EQ(m_later.size(), 2u);

    m_later[0].second(); // a pause the third capture cut short: nothing starts
    EXPECT_EQ(Track(0).status, "Decoding...");
    m_later[1].second();
    ASSERT_TRUE(WaitDecoded());
    EXPECT_FALSE(Track(0).failed) << Track(0).status;
    EXPECT_EQ(Spelt(Track(0)), "Three");

    take("Four", 4);
    EXPECT_EQ(m_later.size(), 2u);
    ASSERT_TRUE(WaitDecoded());
    EXPECT_EQ(Spelt(Track(0)), "Four");
}

} // namespace
