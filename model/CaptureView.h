#pragma once
// A published capture as the signals see it: a read-only view of its bytes, valid only for the
// duration of the call that hands it over (the engine holds its lock meanwhile). The model
// reads captures through this and nothing else, so it never depends on the acquisition link.

#include <cstddef>
#include <cstdint>
#include <functional>

struct CaptureView {
    const uint8_t* data = nullptr; // the capture's bytes: little-endian sample words
    size_t bytes = 0;              // bytes readable at data; readers never go past them
    int32_t samples = 0;           // number of samples in the capture
    int32_t bitsPerSample = 0;     // width of one sample in bits
    int32_t triggerIndex = 0;      // sample index of the trigger point
    int32_t number = 0;            // the analyzer's capture number (0 to 65535)
};

// Whatever publishes captures: the acquisition engine, or a test's stand-in. The view's timer
// polls PublishedNumber without any lock and, when it changed, reads the capture through
// WithPublished, which holds the publisher's lock for the whole call.
class ICaptureSource {
public:
    virtual ~ICaptureSource() = default;
    virtual int32_t PublishedNumber() const = 0;
    virtual void WithPublished(const std::function<void(const CaptureView&)>& reader) const = 0;
};
