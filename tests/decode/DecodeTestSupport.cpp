// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/decode/DecodeTestSupport.h"

#include "decode/DecoderLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Starting the library loads the interpreter: once for the whole program, with the folder of
// the tests' decoders searched too, before any test runs.
class DecoderLibraryEnvironment : public testing::Environment {
public:
    void SetUp() override {
        std::string error;
        // A fatal failure in an environment's SetUp makes GoogleTest skip the tests, so a library
        // that cannot start gives one error instead of one per test.
        ASSERT_TRUE(CDecoderLibrary::Start(error, KORVANE_TEST_DECODERS)) << error;
    }
};

// Registered during static initialization, ahead of RUN_ALL_TESTS. GoogleTest owns and deletes the
// environment; the pointer exists only so that the call has a place to run.
[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new DecoderLibraryEnvironment);

} // namespace

CaptureWords WordsOf(const CLineWriter& lines) {
    const std::vector<uint32_t>& w = lines.Words();
    // At least one word is allocated even when nothing was drawn; count below still says 0 then.
    auto words = std::shared_ptr<uint32_t[]>(new uint32_t[std::max<size_t>(w.size(), 1)]);
    std::copy(w.begin(), w.end(), words.get());
    CaptureWords out;
    out.words = std::move(words);
    out.count = w.size();
    return out;
}

// EXPECT rather than ASSERT, since ASSERT needs a void function: after a failure the caller still
// gets whatever the stack holds.
DecoderStack StackOf(const std::string& spec) {
    std::vector<DecodeSpecStep> steps;
    std::string error;
    DecoderStack stack;
    EXPECT_TRUE(ParseDecodeSpec(spec, steps, error)) << error;
    EXPECT_TRUE(CDecoderLibrary::Resolve(steps, stack, error)) << error;
    return stack;
}

DecodeRequest RequestOf(const CLineWriter& lines, const std::string& spec, double period) {
    DecodeRequest request;
    request.input = WordsOf(lines);
    request.stacks.push_back(StackOf(spec));
    // Zero or less leaves samplePeriod unset, which is how tests ask for a capture without a rate.
    if (period > 0)
        request.samplePeriod = period;
    return request;
}

std::vector<Annotation> OfClass(const StackOutcome& outcome, const std::string& classId) {
    std::vector<Annotation> out;
    for (const Annotation& a : outcome.annotations)
        if (outcome.ClassId(a) == classId)
            out.push_back(a);
    return out;
}

std::vector<std::string> TextsOf(const StackOutcome& outcome, const std::string& classId) {
    std::vector<std::string> out;
    // An annotation without texts gives an empty string, so the list stays as long as OfClass's.
    for (const Annotation& a : OfClass(outcome, classId))
        out.push_back(a.texts.empty() ? std::string() : a.texts.front());
    return out;
}
