// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/KorvaneDoc.h"
#include "model/Signal.h"
#include "platform/Archive.h"

#include <cstddef>
#include <memory>

// The document file: int32 version 1, int32 signal count, then one record per signal. Both
// versions are always 1, and a file with any other is refused as of an unexpected format;
// the file has no magic number.

namespace {

constexpr int32_t DocumentVersion = 1;
constexpr int32_t RecordVersion = 1;
// The smallest record: its version, value count, the shortest name and the settings.
constexpr size_t MinRecordBytes = 4 + 4 + 1 + 33;
// Record version, value count, the shortest name (one length byte) and the 33 settings bytes.
constexpr size_t RecordOverhead = 4 + 4 + 4 + 33;

} // namespace

bool CSignal::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        const SignalValues values = Values();
        const int32_t count = values.Count();
        ar.WriteInt32(RecordVersion);
        ar.WriteInt32(count);
        // The file holds every value as 32 bits, however the store keeps it.
        // Narrower values widen through a buffer large enough to go to the file unbuffered.
        constexpr int32_t kPiece = 1 << 16;
        const auto piece = std::make_unique_for_overwrite<uint32_t[]>(kPiece);
        values.ForBlocks(0, count, piece.get(), kPiece, [&](const uint32_t* v, int32_t, int32_t n) {
            ar.WriteUInt32Array(v, static_cast<size_t>(n));
        });
        ar.WriteString(m_name);
        ar.WriteInt32(m_numBits);
        ar.WriteInt32(m_firstBit);
        // The flags' order in the file is not their order in the class.
        ar.WriteFlag(m_allBits);
        ar.WriteFlag(m_expanded);
        ar.WriteFlag(m_selected);
        ar.WriteFlag(m_freeze);
        ar.WriteInt32(m_colorTheme);
        ar.WriteFlag(m_analog);
        ar.WriteInt32(m_min);
        ar.WriteInt32(m_max);
        ar.WriteInt32(m_graphHeight);
        ar.WriteInt32(m_radix);
        return true;
    }

    const int32_t version = ar.ReadInt32();
    if (ar.Failed()) {
        return false;
    }
    if (version != RecordVersion) {
        // Read as the next record, the rest would be a misread list that a save writes over
        // the file: a record of another version is not this program's to open.
        ar.SetFailed();
        return false;
    }
    const int32_t count = ar.ReadInt32();
    // A count the rest of the file cannot hold is a lie: refuse it before allocating.
    if (ar.Failed() || count < 0 || !ar.Holds(4 * static_cast<uint64_t>(count))) {
        ar.SetFailed();
        return false;
    }
    // The file holds 32 bits a value; the store keeps them as narrow as they all fit.
    const auto values = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(count));
    const bool read = ar.ReadUInt32Array(values.get(), static_cast<size_t>(count));
    SetValues(values.get(), read ? count : 0);
    if (!read || !ar.ReadString(m_name)) {
        return false;
    }
    m_numBits = ar.ReadInt32();
    m_firstBit = ar.ReadInt32();
    m_allBits = ar.ReadFlag();
    m_expanded = ar.ReadFlag();
    m_selected = ar.ReadFlag();
    m_freeze = ar.ReadFlag();
    m_colorTheme = ar.ReadInt32();
    m_analog = ar.ReadFlag();
    m_min = ar.ReadInt32();
    m_max = ar.ReadInt32();
    m_graphHeight = ar.ReadInt32();
    m_radix = ar.ReadInt32();
    RecomputeMask();
    return !ar.Failed();
}

bool CKorvaneDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // One allocation for the whole file: large documents are mostly values.
        size_t bytes = 8;
        for (const auto& s : m_signals) {
            bytes += RecordOverhead + 4 + 2 * s->m_name.size();
            bytes += s->Count() > 0 ? 4 * static_cast<size_t>(s->Count()) : 0;
        }
        ar.Reserve(bytes);
        ar.WriteInt32(DocumentVersion);
        ar.WriteInt32(static_cast<int32_t>(m_signals.size()));
        for (auto& s : m_signals) {
            s->Serialize(ar);
        }
        return true;
    }

    RemoveAllSignals();
    const int32_t version = ar.ReadInt32();
    if (ar.Failed()) {
        return false;
    }
    if (version != DocumentVersion) {
        // Opened as an empty list, the next save would destroy the file.
        ar.SetFailed();
        return false;
    }
    const int32_t count = ar.ReadInt32();
    if (ar.Failed()) {
        return false;
    }
    if (count > 0 && !ar.Holds(MinRecordBytes * static_cast<uint64_t>(count))) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        auto signal = std::make_unique<CSignal>(&m_signals);
        if (!signal->Serialize(ar)) {
            ar.SetFailed();
            return false;
        }
        m_signals.push_back(std::move(signal));
    }
    return true;
}
