// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/DecodeRun.h"

#include "decode/SrdLibrary.h"
#include "decode/StackSession.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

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

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load();
}

// The library's lock, waited for as long as another decode holds it and the decode is not
// cancelled meanwhile. Owns nothing when cancelled.
std::unique_lock<std::timed_mutex> HoldLibrary(const std::atomic<bool>* cancel) {
    std::unique_lock<std::timed_mutex> hold(srd::SessionLock(), std::defer_lock);
    while (!hold.try_lock_for(std::chrono::milliseconds(10)))
        if (Cancelled(cancel))
            break;
    return hold;
}

void Fail(StackOutcome& o, DecodeFailure failure, const std::string& why) {
    o.failure = failure;
    o.error = why;
}

// Whether threads threads could be had at once, as the library's decoders will each want one
// (it aborts the process when it cannot make one): so many are made, held together and let go.
// The number that could be had.
size_t ThreadsToBeHad(size_t threads) {
    std::mutex lock;
    std::condition_variable go;
    bool release = false;
    std::vector<std::thread> held;
    try {
        held.reserve(threads);
        for (size_t k = 0; k < threads; ++k)
            held.emplace_back([&] {
                std::unique_lock<std::mutex> hold(lock);
                go.wait(hold, [&] { return release; });
            });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        release = true;
    }
    go.notify_all();
    for (std::thread& t : held)
        t.join();
    return held.size();
}

} // namespace

DecodeResult RunDecode(const DecodeRequest& request, const std::atomic<bool>* cancel,
                       const DecodeProgress& progress) {
    DecodeResult result;
    result.stacks.resize(request.stacks.size());
    for (size_t k = kMaxDecoderStacks; k < result.stacks.size(); ++k)
        Fail(result.stacks[k], DecodeFailure::Refused,
             "a document decodes at most " + std::to_string(kMaxDecoderStacks) + " decoder stacks");
    if (!Started(result.stacks))
        return result;
    const std::unique_lock<std::timed_mutex> hold = HoldLibrary(cancel);
    if (!hold.owns_lock()) {
        result.cancelled = true;
        return result;
    }
    srd::MessageCatch said(true);
    const size_t stacks = std::min(request.stacks.size(), kMaxDecoderStacks);
    size_t threads = 0;
    for (size_t k = 0; k < stacks; ++k)
        threads += request.stacks[k].steps.size();
    size_t threadsLeft = ThreadsToBeHad(threads);
    std::vector<std::unique_ptr<CStackSession>> sessions;
    for (size_t k = 0; k < stacks; ++k) {
        if (Cancelled(cancel)) {
            result.cancelled = true;
            break;
        }
        StackOutcome& outcome = result.stacks[k];
        const size_t wanted = request.stacks[k].steps.size();
        if (wanted > threadsLeft) {
            Fail(outcome, DecodeFailure::Raised,
                 "no thread could be started for this decoder: the system has none to give");
            continue;
        }
        try {
            auto session = std::make_unique<CStackSession>(outcome, said);
            if (session->Open(request.stacks[k], request.input.knownBits, request.samplePeriod)) {
                sessions.push_back(std::move(session));
                threadsLeft -= wanted;
            }
        } catch (const std::bad_alloc&) {
            Fail(outcome, DecodeFailure::Raised, "not enough memory to decode");
        }
    }
    const uint32_t* words = request.input.words.get();
    const uint64_t total = words != nullptr ? request.input.count : 0;
    const uint64_t chunk = std::max<uint64_t>(request.chunkSamples, 1);
    for (uint64_t first = 0; first < total && !sessions.empty() && !result.cancelled;
         first += chunk) {
        const uint64_t count = std::min(chunk, total - first);
        // Each stack's share of a chunk is one step: a cancel waits for no more than that.
        std::erase_if(sessions, [&](const std::unique_ptr<CStackSession>& s) {
            if (result.cancelled || Cancelled(cancel)) {
                result.cancelled = true;
                return false;
            }
            return !s->Send(words, first, count);
        });
        if (progress && !result.cancelled)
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
    std::lock_guard<std::timed_mutex> hold(srd::SessionLock());
    srd::MessageCatch said(true);
    CStackSession session(outcome[0], said);
    if (session.Open(stack, knownBits, samplePeriod)) {
        // A quiet line (all low): decoders that refuse to run without something say so as
        // they start; whatever else a decoder makes of the sample is no refusal.
        const uint32_t quiet = 0;
        if (!session.Send(&quiet, 0, 1) && outcome[0].failure != DecodeFailure::NeedsRate) {
            outcome[0].failure = DecodeFailure::None;
            outcome[0].failedDecoder.clear();
            outcome[0].error.clear();
        }
        session.Close();
        outcome[0].annotations.clear();
    }
    return outcome[0];
}
