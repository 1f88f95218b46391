// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/KorvaneDoc.h"
#include "model/SignalEditor.h"
#include "test_signal_capture.h"
#include "tests/support/AllocationLimit.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <functional>
#include <vector>

namespace {

// Drives a document's signal commands (add, delete, freeze, duplicate, remove all) and the taking
// of captures, checking the signal list after each. An editor that runs a given edit and returns a
// given answer takes the place of the dialog, and AddSignal goes through it, so signals enter by
// the same command a user would give. Most tests take a capture first, since an added signal gets
// its values from the first signal in the list. The last test offers a capture too large for
// memory and checks that the document stays as it was.
class FakeEditor : public ISignalEditor {
public:
    explicit FakeEditor(bool accept, std::function<void(CSignal&)> edit = {})
        : m_accept(accept), m_edit(std::move(edit)) {}
    bool Edit(CSignal& signal) override {
        ++m_calls;
        if (m_edit) {
            m_edit(signal);
        }
        return m_accept;
    }
    int m_calls = 0;

private:
    bool m_accept;
    std::function<void(CSignal&)> m_edit;
};

std::vector<std::string> Names(const CKorvaneDoc& doc) {
    std::vector<std::string> names;
    for (const auto& s : doc.Signals()) {
        names.push_back(Narrow(s->m_name));
    }
    return names;
}

// Addresses rather than names, so an equal result means the very same objects in the same order.
// The document owns them, and an entry dangles once its signal is deleted.
std::vector<CSignal*> Pointers(const CKorvaneDoc& doc) {
    std::vector<CSignal*> out;
    for (const auto& s : doc.Signals()) {
        out.push_back(s.get());
    }
    return out;
}

// Adds a named signal holding the given field, accepted as the properties dialog would.
CSignal* AddSignal(CKorvaneDoc& doc, const char16_t* name, int32_t numBits, int32_t firstBit) {
    FakeEditor editor(true, [&](CSignal& s) {
        s.m_name = name;
        // SetField takes the first bit before the width, the reverse of this helper's parameters:
        // AddSignal(doc, name, 8, 4) calls SetField(4, 8).
        s.SetField(firstBit, numBits);
    });
    doc.OnSignalsAdd(editor);
    // An accepted signal is appended, so the tail is the new one. The pointer is borrowed and
    // stays good while that signal is in the list.
    return doc.Signals().back().get();
}

TEST(DocumentTest, NewDocumentHoldsOnlyAllBits) {
    CKorvaneDoc doc;
    EXPECT_TRUE(doc.OnNewDocument());
    ASSERT_EQ(doc.Signals().size(), 1u);
    const CSignal& all = *doc.Signals().front();
    EXPECT_EQ(all.m_name, u"all_bits");
    // The whole word: the source every other signal re-derives from.
    EXPECT_EQ(all.NumBits(), 32);
    EXPECT_EQ(all.FirstBit(), 0);
    EXPECT_EQ(all.Mask(), 0xFFFFFFFFu);
    EXPECT_EQ(all.m_colorTheme, 2);
    EXPECT_TRUE(all.m_expanded);
    EXPECT_EQ(all.m_owner, &doc.Signals());
}

TEST(DocumentTest, AddAppendsAcceptedSignalWithItsFieldAlreadyDerived) {
    CKorvaneDoc doc;
    // The capture comes before the add, so that all_bits already holds words to derive from.
    doc.TakeCapture(TestCapture({0x12345678, 0xABCDEF01}).buffer());
    CSignal* s = AddSignal(doc, u"nibble", 8, 4);
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"all_bits", "nibble"}));
    EXPECT_EQ(s->m_owner, &doc.Signals());
    EXPECT_EQ(s->Mask(), 0xFFu);
    // Bits 4 to 11 of each word: 0x12345678 >> 4 ends in 0x67, and 0xABCDEF01 >> 4 ends in 0xF0.
    EXPECT_EQ(ValuesOf(*s), (std::vector<uint32_t>{0x67, 0xF0}));
}

TEST(DocumentTest, CancelledAddLeavesTheListAsItWas) {
    CKorvaneDoc doc;
    AddSignal(doc, u"a", 1, 0);
    const std::vector<CSignal*> before = Pointers(doc);
    FakeEditor cancel(false);
    doc.OnSignalsAdd(cancel);
    // The editor was asked once, so the list is unchanged because of its refusal and not because
    // the command stopped earlier.
    EXPECT_EQ(cancel.m_calls, 1);
    EXPECT_EQ(Pointers(doc), before);
}

TEST(DocumentTest, DeleteSelectedRemovesExactlyTheSelected) {
    CKorvaneDoc doc;
    AddSignal(doc, u"a", 1, 0)->m_selected = true;
    AddSignal(doc, u"b", 1, 1);
    AddSignal(doc, u"c", 1, 2)->m_selected = true;
    // c and d are neighbours and d is the tail, so a loop that skipped the element after an erased
    // one would leave d behind.
    AddSignal(doc, u"d", 1, 3)->m_selected = true;

    doc.OnSignalsDeleteSelected();
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"all_bits", "b"}));
    doc.OnSignalsDeleteSelected();
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"all_bits", "b"}));
}

TEST(DocumentTest, DeletingEverythingThenAddStillWorks) {
    CKorvaneDoc doc;
    doc.TakeCapture(TestCapture({1, 2, 3}).buffer());
    AddSignal(doc, u"a", 4, 0);
    for (auto& s : doc.Signals()) {
        // This selects all_bits too: the first signal has no protection from deletion.
        s->m_selected = true;
    }
    doc.OnSignalsDeleteSelected();
    EXPECT_TRUE(doc.Signals().empty());

    // No first signal to derive from: the new one waits for the next capture.
    CSignal* s = AddSignal(doc, u"late", 4, 0);
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"late"}));
    EXPECT_EQ(s->Count(), 0);
    doc.TakeCapture(TestCapture({0x21, 0x43}).buffer());
    // With all_bits gone, the signal reads the capture itself: the low four bits of 0x21 and 0x43
    // are 1 and 3.
    EXPECT_EQ(ValuesOf(*s), (std::vector<uint32_t>{0x1, 0x3}));
}

TEST(DocumentTest, FreezeSelectedThenCapture) {
    CKorvaneDoc doc;
    doc.TakeCapture(TestCapture({0x11, 0x22}).buffer());
    CSignal* kept = AddSignal(doc, u"kept", 8, 0);
    // The same field as kept, so the freeze flag alone accounts for the different values further
    // down.
    CSignal* live = AddSignal(doc, u"live", 8, 0);
    kept->m_selected = true;
    kept->m_freeze = false;
    doc.OnSignalsFreezeSelected();
    EXPECT_TRUE(kept->m_freeze);
    EXPECT_FALSE(live->m_freeze);
    // Never unfreezes an unselected signal that is already frozen.
    live->m_freeze = true;
    doc.OnSignalsFreezeSelected();
    EXPECT_TRUE(live->m_freeze);
    live->m_freeze = false;

    doc.TakeCapture(TestCapture({0x33, 0x44, 0x55, 0x66}).buffer());
    // Signals in one document may differ in length: this one keeps two values while the others now
    // have four.
    EXPECT_EQ(ValuesOf(*kept), (std::vector<uint32_t>{0x11, 0x22}));
    EXPECT_EQ(ValuesOf(*live), (std::vector<uint32_t>{0x33, 0x44, 0x55, 0x66}));
    EXPECT_EQ(ValuesOf(*doc.Signals().front()), (std::vector<uint32_t>{0x33, 0x44, 0x55, 0x66}));
    EXPECT_EQ(doc.TriggerIndex(), 2);
}

TEST(DocumentTest, DuplicateSelectedPutsEachCopyAfterItsSource) {
    CKorvaneDoc doc;
    doc.TakeCapture(TestCapture({0xF0, 0x0F}).buffer());
    CSignal* a = AddSignal(doc, u"A", 4, 4);
    CSignal* b = AddSignal(doc, u"B", 4, 0);
    a->m_selected = true;
    b->m_selected = true;
    b->m_freeze = true; // a frozen source still gives an unfrozen copy

    doc.OnSignalsDuplicateSelected();
    ASSERT_EQ(Names(doc), (std::vector<std::string>{"all_bits", "A", "A", "B", "B"}));
    auto it = std::next(doc.Signals().begin());
    // The list is now all_bits, a, a2, b, b2, so a2 sits one step after a, and b two steps after
    // it.
    CSignal* a2 = std::next(it)->get();
    CSignal* b2 = doc.Signals().back().get(); // the copy of the tail is the new tail
    EXPECT_EQ(it->get(), a);
    EXPECT_EQ(std::next(it, 2)->get(), b);
    for (CSignal* source : {a, b}) {
        // Duplicating froze a, which was not frozen before; b was frozen already and stays so.
        EXPECT_TRUE(source->m_freeze);
    }
    for (CSignal* copy : {a2, b2}) {
        EXPECT_NE(copy, a);
        EXPECT_NE(copy, b);
        EXPECT_TRUE(copy->m_selected);
        EXPECT_FALSE(copy->m_freeze);
        EXPECT_EQ(copy->m_owner, &doc.Signals());
    }
    // a2 covers bits 4 to 7, so 0xF0 gives 0xF and 0x0F gives 0.
    EXPECT_EQ(ValuesOf(*a2), (std::vector<uint32_t>{0xF, 0x0}));
    EXPECT_EQ(b2->FirstBit(), 0);

    // The sources keep the capture they showed; the copies follow the next one.
    doc.TakeCapture(TestCapture({0x12}).buffer());
    EXPECT_EQ(ValuesOf(*a), (std::vector<uint32_t>{0xF, 0x0}));
    EXPECT_EQ(ValuesOf(*a2), (std::vector<uint32_t>{0x1}));
    EXPECT_EQ(ValuesOf(*b2), (std::vector<uint32_t>{0x2}));
}

TEST(DocumentTest, DuplicateWithNothingSelectedChangesNothing) {
    CKorvaneDoc doc;
    AddSignal(doc, u"a", 1, 0);
    doc.OnSignalsDuplicateSelected();
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"all_bits", "a"}));
    // Duplicating freezes its sources, so an unfrozen tail shows that the unselected signal was
    // not treated as one.
    EXPECT_FALSE(doc.Signals().back()->m_freeze);
}

TEST(DocumentTest, RemoveAllSignalsEmptiesTheList) {
    CKorvaneDoc doc;
    AddSignal(doc, u"a", 1, 0);
    doc.RemoveAllSignals();
    EXPECT_TRUE(doc.Signals().empty());
}

} // namespace

namespace {

// A capture whose values no signal can get memory for (each would need more than the test
// program's allocation limit), its words mapped rather than allocated.
class UnaffordableCapture {
public:
    UnaffordableCapture() {
        // One sample more than fits: with a limit of 1000 bytes this gives 251 samples, or 1004
        // bytes.
        m_view.samples = static_cast<int32_t>(AllocationLimit / 4 + 1);
        m_view.bytes = 4 * static_cast<size_t>(m_view.samples);
        m_map = mmap(nullptr, m_view.bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                     -1, 0);
        // MAP_FAILED is not a null pointer, so it is turned into one here for the test to check.
        m_view.data = m_map != MAP_FAILED ? static_cast<const uint8_t*>(m_map) : nullptr;
        m_view.bitsPerSample = 32;
        m_view.triggerIndex = 77;
        m_view.number = 5;
    }
    ~UnaffordableCapture() {
        if (m_map != MAP_FAILED) {
            // munmap needs the mapped length, so m_view.bytes must not change after the
            // constructor.
            munmap(m_map, m_view.bytes);
        }
    }
    const CaptureView& view() const { return m_view; }

private:
    CaptureView m_view;
    void* m_map = MAP_FAILED;
};

TEST(DocumentTest, ACaptureWithoutMemoryIsSkippedWholeAndTheNextOneIsTaken) {
    CKorvaneDoc doc;
    ASSERT_TRUE(doc.TakeCapture(TestCapture({0x12, 0x34, 0x56}).buffer()));
    const CSignal* low = AddSignal(doc, u"low", 4, 0);
    const CSignal* high = AddSignal(doc, u"high", 4, 4);
    // Holds the document by reference, so each call copies out the values as they are at that
    // moment.
    const auto values = [&doc] {
        std::vector<std::vector<uint32_t>> all;
        for (const auto& s : doc.Signals()) {
            all.push_back(ValuesOf(*s));
        }
        return all;
    };
    const auto before = values();
    const int32_t trigger = doc.TriggerIndex();

    UnaffordableCapture big;
    // Without a mapping the capture could be refused for its null data, and the test would prove
    // nothing about memory.
    ASSERT_NE(big.view().data, nullptr);
    const size_t refused = RefusedAllocations();
    EXPECT_FALSE(doc.TakeCapture(big.view()));
    // The higher count ties the refusal to the allocation limit and not to some other check of the
    // capture.
    EXPECT_GT(RefusedAllocations(), refused);
    // No signal holds part of it, and none lost what it showed.
    EXPECT_EQ(values(), before);
    EXPECT_EQ(doc.TriggerIndex(), trigger);
    for (const auto& s : doc.Signals()) {
        // The index of changes must cover as many samples as the values, or one was rebuilt
        // without the other.
        EXPECT_EQ(s->Changes().Count(), s->Count());
    }

    ASSERT_TRUE(doc.TakeCapture(TestCapture({0xAB, 0xCD}).buffer()));
    // The refusal does not stick: 0xAB splits into high 0xA and low 0xB, and 0xCD into 0xC and
    // 0xD.
    EXPECT_EQ(ValuesOf(*low), (std::vector<uint32_t>{0xB, 0xD}));
    EXPECT_EQ(ValuesOf(*high), (std::vector<uint32_t>{0xA, 0xC}));
}

} // namespace
