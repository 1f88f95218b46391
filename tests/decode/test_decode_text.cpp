// SPDX-License-Identifier: GPL-3.0-or-later
// The text forms around a decode: stacks as the command line writes them, option values as
// the decoders take them, the annotation export, and the words a document gives its decoders.

#include "decode/AnnotationWriter.h"
#include "decode/DecodeSpec.h"
#include "decode/DecoderInfo.h"
#include "decode/DocumentWords.h"
#include "model/KorvaneDoc.h"
#include "platform/OutStream.h"

#include <gtest/gtest.h>

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// Settings are compared as ordered pairs of plain text: the parser keeps the order they were
// written in and does not turn "115200" into a number. That conversion belongs to
// OptionValueFromText, which knows the option's type.
TEST(DecodeSpecText, ParsesStepsAndSettings) {
    std::vector<DecodeSpecStep> steps;
    std::string error;
    ASSERT_TRUE(ParseDecodeSpec("uart:rx=0:baudrate=115200:format=ascii", steps, error));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].id, "uart");
    EXPECT_EQ(steps[0].settings,
              (Settings{{"rx", "0"}, {"baudrate", "115200"}, {"format", "ascii"}}));

    // The vector still holds the uart step from above, so the size of 2 also shows that a parse
    // replaces old steps instead of adding to them.
    ASSERT_TRUE(ParseDecodeSpec("i2c:scl=0:sda=1,eeprom24xx:chip=generic", steps, error));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].settings, (Settings{{"scl", "0"}, {"sda", "1"}}));
    EXPECT_EQ(steps[1].id, "eeprom24xx");
    EXPECT_EQ(steps[1].settings, (Settings{{"chip", "generic"}}));
    // Formatting the parsed steps must give back the text they came from, commas and colons
    // included.
    EXPECT_EQ(FormatDecodeSpec(steps), "i2c:scl=0:sda=1,eeprom24xx:chip=generic");

    // A value may be empty or hold '=': only the first one splits.
    ASSERT_TRUE(ParseDecodeSpec("x:a=:b=c=d", steps, error));
    EXPECT_EQ(steps[0].settings, (Settings{{"a", ""}, {"b", "c=d"}}));
}

// Each text breaks the grammar in one place, and the message has to contain the given part. No
// decoder is looked up here: names and keys are judged by their form alone.
TEST(DecodeSpecText, RefusesWhatIsNoStack) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "an empty decoder stack"},
        {":rx=0", "names no decoder"},
        {"uart:rx", "'rx' of decoder uart is not a setting KEY=VALUE"},
        {"uart:=0", "is not a setting KEY=VALUE"},
        {"uart:rx=0:", "'' of decoder uart is not a setting"},
        {"uart,", "has an empty step between commas"},
        {",uart", "has an empty step"},
        {"i2c:scl=0:scl=1", "decoder i2c has 'scl' set twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<DecodeSpecStep> steps;
        std::string error;
        EXPECT_FALSE(ParseDecodeSpec(c.text, steps, error));
        // Several cases start with a good step, such as "uart,", so this checks that a refused
        // text leaves no half-parsed stack behind.
        EXPECT_TRUE(steps.empty());
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(DecodeSpecText, OptionValuesTakeTheTypeOfTheDefault) {
    // The third field is the default, whose type decides how text is converted; the last lists the
    // allowed values. An empty list, as here, sets no limit, so -1 passes.
    const DecoderOption baud{"baudrate", "", int64_t{115200}, {}};
    const DecoderOption bits{"data_bits", "", int64_t{8}, {int64_t{5}, int64_t{8}}};
    const DecoderOption stop{"stop_bits", "", 1.0, {0.0, 0.5, 1.0, 1.5}};
    const DecoderOption format{
        "format", "", std::string("hex"), {std::string("ascii"), std::string("hex")}};
    const struct {
        const DecoderOption* option;
        const char* text;
        bool ok;
        // Compared only where ok is true; the {} in the refused rows is a filler.
        DecoderOptionValue value;
    } cases[] = {
        {&baud, "9600", true, int64_t{9600}},
        {&baud, "-1", true, int64_t{-1}},
        // Not a whole number: stays text, for the library to refuse in its words.
        {&baud, "96k", true, std::string("96k")},
        {&baud, "1.5", true, std::string("1.5")},
        {&baud, "", true, std::string("")},
        {&bits, "5", true, int64_t{5}},
        {&bits, "6", false, {}},
        {&stop, "1", true, 1.0},
        {&stop, "1.5", true, 1.5},
        {&stop, "2", false, {}},
        {&format, "ascii", true, std::string("ascii")},
        {&format, "ASCII", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option->id) + "=" + c.text);
        DecoderOptionValue value;
        std::string error;
        // For stop_bits, "1" must come out as the double 1.0 because the default is a double.
        // Choices match exactly, so "ASCII" is refused where "ascii" is taken.
        EXPECT_EQ(OptionValueFromText(*c.option, c.text, value, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    DecoderOptionValue value;
    std::string error;
    EXPECT_FALSE(OptionValueFromText(stop, "2", value, error));
    // The choices are listed in their short form, 0 and 1 rather than 0.0 and 1.0.
    EXPECT_EQ(error, "option 'stop_bits' cannot be '2'; it takes 0, 0.5, 1, 1.5");
}

// Pins the export format: one line per annotation, as start-end, decoder id, class id and first
// text, stack after stack in the order of the result.
TEST(DecodeSpecText, AnnotationLines) {
    DecodeResult result;
    StackOutcome uart;
    DecoderInfo info;
    info.id = "uart";
    info.classes = {{"rx-data", "RX data", 0}, {"rx-start", "RX start bits", 0}};
    uart.decoders = {info};
    // The fourth number indexes info.classes: 1 gives rx-start, 0 gives rx-data. Of the three
    // texts only "Start bit" is written, and the last annotation, with no texts, still gets its
    // line with nothing after the colon.
    uart.annotations = {{17, 26, 0, 1, 0, {"Start bit", "Start", "S"}},
                        {26, 96, 0, 0, 0, {"H"}},
                        {96, 96, 0, 0, 0, {}}};
    StackOutcome i2c;
    i2c.decoders = {DecoderInfo{"i2c", "", "", "", {}, {}, {}, {}, {{"stop", "", -1}}, {}}};
    // These sample numbers do not fit in 32 bits, so a narrowed position would show in the output.
    // The row of -1 must not keep the line from being written.
    i2c.annotations = {{5000000000ull, 5000000000ull, 0, 0, -1, {"Stop"}}};
    result.stacks = {uart, i2c};
    std::string text;
    COutStream out(text);
    CAnnotationWriter::Stream(result, out);
    // The stream is still in scope here, so the text has to be complete once Stream returns.
    EXPECT_EQ(text, "17-26 uart: rx-start: Start bit\n"
                    "26-96 uart: rx-data: H\n"
                    "96-96 uart: rx-data: \n"
                    "5000000000-5000000000 i2c: stop: Stop\n");
}

// The words go back together from the fields of the signals that hold the latest capture;
// only those fields' bits are known.
TEST(DecodeSpecText, DocumentWordsComeFromTheSignalsFields) {
    const uint32_t values[] = {0x0, 0xF, 0x5, 0xA};
    const struct {
        bool allBits;
        int32_t firstBit;
        int32_t numBits;
        uint32_t knownBits;
        uint32_t second; // the second value as a word
    } cases[] = {
        {true, 0, 32, 0xFFFFFFFF, 0xF}, {false, 0, 32, 0xFFFFFFFF, 0xF},
        {false, 4, 4, 0xF0, 0xF0},      {false, 30, 4, 0xC0000000, 0xC0000000},
        {false, 40, 4, 0, 0},           {false, -1, 4, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstBit);
        CKorvaneDoc doc;
        CSignal& first = *doc.Signals().front();
        first.SetAllBits(c.allBits);
        first.SetField(c.firstBit, c.numBits);
        first.SetValues(values, 4);
        const CaptureWords words = DocumentWords(doc);
        EXPECT_EQ(words.count, c.knownBits != 0 ? 4u : 0u);
        EXPECT_EQ(words.knownBits, c.knownBits);
        EXPECT_EQ(DocumentBits(doc), c.knownBits);
        if (words.count > 0) {
            EXPECT_EQ(words.words[1], c.second);
            EXPECT_EQ(words.words[0], 0u);
        }
    }

    // Two lines of one bit each, a frozen signal of an older capture on a third bit, and one
    // whose field an earlier signal already gave: bits 1 and 2 are known, from the first two.
    CKorvaneDoc doc;
    doc.RemoveAllSignals();
    auto add = [&](int32_t bit, int32_t width, const std::vector<uint32_t>& v, bool frozen) {
        CSignal* s = &doc.AppendSignal();
        s->SetField(bit, width);
        s->SetValues(v.data(), static_cast<int32_t>(v.size()));
        s->m_freeze = frozen;
    };
    add(1, 1, {1, 0, 1}, false);
    add(5, 1, {1, 1, 1, 1, 1}, true);
    add(2, 1, {0, 1, 1}, false);
    add(1, 2, {3, 3, 3}, false);
    const CaptureWords words = DocumentWords(doc);
    EXPECT_EQ(words.knownBits, 0x6u);
    ASSERT_EQ(words.count, 3u);
    EXPECT_EQ(words.words[0], 0x2u);
    EXPECT_EQ(words.words[1], 0x4u);
    EXPECT_EQ(words.words[2], 0x6u);

    CKorvaneDoc empty;
    empty.RemoveAllSignals();
    const CaptureWords none = DocumentWords(empty);
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(none.knownBits, 0u);
    EXPECT_EQ(DocumentBits(empty), 0u);
}

} // namespace
