// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/DecoderLibrary.h"

#include "decode/SrdLibrary.h"

#include <libsigrokdecode/libsigrokdecode.h>

#include <algorithm>
#include <charconv>

// Offers the decoders of libsigrokdecode as plain DecoderInfo values and resolves a parsed spec
// into a stack that can be run. List and Describe start the library if need be and hold the
// catalogue lock while they read its decoders. Resolve goes through Describe for each step, so it
// takes the lock once per step rather than for the whole spec.
bool CDecoderLibrary::Start(std::string& error, const std::string& extraDecoderDir) {
    return srd::Start(extraDecoderDir, error);
}

bool CDecoderLibrary::List(std::vector<DecoderInfo>& decoders, std::string& error) {
    decoders.clear();
    if (!srd::Start({}, error))
        return false;
    std::lock_guard<std::mutex> hold(srd::CatalogueLock());
    srd::MessageCatch said;
    // A decoder that fails to load leaves the others listed; what it said is not ours to show
    // unless nothing loaded at all.
    const int rc = srd_decoder_load_all();
    for (const GSList* l = srd_decoder_list(); l != nullptr; l = l->next)
        decoders.push_back(srd::Describe(*static_cast<const srd_decoder*>(l->data)));
    // Success is judged by the list, not by rc, which only serves the message.
    if (decoders.empty()) {
        error = std::string("no protocol decoder could be loaded: ") + srd_strerror(rc);
        const std::string text = said.Take();
        if (!text.empty())
            error += "\n" + text;
        return false;
    }
    std::sort(decoders.begin(), decoders.end(),
              [](const DecoderInfo& a, const DecoderInfo& b) { return a.id < b.id; });
    return true;
}

bool CDecoderLibrary::Describe(const std::string& id, DecoderInfo& info, std::string& error) {
    if (!srd::Start({}, error))
        return false;
    std::lock_guard<std::mutex> hold(srd::CatalogueLock());
    const srd_decoder* d = srd::Load(id, error);
    if (d == nullptr)
        return false;
    // Done while the lock is held, since d belongs to the library.
    info = srd::Describe(*d);
    return true;
}

bool CDecoderLibrary::Resolve(const std::vector<DecodeSpecStep>& spec, DecoderStack& stack,
                              std::string& error) {
    // After a failure the stack may still hold the steps resolved before it, so use it only when
    // true is returned.
    stack.steps.clear();
    for (const DecodeSpecStep& written : spec) {
        DecoderInfo info;
        if (!Describe(written.id, info, error))
            return false;
        DecoderStep step;
        step.id = written.id;
        for (const auto& [key, value] : written.settings) {
            // A key that names no channel becomes an option without being checked here; channels
            // are looked up first.
            if (info.FindChannel(key) == nullptr) {
                step.options.emplace_back(key, value);
                continue;
            }
            int32_t bit = -1;
            const char* end = value.data() + value.size();
            const auto [ptr, ec] = std::from_chars(value.data(), end, bit);
            // Takes whole decimal numbers only: "7" is bit 7, while "", "-1", "7x" and "32" are
            // refused.
            if (value.empty() || ec != std::errc() || ptr != end || bit < 0 || bit > 31) {
                error = "channel " + key + " of " + step.id + " is '" + value +
                        "'; a channel is a bit of the sample word, 0 to 31";
                return false;
            }
            step.channels.emplace_back(key, bit);
        }
        stack.steps.push_back(std::move(step));
    }
    return true;
}
