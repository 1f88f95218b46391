// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/DocumentWords.h"

#include "model/KorvaneDoc.h"

#include <algorithm>
#include <memory>

CaptureWords DocumentWords(const CKorvaneDoc& doc) {
    CaptureWords out;
    out.knownBits = 0;
    if (doc.m_signals.empty() || doc.m_signals.front() == nullptr)
        return out;
    const CSignal& source = *doc.m_signals.front();
    const uint64_t count = source.Count() > 0 && source.Values() != nullptr
                               ? static_cast<uint64_t>(source.Count())
                               : 0;
    int32_t shift = source.AllBits() ? 0 : source.FirstBit();
    uint32_t mask = source.AllBits() ? 0xFFFFFFFFu : source.Mask();
    // A field outside the word reads as 0 (its values hold nothing of the word).
    if (shift < 0 || shift > 31) {
        shift = 0;
        mask = 0;
    }
    out.knownBits = mask << shift;
    auto words = std::shared_ptr<uint32_t[]>(new uint32_t[std::max<uint64_t>(count, 1)]);
    const uint32_t* values = source.Values();
    uint32_t* to = words.get();
    if (shift == 0 && mask == 0xFFFFFFFFu)
        std::copy_n(values, count, to);
    else
        for (uint64_t i = 0; i < count; ++i)
            to[i] = (values[i] & mask) << shift;
    out.words = std::move(words);
    out.count = count;
    return out;
}
