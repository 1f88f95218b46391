// SPDX-License-Identifier: GPL-3.0-or-later
#include "wcp/WcpFrames.h"

bool CWcpFrameReader::Append(std::string_view bytes, std::vector<std::string>& out) {
    while (!m_failed && !bytes.empty()) {
        const size_t end = bytes.find('\0');
        const std::string_view piece = bytes.substr(0, end);
        // Checked before the bytes are kept: a peer that never sends a NUL costs the limit, no more.
        if (m_partial.size() + piece.size() > m_max) {
            m_failed = true;
            m_partial.clear();
            break;
        }
        m_partial.append(piece);
        if (end == std::string_view::npos)
            break;
        out.push_back(std::move(m_partial));
        m_partial.clear();
        bytes.remove_prefix(end + 1);
    }
    return !m_failed;
}
