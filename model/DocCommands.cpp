// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/DocCommands.h"

#include "model/SignalEditor.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Takes the snapshot that Do compares and Apply restores. Each signal is recorded by its address,
// a copy of its settings and its field, in list order, so a move, an addition or a removal makes
// two states differ just as a changed setting does. The values are not recorded.
DocState StateOf(const DocEdit& e) {
    DocState state;
    state.list.reserve(e.list.size());
    for (const auto& s : e.list) {
        SignalState one{s.get(), *s, s->FirstBit(), s->NumBits(), s->AllBits()};
        // Cleared in every snapshot, so a different selection alone never makes two states
        // unequal.
        one.settings.m_selected = false;
        state.list.push_back(std::move(one));
    }
    state.samplePeriod = e.samplePeriod;
    state.decoders = e.decoders;
    return state;
}

// Sets the document to a state it was in: the list in that order with those settings. Signals
// the state lacks go to the park; those it takes back from there that follow the captures
// and missed some meanwhile are re-derived, as is every signal whose field changes.
void Apply(const DocState& state, DocEdit& e, uint64_t& parkedAt) {
    // The list is emptied into a holding vector first; whatever the loop below has not claimed
    // from it by the end is what the state lacks.
    std::vector<std::unique_ptr<CSignal>> listed;
    for (auto& s : e.list) {
        listed.push_back(std::move(s));
    }
    e.list.clear();
    std::vector<CSignal*> rederive;
    for (const SignalState& wanted : state.list) {
        // A signal is recognised by its address. That works because one taken out of the list is
        // parked and not destroyed, so the same object comes back.
        const auto same = [&](const std::unique_ptr<CSignal>& s) {
            return s.get() == wanted.signal;
        };
        std::unique_ptr<CSignal> signal;
        if (auto it = std::find_if(listed.begin(), listed.end(), same); it != listed.end()) {
            signal = std::move(*it);
            listed.erase(it);
        } else if (auto p = std::find_if(e.parked.begin(), e.parked.end(), same);
                   p != e.parked.end()) {
            signal = std::move(*p);
            e.parked.erase(p);
            // The count was noted when this command last ran. Parked at 3 takes and brought back
            // at 5, a signal has missed two captures and is derived again; at 3 still, its values
            // stand. A signal the state holds frozen keeps its values either way.
            if (parkedAt != e.takes && !wanted.settings.m_freeze) {
                rederive.push_back(signal.get());
            }
        } else {
            continue; // never happens: every signal a state names is listed or parked
        }
        // Compared before anything is assigned, while the signal still has its old field.
        const bool field = signal->FirstBit() != wanted.firstBit ||
                           signal->NumBits() != wanted.numBits ||
                           signal->AllBits() != wanted.allBits;
        // Snapshots always hold the selection as off, so the present one is carried across the
        // assignment below; otherwise every undo would deselect the whole list.
        const bool selected = signal->m_selected;
        static_cast<SignalSettings&>(*signal) = wanted.settings;
        signal->m_selected = selected;
        if (field) {
            signal->SetField(wanted.firstBit, wanted.numBits);
            signal->SetAllBits(wanted.allBits);
            rederive.push_back(signal.get());
        }
        e.list.push_back(std::move(signal));
    }
    // Undoing an Add ends here, for example: the new signal is in no place of the earlier state,
    // and the park owns it until Redo looks for it.
    for (auto& s : listed) {
        e.parked.push_back(std::move(s));
    }
    // Updated only after the loop has compared the old count; the next Undo or Redo of this
    // command measures from here.
    parkedAt = e.takes;
    // Once the list is whole again: the values come from its first signal.
    for (CSignal* s : rederive) {
        s->Rederive();
    }
    e.samplePeriod = state.samplePeriod;
    e.decoders = state.decoders;
}

// The one class behind every command. The change runs once, between two snapshots of the whole
// document state; Undo and Redo set a snapshot and never run the change again. Since a snapshot
// covers the entire list, it fits only when commands are undone and redone in stack order.
class CStateCommand : public CDocCommand {
public:
    CStateCommand(std::string text, std::function<bool(DocEdit&)> change)
        : m_text(std::move(text)), m_change(std::move(change)) {}
    const std::string& Text() const override { return m_text; }
    bool Do(DocEdit& edit) override {
        m_before = StateOf(edit);
        const bool kept = m_change(edit);
        // Do can therefore run only once, as calling an empty std::function throws.
        m_change = nullptr; // what it held (a dialog, a signal) is not needed again
        m_after = StateOf(edit);
        m_parkedAt = edit.takes;
        // Most changes return false and leave the verdict to the comparison: Delete Selected with
        // nothing selected gives equal states, so the command is dropped.
        return kept || !(m_before == m_after);
    }
    void Undo(DocEdit& edit) override { Apply(m_before, edit, m_parkedAt); }
    void Redo(DocEdit& edit) override { Apply(m_after, edit, m_parkedAt); }
    // Both states count: a deleted signal is only in the earlier one, an added signal only in the
    // later. Execute destroys parked signals for which no command on the stack answers true.
    bool Refers(const CSignal* signal) const override {
        const auto same = [signal](const SignalState& s) { return s.signal == signal; };
        return std::any_of(m_before.list.begin(), m_before.list.end(), same) ||
               std::any_of(m_after.list.begin(), m_after.list.end(), same);
    }

private:
    std::string m_text;
    std::function<bool(DocEdit&)> m_change;
    // The addresses in both states own nothing; the list or the park does.
    DocState m_before;
    DocState m_after;
    uint64_t m_parkedAt = 0; // the captures taken when the park last changed
};

// Only compares addresses and does not look into the signal passed in, so one no longer in the
// list simply gives null.
CSignal* Find(DocEdit& e, const CSignal* signal) {
    for (auto& s : e.list) {
        if (s.get() == signal) {
            return s.get();
        }
    }
    return nullptr;
}

// Rebuilds the list in the order given.
void Reorder(DocEdit& e, std::vector<std::unique_ptr<CSignal>> order) {
    // Drops the null pointers that TakeAll left behind.
    e.list.clear();
    for (auto& s : order) {
        e.list.push_back(std::move(s));
    }
}

// Leaves the list at its old length but full of null pointers. Reorder must follow on every path,
// even when the order stays the same, because StateOf dereferences each entry straight after the
// change.
std::vector<std::unique_ptr<CSignal>> TakeAll(DocEdit& e) {
    std::vector<std::unique_ptr<CSignal>> all;
    for (auto& s : e.list) {
        all.push_back(std::move(s));
    }
    return all;
}

} // namespace

namespace DocCommands {

std::unique_ptr<CDocCommand> Make(std::string text, std::function<bool(DocEdit&)> change) {
    return std::make_unique<CStateCommand>(std::move(text), std::move(change));
}

// The editor is held by reference until Do has run, so it must live that long.
std::unique_ptr<CDocCommand> Add(ISignalEditor& editor) {
    return Make("Add", [&editor](DocEdit& e) {
        // Not in the list while edited, so it re-derives from whatever signal is first.
        auto signal = std::make_unique<CSignal>(&e.list);
        // When the edit is not accepted, the new signal is destroyed here and the list is as
        // before, so the command is forgotten.
        if (signal->EditProperties(editor)) {
            e.list.push_back(std::move(signal));
        }
        return false;
    });
}

std::unique_ptr<CDocCommand> AddField(std::u16string name, int32_t firstBit, int32_t numBits,
                                      bool allBits) {
    return Make("Add", [=](DocEdit& e) {
        auto signal = std::make_unique<CSignal>(&e.list);
        signal->m_name = name;
        signal->SetField(firstBit, numBits);
        signal->SetAllBits(allBits);
        // Done before the signal joins the list, as in Add, so it cannot be taken for the list's
        // first signal itself.
        signal->Rederive();
        e.list.push_back(std::move(signal));
        return false;
    });
}

std::unique_ptr<CDocCommand> DeleteSelected() {
    return Make("Delete Selected", [](DocEdit& e) {
        for (auto it = e.list.begin(); it != e.list.end();) {
            if ((*it)->m_selected) {
                // Moved to the park before the erase, which would otherwise destroy the signal and
                // leave Undo nothing to restore.
                e.parked.push_back(std::move(*it));
                it = e.list.erase(it);
            } else {
                ++it;
            }
        }
        return false;
    });
}

std::unique_ptr<CDocCommand> Remove(std::vector<size_t> rows) {
    return Make("Remove", [rows = std::move(rows)](DocEdit& e) {
        size_t k = 0;
        // k advances whether or not a signal is removed, so rows always refer to the list as it
        // was at the start. Rows 1 and 2 of A B C D remove B and C. Rows past the end or given
        // twice have no further effect.
        for (auto it = e.list.begin(); it != e.list.end(); ++k) {
            if (std::find(rows.begin(), rows.end(), k) != rows.end()) {
                e.parked.push_back(std::move(*it));
                it = e.list.erase(it);
            } else {
                ++it;
            }
        }
        return false;
    });
}

std::unique_ptr<CDocCommand> FreezeSelected() {
    return Make("Freeze Selected", [](DocEdit& e) {
        for (auto& s : e.list) {
            if (s->m_selected) {
                s->m_freeze = true;
            }
        }
        return false;
    });
}

std::unique_ptr<CDocCommand> DuplicateSelected() {
    return Make("Duplicate Selected", [](DocEdit& e) {
        for (auto it = e.list.begin(); it != e.list.end(); ++it) {
            // Points to the signal itself, not its slot, so it stays good when the insertion below
            // shifts the slots.
            CSignal* source = it->get();
            if (!source->m_selected) {
                continue;
            }
            auto copy = std::make_unique<CSignal>(&e.list);
            copy->CopyFrom(*source);
            // The source keeps the capture it shows; the copy goes on following new captures.
            it = e.list.insert(std::next(it), std::move(copy));
            // Set only after the copy was taken, so the copy cannot pick up this freeze.
            source->m_freeze = true;
            // The loop steps past the copy, so it is not duplicated again.
        }
        return false;
    });
}

std::unique_ptr<CDocCommand> Edit(const CSignal& signal, ISignalEditor& editor) {
    return Make("Edit Signal", [&signal, &editor](DocEdit& e) {
        // Accepted, it counts as a change even when nothing differs, as it always has.
        CSignal* s = Find(e, &signal);
        // A signal no longer in the list gives false without opening the editor.
        return s != nullptr && s->EditProperties(editor);
    });
}

std::unique_ptr<CDocCommand> Change(std::string text, const CSignal& signal,
                                    std::function<void(CSignal&)> change) {
    return Make(std::move(text), [&signal, change = std::move(change)](DocEdit& e) {
        CSignal* s = Find(e, &signal);
        if (s == nullptr) {
            return false;
        }
        // The callable may touch anything, so the field is noted first and compared afterwards.
        // Going from 8 bits to 4 derives the values again; a new graph height does not.
        const int32_t first = s->FirstBit();
        const int32_t bits = s->NumBits();
        const bool all = s->AllBits();
        change(*s);
        if (s->FirstBit() != first || s->NumBits() != bits || s->AllBits() != all) {
            s->Rederive();
        }
        return false;
    });
}

std::unique_ptr<CDocCommand> ChangeEach(std::string text, std::vector<const CSignal*> chosen,
                                        std::function<void(CSignal&)> change) {
    return Make(std::move(text),
                [chosen = std::move(chosen), change = std::move(change)](DocEdit& e) {
                    // All the changes fall between one pair of snapshots, so a single Undo reverts
                    // them together. A signal no longer listed is skipped and the others are still
                    // changed.
                    for (const CSignal* one : chosen) {
                        CSignal* s = Find(e, one);
                        if (s == nullptr) {
                            continue;
                        }
                        const int32_t first = s->FirstBit();
                        const int32_t bits = s->NumBits();
                        const bool all = s->AllBits();
                        change(*s);
                        if (s->FirstBit() != first || s->NumBits() != bits || s->AllBits() != all) {
                            s->Rederive();
                        }
                    }
                    return false;
                });
}

std::unique_ptr<CDocCommand> Rename(const CSignal& signal, std::u16string name) {
    return Change("Rename", signal, [name = std::move(name)](CSignal& s) { s.m_name = name; });
}

std::unique_ptr<CDocCommand> MoveSelected(int delta) {
    // Only the sign of delta counts: each signal moves one row at most per command, and 0 is
    // treated as down.
    return Make(delta < 0 ? "Move Up" : "Move Down", [delta](DocEdit& e) {
        std::vector<std::unique_ptr<CSignal>> order = TakeAll(e);
        const size_t n = order.size();
        // A selected signal trades places with the unselected one beside it; a run of
        // selected signals against the end stays where it is.
        if (delta < 0) {
            // Walking from the top moves a run as a block. With B and C selected in A B C, i = 1
            // gives B A C and i = 2 gives B C A.
            for (size_t i = 1; i < n; ++i) {
                if (order[i]->m_selected && !order[i - 1]->m_selected) {
                    std::swap(order[i], order[i - 1]);
                }
            }
        } else {
            // The mirror image, from the bottom: A and B selected in A B C become A C B, then C A
            // B. The test precedes the decrement, so i runs from n - 1 to 1 and an empty list
            // never enters the body.
            for (size_t i = n; i-- > 1;) {
                if (order[i - 1]->m_selected && !order[i]->m_selected) {
                    std::swap(order[i], order[i - 1]);
                }
            }
        }
        Reorder(e, std::move(order));
        return false;
    });
}

std::unique_ptr<CDocCommand> Move(size_t from, size_t to) {
    return Make("Move", [from, to](DocEdit& e) {
        std::vector<std::unique_ptr<CSignal>> order = TakeAll(e);
        // A row out of range, or a move onto itself, leaves the order alone; the states then match
        // and the command is dropped.
        if (from < order.size() && to < order.size() && from != to) {
            std::unique_ptr<CSignal> moved = std::move(order[from]);
            order.erase(order.begin() + static_cast<std::ptrdiff_t>(from));
            // The place is counted after the erase, so the signal ends at row to in either
            // direction: in A B C D, 0 to 2 gives B C A D and 3 to 1 gives A D B C.
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
        }
        Reorder(e, std::move(order));
        return false;
    });
}

// Going through Change, it does nothing when the signal is no longer listed.
std::unique_ptr<CDocCommand> AutoRange(const CSignal& signal, int32_t first, int32_t last) {
    return Change("AutoRange", signal, [=](CSignal& s) { s.AutoRange(first, last); });
}

std::unique_ptr<CDocCommand> SetSamplePeriod(std::optional<double> period) {
    return Make("Sample Period", [period](DocEdit& e) {
        // An empty optional clears the period; setting the one already there leaves equal states
        // and no undo step.
        e.samplePeriod = period;
        return false;
    });
}

std::unique_ptr<CDocCommand> SetDecoders(std::string text, std::vector<std::string> stacks) {
    return Make(std::move(text), [stacks = std::move(stacks)](DocEdit& e) {
        // Replaces the whole vector. The comparison is in order, so the same stacks in another
        // order count as a change.
        e.decoders = stacks;
        return false;
    });
}

} // namespace DocCommands
