// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The document archive: little-endian integers, one-byte flags, uint32 arrays and the
// length-prefixed string encoding of document files. It stores into a buffer in memory or
// through an open file in 64 KiB steps, and loads from bytes it borrows or from an open file
// of known size; value arrays go between the file and the caller's memory without a copy.
// Failures are sticky: once a read runs past the end or meets an impossible length, or a
// file read or write fails, Failed() stays true, reads return zeros and writes are dropped.
// One thread at a time.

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
    // A storing archive that writes through fd; call Flush() at the end.
    struct StoreTo {
        int fd;
    };
    explicit CArchive(StoreTo file);
    // A loading archive that reads size bytes from fd's current position. A stream (a pipe or
    // a device) has no size: size is then the most it may give, and it may end before.
    struct LoadFrom {
        int fd;
        uint64_t size;
        bool stream = false;
    };
    explicit CArchive(LoadFrom file);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_storing; }
    bool IsLoading() const { return !m_storing; }

    // True once a read or write failed; reads after that return zeros.
    bool Failed() const { return m_failed; }
    void SetFailed() { m_failed = true; }
    // The system's error number when a file read or write failed, otherwise 0.
    int SystemError() const { return m_errno; }
    // Loading: bytes not read yet (0 after a failure); of a stream, the most it may still give.
    uint64_t Remaining() const { return m_failed ? 0 : (m_in.size() - m_pos) + m_fileLeft; }
    // Loading: whether bytes more may still be read, before anything is allocated for them.
    // When not, the archive fails; for a stream, that is noted as passing its limit.
    bool Holds(uint64_t bytes);
    // Loading a stream: whether it failed because the data claimed more than the limit.
    bool PastLimit() const { return m_pastLimit; }

    // Storing in memory: what has been written so far.
    const std::vector<uint8_t>& Buffer() const { return m_out; }
    std::vector<uint8_t> TakeBuffer() { return std::move(m_out); }
    // Storing in memory: room for bytes more, so a large document is written without regrowth.
    void Reserve(size_t bytes);
    // Storing through a file: writes what is still buffered; false when any write failed.
    bool Flush();

    void WriteUInt8(uint8_t v) { Put(&v, 1); }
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
    // Fails without touching values when fewer than count values remain (a file that ends
    // early may leave them partly written).
    bool ReadUInt32Array(uint32_t* values, size_t count);
    // Accepts the tagged UTF-16 form and the untagged 8-bit form (converted from the code page)
    // with every length escape. A length the remaining bytes cannot hold fails before any
    // allocation; text is then left empty.
    bool ReadString(std::u16string& text);

private:
    void Put(const uint8_t* bytes, size_t n);
    // Writes n bytes to the file now; a failure becomes sticky.
    void WriteThrough(const uint8_t* bytes, size_t n);
    // Takes n bytes or fails; nullptr on failure. From a file, the bytes stay valid until the
    // next read.
    const uint8_t* Take(size_t n);
    // Loading from a file: makes at least n bytes available in the window.
    bool Fill(size_t n);
    // Reads at least need and at most room bytes from the file into dst; got says how many.
    bool ReadFile(uint8_t* dst, size_t need, size_t room, size_t& got);
    // The length prefix with its optional UTF-16 tag; false on failure or a 64-bit length
    // beyond 31 bits.
    bool ReadStringLength(uint64_t& length, bool& wide);

    bool m_storing;
    bool m_stream = false;
    bool m_failed = false;
    bool m_pastLimit = false;
    int m_errno = 0;
    int m_fd = -1;
    // Storing: the bytes not yet written (all of them in memory).
    std::vector<uint8_t> m_out;
    // Loading: the window of bytes at hand (all of them in memory), and the file's bytes
    // beyond it, which are read on demand into m_window.
    std::span<const uint8_t> m_in;
    size_t m_pos = 0;
    uint64_t m_fileLeft = 0;
    std::vector<uint8_t> m_window;
};
