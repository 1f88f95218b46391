// SPDX-License-Identifier: GPL-3.0-or-later
// Every bit of the sample words gathered into lanes, by each kernel this processor runs: each
// gives what reading the words bit by bit gives, for the lanes asked for and no other.
#include "model/LaneTranspose.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(LaneTransposeTest, EveryKernelGathersEachBitOfEachWord) {
    constexpr int32_t kBlocks = 5;
    std::mt19937 rng(3);
    std::vector<uint32_t> words(64 * kBlocks);
    for (auto& w : words) {
        w = rng();
    }
    // Blocks of their own: every bit set, none, the top bit of a byte alone (the bit the
    // byte masks see first) and alternating words.
    for (int i = 0; i < 64; ++i) {
        words[size_t(64 + i)] = 0xFFFFFFFFu;
        words[size_t(128 + i)] = 0;
        words[size_t(192 + i)] = i % 2 == 0 ? 0x80808080u : 0x01010101u;
    }
    std::vector<uint8_t> bytes(4 * words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            bytes[4 * i + size_t(k)] = static_cast<uint8_t>(words[i] >> (8 * k));
        }
    }
    int kernels = 0;
    for (const LaneKernel kernel : {LaneKernel::Portable, LaneKernel::Avx2}) {
        if (!RunsLaneKernel(kernel)) {
            continue;
        }
        ++kernels;
        // Blocks 1..4 only, every third lane left out: those stay as they were, as does block 0.
        constexpr uint64_t kUntouched = 0x5A5A5A5A5A5A5A5Au;
        std::vector<std::vector<uint64_t>> lanes(32, std::vector<uint64_t>(kBlocks, kUntouched));
        uint64_t* out[32] = {};
        for (int k = 0; k < 32; ++k) {
            if (k % 3 != 2) {
                out[k] = lanes[size_t(k)].data();
            }
        }
        TransposeLanes(bytes.data(), 1, kBlocks - 1, out, kernel);
        for (int k = 0; k < 32; ++k) {
            for (int32_t b = 0; b < kBlocks; ++b) {
                uint64_t expected = kUntouched;
                if (k % 3 != 2 && b >= 1) {
                    expected = 0;
                    for (int i = 0; i < 64; ++i) {
                        expected |= uint64_t{(words[size_t(64 * b + i)] >> k) & 1u} << i;
                    }
                }
                ASSERT_EQ(lanes[size_t(k)][size_t(b)], expected)
                    << "kernel " << int(kernel) << ", lane " << k << ", block " << b;
            }
        }
    }
    EXPECT_GE(kernels, 1);
    EXPECT_TRUE(RunsLaneKernel(BestLaneKernel()));
}

} // namespace
