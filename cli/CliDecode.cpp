// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliDecode.h"

#include "decode/AnnotationWriter.h"
#include "decode/DecodeRun.h"
#include "decode/DecoderLibrary.h"
#include "decode/DocumentWords.h"

#include "model/AnnotationFilter.h"
#include "platform/OutStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The first line after the prefix, every further one (a traceback) indented under it.
void PrintError(const std::string& spec, const std::string& error) {
    std::string text = error;
    // The search resumes 3 characters on, behind the inserted newline and two spaces; from the
    // same place it would find the same newline forever. "a\nb" becomes "a\n  b" and the search
    // goes on at index 4.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 3))
        text.replace(at, 1, "\n  ");
    std::fprintf(stderr, "korvane-cli: --decode %s: %s\n", spec.c_str(), text.c_str());
}

// What went wrong, with the way out where the command line has one.
std::string Reason(const StackOutcome& outcome) {
    if (outcome.failure != DecodeFailure::NeedsRate)
        return outcome.error;
    // The hint belongs at the end of the first line, ahead of any traceback. Without a newline
    // find() gives npos, min() turns that into the length, and the hint lands at the very end.
    const size_t eol = std::min(outcome.error.find('\n'), outcome.error.size());
    return outcome.error.substr(0, eol) + " (give it one with --sample-period)" +
           outcome.error.substr(eol);
}

// The annotations whose texts match, on standard output in the export's form.
bool PrintMatches(const DecodeResult& result, const std::string& text) {
    CAnnotationFilter filter;
    std::string error;
    if (!filter.Parse(text, error)) {
        std::fprintf(stderr, "korvane-cli: --find-annotation: %s\n", error.c_str());
        return false;
    }
    // The stream writes to descriptor 1 past stdio's buffer, so text still held there must go out
    // first to keep the order.
    std::fflush(stdout);
    COutStream out(1);
    for (const StackOutcome& stack : result.stacks)
        for (const Annotation& a : stack.annotations)
            if (filter.Matches(a.texts))
                CAnnotationWriter::StreamOne(stack, a, out);
    // Write errors are checked once, here, after the matches of all stacks have been streamed.
    if (!out.Flush()) {
        std::fprintf(stderr, "korvane-cli: --find-annotation: standard output: %s\n",
                     std::strerror(out.SystemError()));
        return false;
    }
    return true;
}

} // namespace

int ListDecoders() {
    std::vector<DecoderInfo> decoders;
    std::string error;
    if (!CDecoderLibrary::List(decoders, error)) {
        std::fprintf(stderr, "korvane-cli: %s\n", error.c_str());
        return kExitFailed;
    }
    // A first pass finds the longest id so that the names line up: with "i2c" and "uart" the width
    // is 4 and "i2c" is padded by one space.
    size_t width = 0;
    for (const DecoderInfo& d : decoders)
        width = std::max(width, d.id.size());
    for (const DecoderInfo& d : decoders) {
        std::printf("%-*s  %s", static_cast<int>(width), d.id.c_str(), d.name.c_str());
        if (!d.longname.empty() && d.longname != d.name)
            std::printf(" (%s)", d.longname.c_str());
        std::printf("\n");
    }
    return kExitOk;
}

// Checks the specifications before anything is decoded and stops at the first bad one. The result
// is an exit code, or -1 to go on.
int CCliDecode::Prepare(const CliOptions& o, uint32_t knownBits,
                        std::optional<double> samplePeriod) {
    m_samplePeriod = samplePeriod;
    m_stacks.clear();
    for (const std::string& spec : o.decodes) {
        std::vector<DecodeSpecStep> steps;
        DecoderStack stack;
        std::string error;
        // Resolve() runs only on steps that parsed; either call leaves its reason in the same
        // error text.
        if (!ParseDecodeSpec(spec, steps, error) ||
            !CDecoderLibrary::Resolve(steps, stack, error)) {
            PrintError(spec, error);
            return kExitUsage;
        }
        const StackOutcome checked = CheckDecodeStack(stack, knownBits, samplePeriod);
        if (checked.failure != DecodeFailure::None) {
            PrintError(spec, Reason(checked));
            return kExitUsage;
        }
        m_stacks.push_back(std::move(stack));
    }
    return -1;
}

// Needs a successful Prepare() with the same options, because stack k of the result is reported
// under o.decodes[k].
int CCliDecode::Run(const CliOptions& o, const CKorvaneDoc& doc, const std::atomic<bool>& cancel) {
    DecodeRequest request;
    request.input = DocumentWords(doc);
    request.stacks = m_stacks;
    request.samplePeriod = m_samplePeriod;
    // Progress goes to standard error, which leaves standard output to the matching annotations.
    if (!o.quiet)
        std::fprintf(stderr, "korvane-cli: decoding %llu samples\n",
                     static_cast<unsigned long long>(request.input.count));
    const DecodeResult result = RunDecode(request, &cancel);

    int rc = kExitOk;
    for (size_t k = 0; k < result.stacks.size(); ++k) {
        const StackOutcome& outcome = result.stacks[k];
        if (outcome.failure == DecodeFailure::None) {
            if (!o.quiet)
                std::fprintf(stderr, "korvane-cli: --decode %s: %zu annotations\n",
                             o.decodes[k].c_str(), outcome.annotations.size());
            continue;
        }
        PrintError(o.decodes[k], Reason(outcome));
        // Refusals are the command line's fault, unless a decoder also broke down.
        const bool usage = outcome.failure == DecodeFailure::Refused ||
                           outcome.failure == DecodeFailure::NeedsRate;
        // A breakdown outranks a refusal in either order: it overwrites kExitUsage, while a later
        // refusal changes rc only if it is still kExitOk.
        if (!usage)
            rc = kExitFailed;
        else if (rc == kExitOk)
            rc = kExitUsage;
    }
    std::string error;
    // Reached even when a stack failed or decoding was cancelled, so the annotations found so far
    // are still written.
    if (!o.exportAnnotations.empty() &&
        !CAnnotationWriter::Write(result, o.exportAnnotations, error)) {
        std::fprintf(stderr, "korvane-cli: %s\n", error.c_str());
        return kExitFailed;
    }
    if (!o.quiet && !o.exportAnnotations.empty())
        std::fprintf(stderr, "korvane-cli: annotations written to %s\n",
                     o.exportAnnotations.c_str());
    if (o.findsAnnotation && !PrintMatches(result, o.findAnnotation))
        return kExitFailed;
    // Comes after the output so that a partial result is delivered first. Interruption replaces
    // the code gathered from the stacks, but a failed export or search has already returned
    // kExitFailed.
    if (result.cancelled) {
        std::fprintf(stderr, "korvane-cli: decoding interrupted; the annotations go as far as "
                             "it came\n");
        return kExitInterrupted;
    }
    return rc;
}
