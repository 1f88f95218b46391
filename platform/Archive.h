#pragma once
// The document archive: little-endian integers, one-byte flags, uint32 arrays and the
// length-prefixed string encoding of document files, over a byte buffer in memory. A storing
// archive fills its own buffer; a loading archive reads bytes it borrows from the caller.
// Loading failures are sticky: once a read runs past the end or meets an impossible length,
// Failed() stays true and every further read returns zeros. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CArchive {
public:
    // A storing archive with an empty buffer.
    CArchive();
    // A loading archive over bytes that must outlive it.
    explicit CArchive(std::span<const uint8_t> bytes);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_storing; }
    bool IsLoading() const { return !m_storing; }

    // Loading: true once a read failed; reads after that return zeros.
    bool Failed() const { return m_failed; }
    void SetFailed() { m_failed = true; }
    // Loading: bytes not read yet (0 after a failure).
    size_t Remaining() const { return m_failed ? 0 : m_in.size() - m_pos; }

    // Storing: what has been written so far.
    const std::vector<uint8_t>& Buffer() const { return m_out; }
    std::vector<uint8_t> TakeBuffer() { return std::move(m_out); }
    // Storing: room for bytes more, so a large document is written without regrowth.
    void Reserve(size_t bytes) { m_out.reserve(m_out.size() + bytes); }

    void WriteUInt8(uint8_t v) { m_out.push_back(v); }
    void WriteUInt16(uint16_t v);
    void WriteUInt32(uint32_t v);
    void WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
    void WriteUInt64(uint64_t v);
    void WriteFlag(bool v) { WriteUInt8(v ? 1 : 0); }
    void WriteUInt32Array(const uint32_t* values, size_t count);
    // Always the tagged UTF-16 form with the shortest length escape.
    void WriteString(std::u16string_view text);

    uint8_t ReadUInt8();
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    uint64_t ReadUInt64();
    // Any non-zero byte is true.
    bool ReadFlag() { return ReadUInt8() != 0; }
    // Fails without touching values when fewer than count values remain.
    bool ReadUInt32Array(uint32_t* values, size_t count);
    // Accepts the tagged UTF-16 form and the untagged 8-bit form (converted from the code page)
    // with every length escape. A length the remaining bytes cannot hold fails before any
    // allocation; text is then left empty.
    bool ReadString(std::u16string& text);

private:
    // Takes n bytes or fails; nullptr on failure.
    const uint8_t* Take(size_t n);
    // The length prefix with its optional UTF-16 tag; false on failure or a 64-bit length
    // beyond 31 bits.
    bool ReadStringLength(uint64_t& length, bool& wide);

    bool m_storing;
    bool m_failed = false;
    std::vector<uint8_t> m_out;
    std::span<const uint8_t> m_in;
    size_t m_pos = 0;
};
