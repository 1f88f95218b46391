// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of the document, one per user action, for every front end and for automation
// alike: each is handed to CKorvaneDoc::Execute, which applies it and keeps it for Undo.
// Commands that act on signals name them by their place in the list or act on the selection
// as it stands when they are done; undoing and redoing them replays what they did then.
// User-interface thread only.

#include "model/DocCommand.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ISignalEditor;

namespace DocCommands {

// The general form every command below is made of: change runs once on what the document
// stores; the command is kept when the state afterwards differs from the state before (or
// change returns true: an accepted dialog counts whatever it changed), and Undo and Redo set
// the one or the other back. A signal that change takes out of the list
// goes to edit.parked, never away, so that undoing brings it back with its values.
std::unique_ptr<CDocCommand> Make(std::string text, std::function<bool(DocEdit&)> change);

// The Signals menu's commands.
std::unique_ptr<CDocCommand> Add(ISignalEditor& editor);
std::unique_ptr<CDocCommand> DeleteSelected();
std::unique_ptr<CDocCommand> FreezeSelected();
std::unique_ptr<CDocCommand> DuplicateSelected();
// A new signal of numBits bits from firstBit (the whole word with allBits), at the end of the
// list, as Add makes it when its dialog is accepted with these fields.
std::unique_ptr<CDocCommand> AddField(std::u16string name, int32_t firstBit, int32_t numBits,
                                      bool allBits = false);
// Removes the signals at these places of the list.
std::unique_ptr<CDocCommand> Remove(std::vector<size_t> rows);
// Signal Properties on one signal, as the dialog accepts it.
std::unique_ptr<CDocCommand> Edit(const CSignal& signal, ISignalEditor& editor);
// Any settings of one signal set at once, under the command's own text ("Expand", "Graph
// Height", "Rename"); a field that changes re-derives the values as an accepted edit does.
std::unique_ptr<CDocCommand> Change(std::string text, const CSignal& signal,
                                    std::function<void(CSignal&)> change);
// The selected signals one row up (delta -1) or down (+1), each run of them as a block; a
// run already at the end of the list stays.
std::unique_ptr<CDocCommand> MoveSelected(int delta);
// The signal at row from to row to, where it then stands; the others close up around it.
std::unique_ptr<CDocCommand> Move(size_t from, size_t to);
std::unique_ptr<CDocCommand> Rename(const CSignal& signal, std::u16string name);
// The same change to each of several signals, as one command.
std::unique_ptr<CDocCommand> ChangeEach(std::string text, std::vector<const CSignal*> chosen,
                                        std::function<void(CSignal&)> change);
// The analog range fitted to the values from sample first to last.
std::unique_ptr<CDocCommand> AutoRange(const CSignal& signal, int32_t first, int32_t last);
// Seconds per sample, or none.
std::unique_ptr<CDocCommand> SetSamplePeriod(std::optional<double> period);
// The decoder stacks the document asks for, whole, under the text of what was done to them.
std::unique_ptr<CDocCommand> SetDecoders(std::string text, std::vector<std::string> stacks);

} // namespace DocCommands
