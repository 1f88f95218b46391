// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analyzer's wire protocol: the one home of its datagram layouts and constants, spoken by
// the engine and the discovery and answered by the simulated analyzer. Tests keep their own
// golden bytes rather than these. Constants only: any thread.

#include <cstddef>
#include <cstdint>

namespace wire {

// Discovery: a one-byte request broadcast to the discovery port; every device answers with
// 8 bytes: the reply byte, one byte unread, its 32-bit type and its 16-bit command port, both
// big-endian.
inline constexpr uint16_t kDiscoveryPort = 4626;
inline constexpr uint8_t kDiscoveryRequest = 0x56; // 'V'
inline constexpr uint8_t kDiscoveryReply = 0x57;   // 'W'
inline constexpr size_t kReplyBytes = 8;
inline constexpr uint32_t kLogicAnalyzer = 0xFE010111;

// Commands: two bytes to the command port, the command byte and the request.
inline constexpr uint8_t kCommand = 0xE2;
inline constexpr uint8_t kArm = 0xC2;
inline constexpr uint8_t kTrigNow = 0xC1;

// Capture datagrams: an 8-byte header (kind; one byte unread; capture number and chunk index,
// 16 bits each, big-endian; log2 of the bytes per sample; log2 of the samples) and one chunk
// of the capture's bytes. The first datagram of a capture is its chunk 0.
inline constexpr size_t kHeaderBytes = 8;
inline constexpr size_t kChunkBytes = 1024;
inline constexpr size_t kDatagramBytes = kHeaderBytes + kChunkBytes;
inline constexpr uint8_t kKindFirst = 0xE1;
inline constexpr uint8_t kKindContinuation = 0xE2;

} // namespace wire
