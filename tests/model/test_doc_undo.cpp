// SPDX-License-Identifier: GPL-3.0-or-later
// Every command through the dispatcher, done, undone and redone: after each step the document
// holds exactly the state it held then (list, settings, fields, values, period, decoders), its
// modified flag follows the saved state, and its views hear of each step once.

#include "model/DocCommands.h"
#include "model/KorvaneDoc.h"
#include "model/SignalEditor.h"
#include "test_signal_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Stands in for a signal dialog. The callable plays what the user writes into the signal, and the
// flag is the answer given on closing, so a test chooses the two independently.
class FakeEditor : public ISignalEditor {
public:
    FakeEditor(bool accept, std::function<void(CSignal&)> edit)
        : m_accept(accept), m_edit(std::move(edit)) {}
    bool Edit(CSignal& signal) override {
        // The edit runs before the answer is returned and whatever that answer is, so an editor
        // built with false still writes whatever its callable writes.
        m_edit(signal);
        return m_accept;
    }

private:
    bool m_accept;
    std::function<void(CSignal&)> m_edit;
};

// Tests compare the exact total, so a step that is announced twice fails just as one that is not
// announced.
struct CountingView : IDocumentView {
    void OnUpdate() override { ++updates; }
    int updates = 0;
};

// What a document holds, as a value: a row per signal and what travels beside the file.
struct Row {
    // Compared by address, so a state is equal only if the very same signal object is back in that
    // row; a copy with equal settings and values does not match.
    const CSignal* signal;
    SignalSettings settings;
    int32_t firstBit, numBits;
    std::vector<uint32_t> values;
    friend bool operator==(const Row&, const Row&) = default;
};
struct Held {
    std::vector<Row> rows;
    std::optional<double> period;
    std::vector<std::string> decoders;
    friend bool operator==(const Held&, const Held&) = default;
};
Held HeldBy(const CKorvaneDoc& doc) {
    Held held{{}, doc.SamplePeriod(), doc.Decoders()};
    for (const auto& s : doc.Signals()) {
        // Copies the settings out of the signal, so clearing the selection below touches the copy
        // alone. Selection thus never makes two states differ.
        SignalSettings settings = *s;
        settings.m_selected = false;
        held.rows.push_back({s.get(), settings, s->FirstBit(), s->NumBits(), ValuesOf(*s)});
    }
    return held;
}

std::vector<std::string> Names(const CKorvaneDoc& doc) {
    std::vector<std::string> names;
    for (const auto& s : doc.Signals()) {
        names.push_back(Narrow(s->m_name));
    }
    return names;
}

// The position is not checked and must be below the number of signals. The first dereference gives
// the list's smart pointer, the second the signal, which is why a const document still yields a
// signal that can be changed.
CSignal& At(const CKorvaneDoc& doc, size_t k) {
    return **std::next(doc.Signals().begin(), static_cast<std::ptrdiff_t>(k));
}

// all_bits over a counter, then "a" (bits 0..3), "b" (bits 4..7, analog), "c" (bit 0).
void Fill(CKorvaneDoc& doc) {
    // The low digit counts 0 to 5 and the high digit runs 1, 2, 3, 4, 5, 15. So "a" reads 0, 1, 2,
    // 3, 4, 5, "b" reads the high digits, and "c" reads 0, 1, 0, 1, 0, 1.
    doc.TakeCapture(TestCapture({0x10, 0x21, 0x32, 0x43, 0x54, 0xF5}).buffer());
    for (auto [name, first, bits] : {std::tuple{u"a", 0, 4}, {u"b", 4, 4}, {u"c", 0, 1}}) {
        CSignal& s = doc.AppendSignal();
        s.m_name = name;
        s.SetField(first, bits);
        // The signal was appended after the capture was taken, so its values have to be derived
        // from that capture once its field is set.
        s.Rederive();
    }
    // Row 0 is all_bits, so "a", "b" and "c" are rows 1, 2 and 3 wherever these tests name a row.
    At(doc, 2).m_analog = true;
}

class DocUndo : public ::testing::Test {
protected:
    void SetUp() override {
        // Filled before the view is added, so nothing done here reaches the counter and each test
        // starts from zero updates.
        Fill(doc);
        doc.AddView(&view);
    }
    // The view is declared after the document and is destroyed first, so it is taken off the
    // document while both still exist.
    void TearDown() override { doc.RemoveView(&view); }
    // Replaces the selection rather than adding to it: rows not listed are deselected.
    void Select(std::initializer_list<size_t> rows) {
        for (size_t k = 0; k < doc.Signals().size(); ++k) {
            At(doc, k).m_selected = std::find(rows.begin(), rows.end(), k) != rows.end();
        }
    }

    CKorvaneDoc doc;
    CountingView view;
    FakeEditor renameToX{true, [](CSignal& s) { s.m_name = u"x"; }};
    // Changes the field and not the name: on "a" the width goes from 4 to 8 bits, so the state
    // differs while the list of names stays the same.
    FakeEditor widen{true, [](CSignal& s) { s.SetField(0, 8); }};
};

TEST_F(DocUndo, EveryCommandIsDoneUndoneAndRedoneWhole) {
    struct Case {
        const char* text;
        std::vector<size_t> selected;
        // Called only once the case's own document is filled, since some commands are made for a
        // signal of that document.
        std::function<std::unique_ptr<CDocCommand>(CKorvaneDoc&)> make;
        std::vector<std::string> namesAfter;
    };
    const std::vector<std::string> names{"all_bits", "a", "b", "c"};
    // Selected rows move one place each and keep their order. Moving rows 2 and 3 up takes "b" and
    // "c" past "a"; moving rows 0 and 2 down swaps all_bits with "a" and "b" with "c".
    const Case cases[] = {
        {"Add",
         {},
         [&](CKorvaneDoc&) { return DocCommands::Add(renameToX); },
         {"all_bits", "a", "b", "c", "x"}},
        {"Add",
         {},
         [](CKorvaneDoc&) { return DocCommands::AddField(u"hi", 4, 4); },
         {"all_bits", "a", "b", "c", "hi"}},
        {"Delete Selected",
         {1, 3},
         [](CKorvaneDoc&) { return DocCommands::DeleteSelected(); },
         {"all_bits", "b"}},
        {"Remove",
         {},
         [](CKorvaneDoc&) {
             // Both rows count in the list as it stood before the command: all_bits and "b" go.
             // Were row 2 looked up after row 0 had gone, "c" would be lost instead of "b".
             return DocCommands::Remove({0, 2});
         },
         {"a", "c"}},
        {"Freeze Selected", {2}, [](CKorvaneDoc&) { return DocCommands::FreezeSelected(); }, names},
        {"Duplicate Selected",
         {1, 3},
         [](CKorvaneDoc&) { return DocCommands::DuplicateSelected(); },
         {"all_bits", "a", "a", "b", "c", "c"}},
        {"Edit Signal",
         {},
         [&](CKorvaneDoc& d) { return DocCommands::Edit(At(d, 1), widen); },
         names},
        {"Edit Signal",
         {},
         [&](CKorvaneDoc& d) { return DocCommands::Edit(At(d, 1), renameToX); },
         {"all_bits", "x", "b", "c"}},
        {"Collapse",
         {},
         [](CKorvaneDoc& d) {
             return DocCommands::Change("Collapse", At(d, 0),
                                        [](CSignal& s) { s.m_expanded = false; });
         },
         names},
        {"Graph Height",
         {},
         [](CKorvaneDoc& d) {
             return DocCommands::Change("Graph Height", At(d, 2),
                                        [](CSignal& s) { s.m_graphHeight = 90; });
         },
         names},
        {"AutoRange",
         {},
         [](CKorvaneDoc& d) { return DocCommands::AutoRange(At(d, 2), 0, 5); },
         names},
        {"Sample Period",
         {},
         [](CKorvaneDoc&) { return DocCommands::SetSamplePeriod(1e-8); },
         names},
        {"Add Decoder",
         {},
         [](CKorvaneDoc&) { return DocCommands::SetDecoders("Add Decoder", {"uart:rx=a"}); },
         names},
        {"Move Up",
         {2, 3},
         [](CKorvaneDoc&) { return DocCommands::MoveSelected(-1); },
         {"all_bits", "b", "c", "a"}},
        {"Move Down",
         {0, 2},
         [](CKorvaneDoc&) { return DocCommands::MoveSelected(1); },
         {"a", "all_bits", "c", "b"}},
        {"Move",
         {},
         [](CKorvaneDoc&) { return DocCommands::Move(3, 1); },
         {"all_bits", "c", "a", "b"}},
        {"Rename",
         {},
         [](CKorvaneDoc& d) { return DocCommands::Rename(At(d, 3), u"strobe"); },
         {"all_bits", "a", "b", "strobe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Hides the fixture's document, so each case starts with an empty history and the counts
        // below belong to one command.
        CKorvaneDoc doc;
        Fill(doc);
        CountingView view;
        doc.AddView(&view);
        for (size_t k : c.selected) {
            At(doc, k).m_selected = true;
        }
        const Held before = HeldBy(doc);
        const uint64_t revision = doc.Revision();
        EXPECT_FALSE(doc.CanUndo());
        view.updates = 0;

        ASSERT_TRUE(doc.Execute(c.make(doc)));
        const Held after = HeldBy(doc);
        // Keeps a case honest: if the command altered nothing, comparing the undone state with the
        // earlier one would prove nothing.
        EXPECT_NE(after, before);
        EXPECT_EQ(Names(doc), c.namesAfter);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(view.updates, 1);
        EXPECT_GT(doc.Revision(), revision);
        EXPECT_EQ(doc.UndoText(), c.text);
        EXPECT_FALSE(doc.CanRedo());

        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(HeldBy(doc), before);
        EXPECT_FALSE(doc.IsModified()); // back where the document was never changed
        EXPECT_EQ(view.updates, 2);
        EXPECT_FALSE(doc.CanUndo());
        EXPECT_EQ(doc.RedoText(), c.text);

        ASSERT_TRUE(doc.Redo());
        // Rows compare signal addresses, so redoing Add or Duplicate has to bring back the signals
        // made the first time, not make new ones.
        EXPECT_EQ(HeldBy(doc), after);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(view.updates, 3);
        // Signals that left the list and returned must name this document's list as their owner
        // again.
        for (const auto& s : doc.Signals()) {
            EXPECT_EQ(s->m_owner, &doc.Signals());
        }
        doc.RemoveView(&view);
    }
}

TEST_F(DocUndo, ACommandThatChangesNothingIsNotKept) {
    FakeEditor cancel{false, [](CSignal&) {}};                // a cancelled dialog writes nothing
    EXPECT_FALSE(doc.Execute(DocCommands::DeleteSelected())); // nothing selected
    EXPECT_FALSE(doc.Execute(DocCommands::Add(cancel)));
    EXPECT_FALSE(doc.Execute(DocCommands::Edit(At(doc, 1), cancel)));
    // Nothing is selected after the fill, so there is no row to move.
    EXPECT_FALSE(doc.Execute(DocCommands::MoveSelected(-1)));
    EXPECT_FALSE(doc.Execute(DocCommands::SetSamplePeriod(std::nullopt)));
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(view.updates, 0);
    // An accepted dialog counts, as it always has, even when it changed nothing.
    FakeEditor same{true, [](CSignal&) {}};
    EXPECT_TRUE(doc.Execute(DocCommands::Edit(At(doc, 1), same)));
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocUndo, TheSavedStateIsTheOneThatIsNotModified) {
    // The process number in the name keeps test processes running side by side from writing the
    // same file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("undo-" + std::to_string(getpid()) + ".KRVN"))
            .string();
    std::string error;
    doc.Execute(DocCommands::Rename(At(doc, 1), u"one"));
    doc.Execute(DocCommands::Rename(At(doc, 1), u"two"));
    ASSERT_TRUE(doc.OnSaveDocument(path, error)) << error;
    EXPECT_FALSE(doc.IsModified());
    doc.Undo(); // before the save: modified
    EXPECT_TRUE(doc.IsModified());
    doc.Redo(); // at the save again
    EXPECT_FALSE(doc.IsModified());
    doc.Execute(DocCommands::Rename(At(doc, 1), u"three"));
    EXPECT_TRUE(doc.IsModified());
    doc.Undo();
    EXPECT_FALSE(doc.IsModified());
    // A new branch from before the save: the saved state can never come back.
    doc.Undo();
    // The document stands at "one" here. This command puts "other" where the saved "two" was, also
    // two commands deep, so the depth of the history alone cannot identify the saved state.
    doc.Execute(DocCommands::Rename(At(doc, 1), u"other"));
    doc.Undo();
    EXPECT_TRUE(doc.IsModified());
    std::filesystem::remove(path);
}

TEST_F(DocUndo, ACaptureBetweenACommandAndItsUndo) {
    Select({1, 2});
    doc.Execute(DocCommands::DeleteSelected());
    // With "a" and "b" deleted, row 1 is now "c", whose field moves from bit 0 to bits 1 and 2.
    doc.Execute(DocCommands::Change("Edit", At(doc, 1), [](CSignal& s) { s.SetField(1, 2); }));
    // A capture arrives: it is no command, and the history stays.
    doc.TakeCapture(TestCapture({0x0F, 0x1E, 0x2D}).buffer());
    EXPECT_TRUE(doc.CanUndo());
    EXPECT_EQ(doc.UndoText(), "Edit");
    // The field set back takes its values from the new capture, as an accepted edit does.
    doc.Undo();
    // Bit 0 of 0x0F, 0x1E and 0x2D is 1, 0, 1; the edited field would have read 3, 3, 2.
    EXPECT_EQ(ValuesOf(At(doc, 1)), (std::vector<uint32_t>{0x1, 0x0, 0x1}));
    // The deleted signals come back with the values of the capture they missed.
    doc.Undo();
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"all_bits", "a", "b", "c"}));
    EXPECT_EQ(ValuesOf(At(doc, 1)), (std::vector<uint32_t>{0xF, 0xE, 0xD}));
    EXPECT_EQ(ValuesOf(At(doc, 2)), (std::vector<uint32_t>{0x0, 0x1, 0x2}));
    // The selection is the views': undoing leaves it as it stood.
    EXPECT_TRUE(At(doc, 1).m_selected);
}

TEST_F(DocUndo, AFrozenSignalBroughtBackKeepsItsOwnValues) {
    // Set directly and not by a command, so the deletion is the only step in the history and a
    // single undo brings the signal back.
    At(doc, 1).m_freeze = true;
    Select({1});
    doc.Execute(DocCommands::DeleteSelected());
    doc.TakeCapture(TestCapture({0x0F, 0x1E, 0x2D}).buffer());
    doc.Undo();
    // Six values from the first capture, though the one taken since holds only three samples: the
    // restored signal must not be derived again.
    EXPECT_EQ(ValuesOf(At(doc, 1)), (std::vector<uint32_t>{0x0, 0x1, 0x2, 0x3, 0x4, 0x5}));
}

TEST_F(DocUndo, OpeningAFileForgetsTheCommands) {
    doc.Execute(DocCommands::Rename(At(doc, 1), u"one"));
    // The rename was made for a signal that is now gone from the list, so its command must not
    // stay to be undone.
    doc.RemoveAllSignals();
    EXPECT_FALSE(doc.CanUndo());
    // With an empty history, undo and redo report false and do nothing else that a caller must
    // guard against.
    EXPECT_FALSE(doc.Undo());
    EXPECT_FALSE(doc.Redo());
}

} // namespace
