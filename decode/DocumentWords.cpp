// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/DocumentWords.h"

#include "model/KorvaneDoc.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

struct Part {
    const CSignal* signal;
    int32_t shift;
    uint32_t bits; // of the word, not yet given by an earlier part
};

// Where the signal's values go back into the word; nothing for a field outside it.
uint32_t FieldBits(const CSignal& s, int32_t& shift) {
    shift = s.AllBits() ? 0 : s.FirstBit();
    const uint32_t mask = s.AllBits() ? 0xFFFFFFFFu : s.Mask();
    if (shift < 0 || shift > 31) {
        shift = 0;
        return 0;
    }
    return mask << shift;
}

// The signals the words are made of, each with the bits it adds, and the number of samples.
std::vector<Part> Parts(const CKorvaneDoc& doc, uint64_t& count) {
    std::vector<const CSignal*> latest;
    for (const auto& s : doc.Signals())
        if (s != nullptr && !s->m_freeze)
            latest.push_back(s.get());
    if (latest.empty() && !doc.Signals().empty() && doc.Signals().front() != nullptr)
        latest.push_back(doc.Signals().front().get());
    std::vector<Part> parts;
    count = 0;
    uint32_t known = 0;
    for (const CSignal* s : latest) {
        const auto n = uint64_t(s->Count());
        // Signals of one capture hold as many values as it has samples.
        if (!parts.empty() && n != count)
            continue;
        int32_t shift = 0;
        const uint32_t bits = FieldBits(*s, shift) & ~known;
        if (bits == 0)
            continue;
        count = n;
        known |= bits;
        parts.push_back(Part{s, shift, bits});
    }
    return parts;
}

// The shared capture the document shows, when its samples are the 32-bit words decoders read.
const CCapture* WordCapture(const CKorvaneDoc& doc) {
    const CCapture* c = doc.Capture().get();
    return c != nullptr && c->BitsPerSample() == 32 && c->Data() != nullptr ? c : nullptr;
}

} // namespace

uint32_t DocumentBits(const CKorvaneDoc& doc) {
    if (WordCapture(doc) != nullptr)
        return 0xFFFFFFFFu;
    uint64_t count = 0;
    uint32_t known = 0;
    for (const Part& p : Parts(doc, count))
        known |= p.bits;
    return known;
}

CaptureWords DocumentWords(const CKorvaneDoc& doc) {
    CaptureWords out;
    if (const CCapture* c = WordCapture(doc)) {
        // The words as the analyzer sent them, shared with the document: nothing is copied, and
        // the capture lives as long as the decode reads it.
        out.words = std::shared_ptr<const uint32_t[]>(doc.Capture(),
                                                      reinterpret_cast<const uint32_t*>(c->Data()));
        out.count = std::min<uint64_t>(uint64_t(std::max(c->Samples(), 0)), c->Bytes() / 4);
        out.knownBits = 0xFFFFFFFFu;
        return out;
    }
    out.knownBits = 0;
    uint64_t count = 0;
    const std::vector<Part> parts = Parts(doc, count);
    std::shared_ptr<uint32_t[]> words;
    try {
        words = std::shared_ptr<uint32_t[]>(new uint32_t[std::max<uint64_t>(count, 1)]);
    } catch (const std::bad_alloc&) {
        out.outOfMemory = true; // no words: nothing is decoded, and that is said
        return out;
    }
    uint32_t* to = words.get();
    for (size_t k = 0; k < parts.size(); ++k) {
        const Part& p = parts[k];
        const SignalValues values = p.signal->Values();
        out.knownBits |= p.bits;
        // A stretch of values at a time, read as one block; the first part sets the words,
        // the others add their bits.
        values.ForBlocks(0, static_cast<int32_t>(count),
                         [&](const uint32_t* v, int32_t at, int32_t n) {
                             uint32_t* w = to + at;
                             if (k == 0 && p.shift == 0 && p.bits == 0xFFFFFFFFu) {
                                 std::copy_n(v, n, w); // the whole word, as a new document holds it
                             } else if (k == 0) {
                                 for (int32_t i = 0; i < n; ++i)
                                     w[i] = (v[i] << p.shift) & p.bits;
                             } else {
                                 for (int32_t i = 0; i < n; ++i)
                                     w[i] |= (v[i] << p.shift) & p.bits;
                             }
                         });
    }
    if (parts.empty())
        count = 0;
    out.words = std::move(words);
    out.count = count;
    return out;
}
