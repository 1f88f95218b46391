// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The protocol decoders of the process (libsigrokdecode, with the interpreter its decoders run
// in): what there is, what each takes, and decoder stacks read from their text form.
//
// Thread rules: every function may be called from any thread. The library is started once per
// process, by the first call of any of these or of a decode, and lives until the process
// ends. Calls that read decoders are serialised with each other and with the setting up and
// closing of a decode's sessions, but not with its decoding, so a window may list decoders
// while a decode runs on its worker; decodes themselves run one at a time (DecodeRun.h).

#include "decode/DecodeRequest.h"
#include "decode/DecodeSpec.h"
#include "decode/DecoderInfo.h"

#include <string>
#include <vector>

class CDecoderLibrary {
public:
    // Starts the library now, with extraDecoderDir (may be empty) searched for decoders before
    // the installed ones. The folder counts only when this is the library's first start in
    // the process: a program that has decoders of its own calls this before anything else.
    // False with a message when the library cannot start; every later call says the same.
    static bool Start(std::string& error, const std::string& extraDecoderDir = {});

    // Every decoder there is, sorted by id. Loads them all (most of a second the first time).
    static bool List(std::vector<DecoderInfo>& decoders, std::string& error);

    // The decoder of that id, loading it when needed. False with a message when there is none.
    static bool Describe(const std::string& id, DecoderInfo& info, std::string& error);

    // Tells the channels of each step from its options: a key that names one of the
    // decoder's channels is a channel, and its value a bit number of the sample word; every
    // other key is left to the decode to check as an option. False with a message for an
    // unknown decoder and a channel value that is not a bit number 0 to 31.
    static bool Resolve(const std::vector<DecodeSpecStep>& spec, DecoderStack& stack,
                        std::string& error);
};
