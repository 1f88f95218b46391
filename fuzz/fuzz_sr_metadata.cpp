// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as the metadata of a sigrok session file: the reader refuses them with a
// message or gives a capture a 32-bit sample word holds, whose own metadata reads back to it.

#include "exchange/SrMetadata.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SrMetadata meta;
    std::string error;
    if (!ParseSrMetadata(std::string_view(reinterpret_cast<const char*>(data), size), meta,
                         error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (meta.totalProbes > kSrMaxChannels || meta.unitSize < 1 || meta.unitSize > 4 ||
        meta.unitSize * 8 < meta.totalProbes)
        std::abort();
    for (const SrChannel& c : meta.channels)
        if (c.index < 0 || c.index >= meta.totalProbes)
            std::abort();
    SrMetadata again;
    if (!ParseSrMetadata(FormatSrMetadata(meta), again, error) ||
        again.totalProbes != meta.totalProbes || again.unitSize != meta.unitSize ||
        again.channels.size() > meta.channels.size())
        std::abort();
    return 0;
}
