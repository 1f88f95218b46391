// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The byte stream of a control connection cut into messages: each message is its text followed
// by one NUL byte. Bytes may arrive split anywhere, and several messages in one read; a message
// longer than the limit puts the reader in its failed state, which a connection ends on.
// Plain bytes, no toolkit: any thread, one reader per connection.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kWcpMaxMessageBytes = size_t{16} << 20;

class CWcpFrameReader {
public:
    explicit CWcpFrameReader(size_t maxMessageBytes = kWcpMaxMessageBytes)
        : m_max(maxMessageBytes) {}

    // Takes the bytes of one read and appends every message they complete to out. False once a
    // message has grown past the limit; nothing more is read then.
    bool Append(std::string_view bytes, std::vector<std::string>& out);
    bool Failed() const { return m_failed; }
    // The bytes of a message not yet ended.
    size_t Pending() const { return m_partial.size(); }

private:
    size_t m_max;
    std::string m_partial;
    bool m_failed = false;
};
