// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One decoder stack set up in a library session of its own, for the files of decode/ only:
// a decode holds one per stack, so a stack that fails stops none of the others. The caller
// holds srd::SessionLock for the whole life of the object and keeps an srd::MessageCatch for
// the session's messages alive beside it; any one thread.

#include "decode/DecodeRequest.h"
#include "decode/SrdLibrary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct srd_session;
struct srd_decoder_inst;
struct srd_proto_data;

class CStackSession {
public:
    // Reports into outcome, which must outlive the session.
    explicit CStackSession(StackOutcome& outcome, srd::MessageCatch& messages);
    ~CStackSession();
    CStackSession(const CStackSession&) = delete;
    CStackSession& operator=(const CStackSession&) = delete;

    // Makes the session: loads the decoders, checks the stacking, channels and options, and
    // starts it. False, with the outcome refused and saying why, when the stack cannot run.
    bool Open(const DecoderStack& stack, uint32_t knownBits, std::optional<double> samplePeriod);
    // Hands the decoders the samples [first, first + count) of words (little-endian 32-bit
    // words, so bit n of a word is line n). False, with the outcome failed, when a decoder
    // stopped; the session is closed then.
    bool Send(const uint32_t* words, uint64_t first, uint64_t count);
    // Ends the decoders' threads and the session; what they said goes into the outcome's
    // error when it failed. Safe to call twice.
    void Close();

    bool IsOpen() const { return m_session != nullptr; }

private:
    static void OnAnnotation(srd_proto_data* data, void* self);
    bool Refuse(const std::string& why);
    bool SetUp(const DecoderStack& stack, uint32_t knownBits, std::optional<double> samplePeriod);
    int32_t StepOf(const srd_decoder_inst* instance) const;

    StackOutcome& m_outcome;
    srd::MessageCatch& m_messages;
    srd_session* m_session = nullptr;
    std::vector<srd_decoder_inst*> m_instances; // one per step
    std::vector<std::string> m_instanceIds;     // the library's names of the instances
    std::string m_said;                         // what the library said while all went well
    bool m_haveRate = false;
    bool m_outOfMemory = false; // an annotation could not be kept; written on the decode thread
};
