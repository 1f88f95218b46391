// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One capture: its bytes and its geometry. The engine keeps two, the one the worker fills and
// the published one, and exchanges them whole under its lock, so a reader never sees a
// half-filled capture and nothing is allocated or copied while readers wait. The memory only
// grows: a smaller capture reuses a larger buffer. Not thread-safe by itself.

#include <cstdint>
#include <memory>

struct CaptureBuffer {
    std::unique_ptr<uint8_t[]> data; // chunk k at offset 1024*k
    int32_t size = 0;                // bytes allocated at data; never the capture's extent
    int32_t samples = 0;             // number of samples in the capture
    int32_t bitsPerSample = 0;       // width of one sample in bits
    int32_t number = 0;              // the analyzer's capture number (0 to 65535)
    int32_t triggerIndex = 0;        // sample index of the trigger point: half the samples
};
