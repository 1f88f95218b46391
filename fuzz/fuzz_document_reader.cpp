// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a document file: loading must fail cleanly or give a document that
// stores and loads back to the same bytes. Run with -malloc_limit_mb well below the default
// so an allocation on a lying length shows up as a failure.

#include "model/KorvaneDoc.h"
#include "model/TestbenchWriter.h"
#include "model/TextWriter.h"
#include "platform/Archive.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace {

std::vector<uint8_t> Store(CKorvaneDoc& doc) {
    CArchive ar;
    doc.Serialize(ar);
    return ar.TakeBuffer();
}

bool Load(CKorvaneDoc& doc, std::span<const uint8_t> bytes) {
    CArchive ar{bytes};
    return doc.Serialize(ar) && !ar.Failed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CKorvaneDoc doc;
    if (!Load(doc, std::span<const uint8_t>(data, size))) {
        return 0;
    }
    const std::vector<uint8_t> stored = Store(doc);
    CKorvaneDoc again;
    if (!Load(again, stored) || Store(again) != stored) {
        std::abort();
    }
    // The exports write one character per bit of a field, so only sane widths are exported.
    bool saneWidths = true;
    for (const auto& s : doc.Signals()) {
        saneWidths = saneWidths && s->NumBits() <= 64;
    }
    if (saneWidths) {
        std::string text, error;
        CTextWriter::Build(doc.Signals(), text);
        if (CTestbenchWriter::Build(doc.Signals(), text, error) == doc.Signals().empty()) {
            std::abort();
        }
    }
    return 0;
}
