// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/DecodeRun.h"

#include "decode/SrdLibrary.h"
#include "decode/StackSession.h"

#include <algorithm>
#include <memory>

namespace {

// Decodes by feeding every open CStackSession the same chunk of words before moving to the next,
// until the words end, cancel is set or no session is left. Both entry points first start the
// library through Started, which on failure marks each outcome Refused with the same message. They
// then hold the session lock and catch the library's messages for as long as sessions live.
bool Started(std::vector<StackOutcome>& outcomes) {
    std::string error;
    if (srd::Start({}, error))
        return true;
    for (StackOutcome& o : outcomes) {
        o.failure = DecodeFailure::Refused;
        o.error = error;
    }
    return false;
}

} // namespace

DecodeResult RunDecode(const DecodeRequest& request, const std::atomic<bool>* cancel,
                       const DecodeProgress& progress) {
    DecodeResult result;
    // Sized once, before the sessions are made: each is handed its own element, which must not
    // move.
    result.stacks.resize(request.stacks.size());
    if (!Started(result.stacks))
        return result;
    std::lock_guard<std::mutex> hold(srd::SessionLock());
    srd::MessageCatch said(true);
    std::vector<std::unique_ptr<CStackSession>> sessions;
    for (size_t k = 0; k < request.stacks.size(); ++k) {
        auto session = std::make_unique<CStackSession>(result.stacks[k], said);
        if (session->Open(request.stacks[k], request.input.knownBits, request.samplePeriod))
            sessions.push_back(std::move(session));
    }
    const uint32_t* words = request.input.words.get();
    // Null words count as an empty capture: no chunk is sent and progress is not called.
    const uint64_t total = words != nullptr ? request.input.count : 0;
    // A chunk of 0 would keep the loop below from advancing.
    const uint64_t chunk = std::max<uint64_t>(request.chunkSamples, 1);
    for (uint64_t first = 0; first < total && !sessions.empty(); first += chunk) {
        if (cancel != nullptr && cancel->load()) {
            result.cancelled = true;
            break;
        }
        // The last chunk may be short: 100000 samples in chunks of 65536 go as 65536 and then
        // 34464.
        const uint64_t count = std::min(chunk, total - first);
        // A session whose Send fails is dropped, while its outcome stays in the result.
        std::erase_if(sessions, [&](const std::unique_ptr<CStackSession>& s) {
            return !s->Send(words, first, count);
        });
        if (progress)
            progress(first + count, total);
    }
    // Closing joins the decoders' threads while the session's messages are still caught.
    sessions.clear();
    return result;
}

StackOutcome CheckDecodeStack(const DecoderStack& stack, uint32_t knownBits,
                              std::optional<double> samplePeriod) {
    std::vector<StackOutcome> outcome(1);
    if (!Started(outcome))
        return outcome[0];
    std::lock_guard<std::mutex> hold(srd::SessionLock());
    srd::MessageCatch said(true);
    CStackSession session(outcome[0], said);
    if (session.Open(stack, knownBits, samplePeriod)) {
        // A quiet line (all low): decoders that refuse to run without something say so as
        // they start; whatever else a decoder makes of the sample is no refusal.
        const uint32_t quiet = 0;
        // Of the ways Send can fail here, only NeedsRate is kept; the others are wiped back to
        // None.
        if (!session.Send(&quiet, 0, 1) && outcome[0].failure != DecodeFailure::NeedsRate) {
            outcome[0].failure = DecodeFailure::None;
            outcome[0].failedDecoder.clear();
            outcome[0].error.clear();
        }
        // Closed before the clear, so no decoder thread can add annotations after it.
        session.Close();
        outcome[0].annotations.clear();
    }
    return outcome[0];
}
