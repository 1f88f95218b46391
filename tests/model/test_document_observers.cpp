// SPDX-License-Identifier: GPL-3.0-or-later
// Who hears of a document's changes, in what order and how often: observers before views, a
// view or observer that leaves while they are told, a change made while they are told; and a
// capture source's news turned into one call per burst.

#include "model/BurstListener.h"
#include "model/CaptureView.h"
#include "platform/Document.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class TestDoc : public CDocument {
public:
    bool Serialize(CArchive&) override { return true; }
};

struct Heard {
    std::vector<std::string> order;
};

class View final : public IDocumentView {
public:
    View(Heard& heard, std::string name) : m_heard(heard), m_name(std::move(name)) {}
    void OnUpdate() override {
        m_heard.order.push_back(m_name);
        if (then) {
            then();
        }
    }
    std::function<void()> then;

private:
    Heard& m_heard;
    std::string m_name;
};

class Observer final : public IDocumentObserver {
public:
    Observer(Heard& heard, std::string name) : m_heard(heard), m_name(std::move(name)) {}
    void OnDocumentChanged() override {
        m_heard.order.push_back(m_name);
        if (then) {
            then();
        }
    }
    std::function<void()> then;

private:
    Heard& m_heard;
    std::string m_name;
};

using Order = std::vector<std::string>;

TEST(DocumentObservers, ObserversHearBeforeTheViewsWhateverTheOrderTheyCameIn) {
    TestDoc doc;
    Heard heard;
    View a(heard, "view a");
    Observer o(heard, "observer");
    View b(heard, "view b");
    doc.AddView(&a);
    doc.AddObserver(&o);
    doc.AddView(&b);
    doc.UpdateAllViews();
    EXPECT_EQ(heard.order, (Order{"observer", "view a", "view b"}));

    doc.RemoveObserver(&o);
    heard.order.clear();
    doc.UpdateAllViews();
    EXPECT_EQ(heard.order, (Order{"view a", "view b"}));
}

TEST(DocumentObservers, OneThatLeavesWhileTheyAreToldIsNotToldAfterItLeft) {
    // A view that closes another (a frame closing its second window), and one that closes
    // itself: every one still attached is told once, none that went.
    TestDoc doc;
    Heard heard;
    auto a = std::make_unique<View>(heard, "a");
    auto b = std::make_unique<View>(heard, "b");
    auto c = std::make_unique<View>(heard, "c");
    auto d = std::make_unique<View>(heard, "d");
    for (View* v : {a.get(), b.get(), c.get(), d.get()}) {
        doc.AddView(v);
    }
    a->then = [&] {
        doc.RemoveView(a.get());
        a.reset();
    };
    b->then = [&] {
        doc.RemoveView(c.get());
        c.reset();
    };
    doc.UpdateAllViews();
    EXPECT_EQ(heard.order, (Order{"a", "b", "d"}));
}

TEST(DocumentObservers, AChangeMadeWhileTheyAreToldTellsThemOnceMoreAfterwards) {
    TestDoc doc;
    Heard heard;
    Observer o(heard, "observer");
    View a(heard, "a");
    View b(heard, "b");
    doc.AddObserver(&o);
    doc.AddView(&a);
    doc.AddView(&b);
    int changes = 1;
    a.then = [&] {
        if (changes-- > 0) {
            doc.UpdateAllViews(); // answered after b has heard of the first round
        }
    };
    doc.UpdateAllViews();
    EXPECT_EQ(heard.order, (Order{"observer", "a", "b", "observer", "a", "b"}));
}

// A source whose captures the test publishes on its own thread.
class Source final : public ICaptureSource {
public:
    int32_t PublishedNumber() const override { return 0; }
    void WithPublished(const std::function<void(const CaptureView&)>&) const override {}
    uint64_t Listen(std::function<void()> listener) const override {
        return m_listeners.Add(std::move(listener));
    }
    void Unlisten(uint64_t key) const override { m_listeners.Remove(key); }
    void Publish() { m_listeners.Notify(); }

private:
    mutable CaptureListeners m_listeners;
};

TEST(BurstListener, ABurstOfNewsGivesOneCallAndEveryCaptureIsSeen) {
    Source source;
    std::vector<std::function<void()>> queued;
    int calls = 0;
    int news = 0;
    auto listener = std::make_unique<CBurstListener>(
        source, [&](std::function<void()> call) { queued.push_back(std::move(call)); },
        [&] { ++calls; }, [&] { ++news; });
    for (int i = 0; i < 3; ++i) {
        source.Publish();
    }
    EXPECT_EQ(news, 3);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(calls, 0);
    queued.front()();
    EXPECT_EQ(calls, 1);

    // The next burst after the call ran queues a call of its own.
    source.Publish();
    ASSERT_EQ(queued.size(), 2u);
    queued.back()();
    EXPECT_EQ(calls, 2);

    // Gone with its owner: no news reaches it, nothing more is queued.
    listener.reset();
    source.Publish();
    EXPECT_EQ(news, 4);
    EXPECT_EQ(queued.size(), 2u);
}

} // namespace
