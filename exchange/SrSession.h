// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// sigrok session files (.sr, srzip version 2), which sigrok-cli and PulseView read and write:
// a zip archive of a "version" member, an INI "metadata" member (exchange/SrMetadata.h) and
// the samples as raw little-endian units in chunks named after the capture file. Written and
// read with libzip. User-interface thread, or any thread that owns the document.

#include <cstdint>
#include <string>
#include <string_view>

class CKorvaneDoc;

// The most samples a session file may bring into a document: as many as the largest capture
// an analyzer can send has (2^28 bytes of 32-bit words).
inline constexpr int64_t kSrMaxSamples = int64_t{1} << 26;

// Whether path names a session file, by its extension (.sr in any case).
bool IsSrSessionPath(std::string_view path);

// Writes the document's 32-bit sample words whole (unit size 4, 32 logic channels): channel
// n is named after the first one-bit signal of the list on bit n, else Dn; the sample rate is
// the document's period, absent without one. False with a message when the file cannot be
// written; an existing file stays as it was then.
bool WriteSrSession(const CKorvaneDoc& doc, const std::string& path, std::string& error);

// Reads a session file of at most 32 logic channels into doc, a new document: its first
// signal (the whole word) takes the samples, one one-bit signal is added per named channel,
// and the sample rate becomes the sample period. Analog channels are left out and said in
// note. False with a message for a file that is not a session file or that no document can
// hold (more than 32 logic channels, more than kSrMaxSamples samples, even after inflating),
// or whose chunks are damaged or break a sample in two; doc is then of no use.
bool ReadSrSession(const std::string& path, CKorvaneDoc& doc, std::string& note, std::string& error,
                   int64_t maxSamples = kSrMaxSamples);
