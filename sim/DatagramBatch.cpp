// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/DatagramBatch.h"

#include <cerrno>
#include <cstring>

// Gathers datagrams into fixed-size slots of one buffer and hands them to the kernel with
// sendmmsg. Add fills the next slot and reports when the batch has become full; Flush sends the
// slots in order and empties the batch. The caller must flush once Add returns true, because Add
// writes to the next slot without checking that one is left.
DatagramBatch::DatagramBatch(size_t capacity, size_t maxDatagramBytes)
    : m_maxBytes(maxDatagramBytes), m_storage(capacity * maxDatagramBytes), m_iov(capacity),
      m_messages(capacity) {}

bool DatagramBatch::Add(const uint8_t* data, size_t size) {
    if (size > m_maxBytes)
        size = m_maxBytes;
    uint8_t* slot = m_storage.data() + m_count * m_maxBytes;
    std::memcpy(slot, data, size);
    m_iov[m_count] = {slot, size};
    ++m_count;
    return m_count == m_iov.size();
}

size_t DatagramBatch::Flush(int fd, const sockaddr_in& to) {
    size_t next = 0, delivered = 0;
    for (size_t i = 0; i < m_count; ++i) {
        m_messages[i] = {};
        m_messages[i].msg_hdr.msg_name = const_cast<sockaddr_in*>(&to);
        m_messages[i].msg_hdr.msg_namelen = sizeof to;
        m_messages[i].msg_hdr.msg_iov = &m_iov[i];
        m_messages[i].msg_hdr.msg_iovlen = 1;
    }
    while (next < m_count) {
        int n = sendmmsg(fd, m_messages.data() + next, unsigned(m_count - next), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Skip the datagram that failed, as a lone sendto would have.
            ++next;
            continue;
        }
        // The kernel may take only part of the batch: if 20 of 32 messages went, the next call
        // starts at message 20.
        next += size_t(n);
        delivered += size_t(n);
    }
    m_count = 0;
    return delivered;
}
