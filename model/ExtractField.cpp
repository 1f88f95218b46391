#include "model/ExtractField.h"

#include "platform/HotLoop.h"

#include <bit>
#include <cstring>

// Built at -O3 (see model/CMakeLists.txt): g++ does not vectorise these loops at -O2. The
// AVX2 clone handles eight words per step where the processor has it.

KORVANE_AVX2_CLONE void ExtractField(const uint8_t* __restrict words, uint32_t* __restrict out,
                                     int32_t n, int32_t shift, uint32_t mask) {
    for (int32_t i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, words + 4 * static_cast<int64_t>(i), sizeof w);
        if constexpr (std::endian::native == std::endian::big) {
            w = __builtin_bswap32(w);
        }
        out[i] = (w >> shift) & mask;
    }
}

KORVANE_AVX2_CLONE void ShiftMaskValues(const uint32_t* in, uint32_t* out, int32_t n, int32_t shift,
                                        uint32_t mask) {
    for (int32_t i = 0; i < n; ++i) {
        out[i] = (in[i] >> shift) & mask;
    }
}
