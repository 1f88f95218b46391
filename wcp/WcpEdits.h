// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The changes a control connection makes to a document's signal list, each one whole: a new
// signal for a bit field, signals removed, a colour theme, every signal but the first removed.
// Each is a command through the document's dispatcher, so Edit > Undo takes it back; the
// caller tells the rest of the front end afterwards. User-interface thread, as the document is.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CKorvaneDoc;
class CSignal;

// What a path of add_items names: a signal of the document by name, or a bit field of the
// sample word in slice form ("word[7:0]", "word[3]", "word"), with an optional "name=" in front.
struct WcpItemPath {
    CSignal* existing = nullptr; // set when the path is a signal's name
    std::u16string name;
    int32_t firstBit = 0;
    int32_t numBits = 32;
    bool allBits = false;
};

// False with a sentence that quotes the path when it is neither.
bool ParseItemPath(CKorvaneDoc& doc, std::u16string_view path, WcpItemPath& item,
                   std::string& error);
// Adds a signal for the field at the end of the list, as the Signals menu's Add does; its
// values come from the first signal. Null when memory for them cannot be had.
CSignal* AddFieldSignal(CKorvaneDoc& doc, const WcpItemPath& item);
// Removes the signals of these ids (ids of none are passed over). True when any went.
bool RemoveSignals(CKorvaneDoc& doc, const std::vector<uint64_t>& ids);
// True when the theme changed.
bool SetSignalTheme(CKorvaneDoc& doc, CSignal& signal, int32_t theme);
// True when any signal went.
bool RemoveAllButFirst(CKorvaneDoc& doc);
