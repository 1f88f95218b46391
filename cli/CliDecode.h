// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Protocol decoding in a console run: the --decode stacks read and checked before the first
// capture, the decode of what the document holds once the captures are taken, and the list of
// decoders. User-interface thread.

#include "cli/CliOptions.h"
#include "decode/DecodeRequest.h"

#include <atomic>
#include <optional>
#include <vector>

class CKorvaneDoc;

// Prints the decoders, one a line: id, name and long name. Returns the exit code.
int ListDecoders();

class CCliDecode {
public:
    // Reads every --decode stack and sets it up as the decode will, for a document whose words
    // hold knownBits, with that sample period. Returns -1 when all can run, otherwise the exit
    // code with the reason printed: kExitUsage for a stack the decoders refuse.
    int Prepare(const CliOptions& o, uint32_t knownBits, std::optional<double> samplePeriod);
    // Decodes what the document holds, writes --export-annotations (what was decoded, also
    // when a decoder stopped or cancel came) and says what became of each stack. Returns the
    // exit code: kExitUsage for a stack refused, kExitFailed for a decoder that stopped or a
    // file that could not be written, kExitInterrupted when cancel came.
    int Run(const CliOptions& o, const CKorvaneDoc& doc, const std::atomic<bool>& cancel);

private:
    std::vector<DecoderStack> m_stacks;
    std::optional<double> m_samplePeriod;
};
