// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a decode is asked to do and what it gives back. Plain values: any thread.

#include "decode/DecoderInfo.h"
#include "model/AnnotationTrack.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The capture as the decoders read it: one 32-bit sample word per sample, each bit a line
// (channel = bit number). Shared and never written once made, so a decode on another thread
// reads it while the document takes the next capture.
struct CaptureWords {
    std::shared_ptr<const uint32_t[]> words;
    uint64_t count = 0;
    // The bits of the word the capture holds; a channel on any other bit is refused.
    uint32_t knownBits = 0xFFFFFFFF;
    // The words could not be had for lack of memory: there is nothing to decode.
    bool outOfMemory = false;
};

// One decoder of a stack with its channels and options resolved (CDecoderLibrary::Resolve).
struct DecoderStep {
    std::string id;
    std::vector<std::pair<std::string, int32_t>> channels;    // channel id, bit of the word
    std::vector<std::pair<std::string, std::string>> options; // option id, value as text
};

// Decoders stacked on each other: steps[0] reads the lines, each next one what the one below
// gives.
struct DecoderStack {
    std::vector<DecoderStep> steps;
};

// The most decoder stacks one document decodes: each runs its decoders on threads of their own,
// and a window with more would spend its time and threads on rows nobody can read. More are
// refused with a message where they are asked for.
inline constexpr size_t kMaxDecoderStacks = 64;

struct DecodeRequest {
    CaptureWords input;
    std::vector<DecoderStack> stacks; // each decoded on its own; one failing stops no other
    // Seconds per sample; without one the decoders get no sample rate, and those that need one
    // are refused.
    std::optional<double> samplePeriod;
    uint64_t chunkSamples = 65536; // samples handed to the library at a time
    // When given, one text per stack: a decode worker then also gives each stack's track, made
    // on its own thread, in DecodeResult::tracks.
    std::vector<std::string> trackTexts;
};

struct Annotation {
    uint64_t start = 0;   // first sample
    uint64_t end = 0;     // sample after the last, as the decoder gives it
    int32_t step = 0;     // which decoder of its stack gave it (index into DecoderStack::steps)
    int32_t annClass = 0; // index into DecoderInfo::classes of that decoder
    int32_t row = -1;     // index into DecoderInfo::rows, -1 where no row shows the class
    std::vector<std::string> texts; // longest first, as the decoder gives them
};

// Why a stack gave no complete result.
enum class DecodeFailure {
    None,
    Refused,   // the stack cannot run as written: unknown decoder, channel, option or stacking
    NeedsRate, // a decoder needs a sample rate and the capture has no sample period
    Raised,    // a decoder stopped with an error while decoding (its annotations up to then stay)
};

// What became of one stack.
struct StackOutcome {
    std::vector<DecoderInfo> decoders;   // one per step, for the ids behind the indices
    std::vector<Annotation> annotations; // in the order the decoders gave them
    DecodeFailure failure = DecodeFailure::None;
    std::string failedDecoder; // the id of the decoder that failed, where it is known
    std::string error;         // what went wrong, then what the library said, a message a line

    const std::string& DecoderId(const Annotation& a) const { return decoders[size_t(a.step)].id; }
    const std::string& ClassId(const Annotation& a) const {
        return decoders[size_t(a.step)].classes[size_t(a.annClass)].id;
    }
};

struct DecodeResult {
    std::vector<StackOutcome> stacks; // in the request's order
    // The tracks made from stacks, one per stack, when the request gave their texts; a stack
    // whose track was made then carries no annotations of its own (the track holds them).
    std::vector<std::shared_ptr<const AnnotationTrack>> tracks;
    bool cancelled = false;

    bool AnyFailed() const {
        for (const StackOutcome& s : stacks)
            if (s.failure != DecodeFailure::None)
                return true;
        return false;
    }
};
