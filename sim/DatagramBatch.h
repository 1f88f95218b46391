// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Datagrams for one destination gathered so that a free run pays one system call per batch
// instead of one per datagram. Belongs to the thread that fills it.

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

class DatagramBatch {
public:
    DatagramBatch(size_t capacity, size_t maxDatagramBytes);

    // Copies the datagram in; returns true when the batch is full and should be flushed.
    bool Add(const uint8_t* data, size_t size);
    size_t Size() const { return m_count; }

    // Sends everything to `to` from socket `fd`; returns how many datagrams left.
    size_t Flush(int fd, const sockaddr_in& to);

private:
    size_t m_maxBytes;
    size_t m_count = 0;
    std::vector<uint8_t> m_storage;
    std::vector<iovec> m_iov;
    std::vector<mmsghdr> m_messages;
};
