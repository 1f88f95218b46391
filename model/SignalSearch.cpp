// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/SignalSearch.h"

#include "model/Signal.h"

#include <algorithm>

namespace {

// The bits of the stored values a row looks at: the whole value as the bus draws it, or the
// lane's one bit (none above the word).
uint32_t RowMask(int32_t lane) {
    if (lane < 0) {
        return 0xFFFFFFFFu;
    }
    return lane < 32 ? uint32_t{1} << lane : 0;
}

// The summary describes the values only when it was built from as many as the signal holds;
// otherwise a search has nothing to go on and finds nothing rather than something wrong.
bool Summarised(const CSignal& signal) {
    return signal.Count() > 0 && signal.Changes().Count() == signal.Count();
}

} // namespace

int32_t NextEdge(const CSignal& signal, int32_t lane, int32_t from) {
    if (!Summarised(signal)) {
        return -1;
    }
    const int32_t j = signal.Changes().NextChange(signal.Values(), from, RowMask(lane));
    return j < signal.Count() ? j : -1;
}

int32_t PreviousEdge(const CSignal& signal, int32_t lane, int32_t from) {
    if (!Summarised(signal) || from <= 1) {
        return -1;
    }
    // LastChange answers 0 for "no change": sample 0 is never an edge.
    const int32_t j = signal.Changes().LastChange(
        signal.Values(), std::min(from, signal.Count()) - 1, RowMask(lane));
    return j > 0 ? j : -1;
}

int64_t CountEdges(const CSignal& signal, int32_t lane, int32_t first, int32_t last) {
    if (!Summarised(signal)) {
        return 0;
    }
    const auto [a, b] = std::minmax(first, last);
    if (a == b) {
        return 0;
    }
    return signal.Changes().CountChanges(signal.Values(), a + 1, b, RowMask(lane));
}

bool ParseSearchPattern(const CSignal& signal, int32_t lane, std::string_view text,
                        ValuePattern& pattern, std::string& error) {
    if (lane < 0) {
        return ParseValuePattern(text, signal.m_radix, signal.NumBits(), pattern, error);
    }
    ValuePattern bit;
    if (!ParseValuePattern(text, RadixBinary, 1, bit, error)) {
        return false;
    }
    // A lane above the word keeps its bit at bit 0: the row is a constant low, which the
    // searches below test the pattern against.
    const uint32_t mask = RowMask(lane);
    pattern = mask != 0 ? ValuePattern{(bit.care & 1) * mask, (bit.want & 1) * mask} : bit;
    return true;
}

int32_t NextMatch(const CSignal& signal, int32_t lane, const ValuePattern& pattern, int32_t from) {
    if (!Summarised(signal)) {
        return -1;
    }
    if (RowMask(lane) == 0) {
        return from < 0 && pattern.Matches(0) ? 0 : -1;
    }
    const int32_t j = signal.Changes().NextRunStart(signal.Values(), from, RowMask(lane),
                                                    pattern.care, pattern.want);
    return j < signal.Count() ? j : -1;
}

int32_t PreviousMatch(const CSignal& signal, int32_t lane, const ValuePattern& pattern,
                      int32_t from) {
    if (!Summarised(signal)) {
        return -1;
    }
    if (RowMask(lane) == 0) {
        return from > 0 && pattern.Matches(0) ? 0 : -1;
    }
    return signal.Changes().PreviousRunStart(signal.Values(), from, RowMask(lane), pattern.care,
                                             pattern.want);
}
