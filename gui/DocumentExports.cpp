// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/DocumentExports.h"

#include "exchange/SrSession.h"
#include "model/KorvaneDoc.h"
#include "model/TestbenchWriter.h"
#include "model/TextWriter.h"
#include "model/VcdWriter.h"
#include "model/WaveDromWriter.h"

#include <algorithm>

// Hands each export to its writer, passing on the document or its signals, the caller's path or
// string and the error text, and returning the writer's own result. The WaveDrom pair first turns
// two markers into an ordered span, and the writer runs only if that works.
bool ExportTestbench(const CKorvaneDoc& doc, const std::string& path, std::string& error) {
    return CTestbenchWriter::Write(doc.Signals(), path, error);
}

bool ExportText(const CKorvaneDoc& doc, const std::string& path, std::string& error) {
    return CTextWriter::Write(doc.Signals(), path, error);
}

bool ExportVcd(const CKorvaneDoc& doc, const std::string& path, std::string& error,
               bool wirePerBit) {
    // A document without a sample period passes 0 seconds here.
    return CVcdWriter::Write(doc.Signals(), path, error,
                             SamplePeriodFromSeconds(doc.SamplePeriod().value_or(0)),
                             wirePerBit ? VcdWires::OnePerBit : VcdWires::PerSignal);
}

bool ExportSigrokSession(const CKorvaneDoc& doc, const std::string& path, std::string& error) {
    return WriteSrSession(doc, path, error);
}

namespace {

// Fills span only on success; on failure it is left as it was and error holds the message. Equal
// markers pass, since only a value below 0 counts as unset.
bool SpanBetween(int32_t marker1, int32_t marker2, WaveDromSpan& span, std::string& error) {
    if (marker1 < 0 || marker2 < 0) {
        error = "Set both markers first: the diagram shows the samples between them.";
        return false;
    }
    // The bounds are sorted but the markers keep their own order: markers 90 and 20 give a span of
    // 20 to 90 with marker 1 still at 90.
    span = WaveDromSpan{std::min(marker1, marker2), std::max(marker1, marker2), marker1, marker2};
    return true;
}

} // namespace

bool WaveDromBetweenMarkers(const CKorvaneDoc& doc, int32_t marker1, int32_t marker2,
                            std::string& json, std::string& error) {
    WaveDromSpan span;
    // The && stops before the writer when a marker is missing, so json stays untouched and the
    // marker message survives.
    return SpanBetween(marker1, marker2, span, error) &&
           WaveDromJson(doc.Signals(), span, json, error);
}

bool ExportWaveDrom(const CKorvaneDoc& doc, int32_t marker1, int32_t marker2,
                    const std::string& path, std::string& error) {
    WaveDromSpan span;
    return SpanBetween(marker1, marker2, span, error) &&
           WriteWaveDrom(doc.Signals(), span, path, error);
}
