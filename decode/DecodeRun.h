// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A decode from start to end on the calling thread. Any thread; decodes run one at a time in
// the process (a second waits for the first to end, unless it is cancelled meanwhile), as the
// library's sessions share state it does not guard. From a window, use CDecodeWorker, which
// runs this on a thread of its own.

#include "decode/DecodeRequest.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

// Called after each chunk with the samples decoded so far and the capture's count.
using DecodeProgress = std::function<void(uint64_t done, uint64_t total)>;

// Decodes every stack of the request over the capture, a chunk at a time for all stacks
// together, so the capture is read where it lies and never copied. A stack that is refused
// or whose decoder stops is reported in its outcome and the others go on; so is one beyond
// kMaxDecoderStacks, and one for whose decoders the system has no thread or memory left
// (the library would end the process). When cancel (may be null) becomes true the decode stops
// before the next stack is opened or handed its share of a chunk, and the result says
// cancelled.
DecodeResult RunDecode(const DecodeRequest& request, const std::atomic<bool>* cancel = nullptr,
                       const DecodeProgress& progress = {});

// Sets the stack up as a decode would and lets its decoders start on a single sample, so the
// refusals a decode gives before it reads anything come out without a capture: an unknown
// decoder, channel or option, decoders that cannot be stacked, a missing sample rate. The
// outcome carries no annotations. Like a decode, it waits for a decode that is running: a
// window checks a stack by starting its decode on the worker, whose result says the same.
StackOutcome CheckDecodeStack(const DecoderStack& stack, uint32_t knownBits,
                              std::optional<double> samplePeriod);
