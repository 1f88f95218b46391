// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as the file beside a document, with the texts a sidecar hands on: each
// decoder stack through the stack parser, and the bytes as a sample period or rate. The reader
// must never crash or throw; what it accepts must be what it promises (a period within range,
// places within their bounds, at most 64 stacks, and a bad key named for each one it passed
// over), and a stack the parser reads must read back the same from the text it writes.

#include "app/DocSidecar.h"
#include "decode/DecodeRequest.h"
#include "decode/DecodeSpec.h"
#include "model/SampleTime.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void CheckStack(const std::string& text) {
    std::vector<DecodeSpecStep> steps;
    std::string error;
    if (!ParseDecodeSpec(text, steps, error))
        return;
    std::vector<DecodeSpecStep> again;
    if (!ParseDecodeSpec(FormatDecodeSpec(steps), again, error) || again.size() != steps.size())
        std::abort();
    for (size_t k = 0; k < steps.size(); ++k)
        if (again[k].id != steps[k].id || again[k].settings != steps[k].settings)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    DocSidecar sidecar;
    std::string message;
    if (ReadSidecarBytes(bytes, "fuzz.KRVN.korvane", sidecar, message)) {
        if (sidecar.samplePeriodSeconds &&
            !(*sidecar.samplePeriodSeconds >= kMinSamplePeriodSeconds &&
              *sidecar.samplePeriodSeconds <= kMaxSamplePeriodSeconds))
            std::abort();
        if (!sidecar.place || sidecar.place->marker1 < -1 || sidecar.place->marker2 < -1 ||
            sidecar.place->firstSample < 0 || !(sidecar.place->zoom > 0))
            std::abort();
        if (sidecar.decoders && sidecar.decoders->size() > kMaxDecoderStacks)
            std::abort();
        if (sidecar.unreadKeys.empty() != message.empty())
            std::abort();
        if (sidecar.decoders)
            for (const std::string& stack : *sidecar.decoders)
                CheckStack(stack);
    } else if (message.empty()) {
        std::abort(); // bytes that are there are always used or said to be unusable
    }
    CheckStack(bytes);
    double seconds = 0;
    std::string error;
    if (ParsePeriodOrRate(bytes, seconds, error) &&
        !(seconds >= kMinSamplePeriodSeconds && seconds <= kMaxSamplePeriodSeconds))
        std::abort();
    return 0;
}
