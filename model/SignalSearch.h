// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Edges and values of one row found from its signal's change summary, never by walking the
// samples: the next or previous edge, the edges between two samples, and the next or previous
// run of a value. User-interface thread, as the signal's values are.
//
// A row is a signal's whole value (lane kWholeValue), or one lane of an expanded bus: lane b
// is bit b of the field, 0 the lowest (the view counts its lanes from the top: its lane k is
// bit NumBits() - 1 - k). A bit at 32 or above is always low, as the view draws it.
// An edge is a sample whose value differs from the one before it; a run a longest stretch of
// equal values, which starts at sample 0 or at an edge. Searches find run starts, so a value
// held for many samples is found once, where it begins.

#include "model/ValuePattern.h"

#include <cstdint>
#include <string>
#include <string_view>

class CSignal;

inline constexpr int32_t kWholeValue = -1;

// The first edge after sample `from`; -1 when there is none.
int32_t NextEdge(const CSignal& signal, int32_t lane, int32_t from);
// The last edge before sample `from`; -1 when there is none.
int32_t PreviousEdge(const CSignal& signal, int32_t lane, int32_t from);
// The edges at samples first + 1 to last: how often the value changes going from sample first
// to sample last (in either order). The first count under a lane after a capture tallies the
// summary's changing blocks once; every count after that takes constant time.
int64_t CountEdges(const CSignal& signal, int32_t lane, int32_t first, int32_t last);

// Reads what to search for in the signal's radix (model/ValuePattern.h); a lane takes 0, 1 or
// x. False with a sentence for the status bar when the text is not such a value.
bool ParseSearchPattern(const CSignal& signal, int32_t lane, std::string_view text,
                        ValuePattern& pattern, std::string& error);
// The first run after sample `from` whose value matches (from -1 includes sample 0); -1 when
// there is none.
int32_t NextMatch(const CSignal& signal, int32_t lane, const ValuePattern& pattern, int32_t from);
// The last run start before sample `from` whose value matches; -1 when there is none.
int32_t PreviousMatch(const CSignal& signal, int32_t lane, const ValuePattern& pattern,
                      int32_t from);
