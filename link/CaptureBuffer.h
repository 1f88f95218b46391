#pragma once
// One capture as the engine publishes it. Written by the capture worker only under the
// engine's lock; readers hold the same lock for everything but `number`, which they may
// poll without it to see that a new capture has been published.

#include <atomic>
#include <cstdint>

struct CaptureBuffer {
    std::atomic<int32_t> number{0}; // the analyzer's capture number (0 to 65535)
    int32_t triggerIndex = 0;       // sample index of the trigger point: half the sample count
    uint8_t* data = nullptr;   // the capture's bytes, chunk k at offset 1024*k; owned by the engine
    int32_t size = 0;          // bytes allocated for data; readers never use it for the extent
    int32_t samples = 0;       // number of samples in the capture
    int32_t bitsPerSample = 0; // width of one sample in bits
};
