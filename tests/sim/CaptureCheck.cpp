// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/sim/CaptureCheck.h"

#include "sim/SimAnalyzer.h"

#include <gtest/gtest.h>

// Builds the datagrams a correct capture consists of and compares received ones with them byte by
// byte. A capture holds 2^(b6+b7) sample bytes, cut into chunks of 1024 behind an 8-byte header.
// StartSim supplies the running simulator.
std::vector<uint8_t> ExpectedDatagram(SimPattern pattern, uint16_t number, int b6, int b7,
                                      uint16_t chunk) {
    std::vector<uint8_t> d(1032, 0);
    d[0] = chunk == 0 ? 0xE1 : 0xE2;
    d[2] = uint8_t(number >> 8);
    d[3] = uint8_t(number);
    d[4] = uint8_t(chunk >> 8);
    d[5] = uint8_t(chunk);
    d[6] = uint8_t(b6);
    d[7] = uint8_t(b7);
    uint64_t bytes = uint64_t(1) << (b6 + b7);
    // Bytes past the end of the capture stay zero: b6 + b7 = 5 fills d[8] to d[39].
    for (uint64_t j = 0; j < 1024 && uint64_t(chunk) * 1024 + j < bytes; ++j)
        d[8 + j] = SimSampleByte(pattern, number, b6, uint64_t(chunk) * 1024 + j);
    return d;
}

void ExpectCleanCapture(const std::vector<RawDatagram>& datagrams, SimPattern pattern,
                        uint16_t number, int b6, int b7) {
    uint64_t chunks = (uint64_t(1) << (b6 + b7)) / 1024;
    // Captures under 1024 bytes still take one datagram.
    if (chunks == 0)
        chunks = 1;
    ASSERT_EQ(datagrams.size(), chunks);
    for (uint64_t k = 0; k < chunks; ++k) {
        SCOPED_TRACE(testing::Message() << "chunk " << k);
        ASSERT_EQ(datagrams[k].bytes, ExpectedDatagram(pattern, number, b6, b7, uint16_t(k)));
    }
}

std::unique_ptr<SimAnalyzer> StartSim(const SimOptions& options) {
    auto sim = std::make_unique<SimAnalyzer>(options);
    std::string error;
    // EXPECT, because ASSERT needs a function returning void.
    EXPECT_TRUE(sim->Start(&error)) << error;
    return sim;
}
