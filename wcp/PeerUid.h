// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Who is at the other end of a TCP connection on this machine: the user id the kernel's socket
// table gives the peer's socket. Only a connection between two sockets of this host can be
// looked up. Any thread.

#include <cstdint>
#include <optional>
#include <string_view>

// The owner of the socket whose local end is peerAddress:peerPort and whose remote end is
// localAddress:localPort (IPv4, host byte order), read from the table text (as /proc/net/tcp
// lists it); none when no such socket is listed.
std::optional<uint32_t> FindSocketOwner(std::string_view table, uint32_t peerAddress,
                                        uint16_t peerPort, uint32_t localAddress,
                                        uint16_t localPort);
// The same, read from this process's network namespace's table.
std::optional<uint32_t> PeerUid(uint32_t peerAddress, uint16_t peerPort, uint32_t localAddress,
                                uint16_t localPort);
