// SPDX-License-Identifier: GPL-3.0-or-later
// The annotation writer against files kept beside it: each NAME.lines in the golden folder
// draws a small capture and names the stacks that decode it; what the writer writes of the
// decode must be NAME.txt byte for byte, and what the stacks that failed say (the first line
// of each error: what went wrong) must be NAME.error, a file that exists only where one fails.
// Running the test with KORVANE_UPDATE_GOLDEN=1 writes the files afresh, for review.

#include "decode/AnnotationWriter.h"
#include "decode/DecodeRun.h"
#include "decode/DecodeSpec.h"
#include "decode/DecoderLibrary.h"
#include "platform/OutStream.h"
#include "tests/decode/DecodeTestSupport.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Case {
    DecodeRequest request;
    std::string errors; // of stacks refused before they decode
};

// Draws the capture and builds the request a .lines file describes, a command a line:
//   stack SPEC | period SECONDS | low (every line from here) | level BIT 0|1 | hold SAMPLES
//   uart BIT SAMPLES_PER_BIT TEXT
//   uart-broken BIT SAMPLES_PER_BIT BYTE (a frame without its stop bit)
//   spi QUARTER MOSI_BYTES MISO_BYTES (clock on bit 0, MOSI 1, MISO 2, CS 3; bytes in hex)
//   i2c-start QUARTER | i2c-byte QUARTER BYTE ack|nack | i2c-stop QUARTER (SCL 0, SDA 1)
Case Read(const fs::path& file) {
    std::ifstream in(file);
    CLineWriter lines;
    Case c;
    std::vector<std::string> specs;
    const auto bytes = [](const std::string& hex) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) {
            out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        }
        return out;
    };
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command.empty() || command[0] == '#') {
            continue;
        }
        if (command == "stack") {
            std::string spec;
            words >> spec;
            specs.push_back(spec);
        } else if (command == "period") {
            double period = 0;
            words >> period;
            c.request.samplePeriod = period;
        } else if (command == "low") {
            for (int bit = 0; bit < 32; ++bit) {
                lines.Set(bit, false);
            }
        } else if (command == "level") {
            int bit = 0;
            int level = 0;
            words >> bit >> level;
            lines.Set(bit, level != 0);
        } else if (command == "hold") {
            uint64_t n = 0;
            words >> n;
            lines.Hold(n);
        } else if (command == "uart") {
            int bit = 0;
            double perBit = 0;
            std::string text;
            words >> bit >> perBit >> std::ws;
            std::getline(words, text);
            UartText(lines, bit, text, perBit);
        } else if (command == "uart-broken") {
            int bit = 0;
            double perBit = 0;
            std::string byte;
            words >> bit >> perBit >> byte;
            UartFrame(lines, bit, bytes(byte).at(0), perBit, false);
        } else if (command == "spi") {
            uint64_t half = 0;
            std::string mosi;
            std::string miso;
            words >> half >> mosi >> miso;
            SpiTransfer(lines, SpiBits{}, bytes(mosi), bytes(miso), half);
        } else if (command == "i2c-start" || command == "i2c-stop") {
            uint64_t quarter = 0;
            words >> quarter;
            (command == "i2c-start" ? I2cStart : I2cStop)(lines, I2cBits{}, quarter);
        } else if (command == "i2c-byte") {
            uint64_t quarter = 0;
            std::string byte;
            std::string ack;
            words >> quarter >> byte >> ack;
            I2cByte(lines, I2cBits{}, bytes(byte).at(0), ack == "ack", quarter);
        } else {
            ADD_FAILURE() << file << ": unknown command " << command;
        }
    }
    c.request.input = WordsOf(lines);
    for (const std::string& spec : specs) {
        std::vector<DecodeSpecStep> steps;
        DecoderStack stack;
        std::string error;
        if (!ParseDecodeSpec(spec, steps, error) ||
            !CDecoderLibrary::Resolve(steps, stack, error)) {
            c.errors += spec + ": " + error.substr(0, error.find('\n')) + "\n";
            continue;
        }
        c.request.stacks.push_back(std::move(stack));
    }
    return c;
}

std::string Written(const DecodeResult& result) {
    std::string text;
    COutStream out(text);
    CAnnotationWriter::Stream(result, out);
    return text;
}

// What went wrong in each stack that failed, the first line of its error.
std::string Failures(const DecodeResult& result) {
    std::string text;
    for (size_t k = 0; k < result.stacks.size(); ++k) {
        const StackOutcome& s = result.stacks[k];
        if (s.failure != DecodeFailure::None) {
            text +=
                "stack " + std::to_string(k) + ": " + s.error.substr(0, s.error.find('\n')) + "\n";
        }
    }
    return text;
}

// The file as it should be: compared, or written afresh when asked.
void Expect(const fs::path& file, const std::string& actual, bool update) {
    if (update) {
        if (actual.empty() && file.extension() == ".error") {
            fs::remove(file);
        } else {
            std::ofstream(file, std::ios::binary) << actual;
        }
        return;
    }
    if (file.extension() == ".error" && !fs::exists(file)) {
        EXPECT_EQ(actual, "") << file << " does not exist: no stack may fail";
        return;
    }
    EXPECT_EQ(actual, ReadFile(file)) << file;
}

TEST(AnnotationGolden, EveryCaseWritesItsFileByteForByte) {
    const char* updateFlag = std::getenv("KORVANE_UPDATE_GOLDEN");
    const bool update = updateFlag != nullptr && std::string(updateFlag) == "1";
    std::vector<fs::path> cases;
    for (const auto& entry : fs::directory_iterator(KORVANE_GOLDEN_DIR)) {
        if (entry.path().extension() == ".lines") {
            cases.push_back(entry.path());
        }
    }
    std::sort(cases.begin(), cases.end());
    ASSERT_GE(cases.size(), 6u) << "the golden folder lost its cases";
    for (const fs::path& lines : cases) {
        SCOPED_TRACE(lines.filename().string());
        const Case c = Read(lines);
        const DecodeResult result = RunDecode(c.request);
        Expect(fs::path(lines).replace_extension(".txt"), Written(result), update);
        Expect(fs::path(lines).replace_extension(".error"), c.errors + Failures(result), update);
    }
}

} // namespace
