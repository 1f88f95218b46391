// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/DiscoveryResponder.h"

#include "link/Protocol.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace {
// Answers one-byte discovery requests over UDP, with replies that leave from an address the host
// can send its commands to. Open works out the scope first, because the socket is tied to the
// scope's device, and then asks the kernel for packet info. HandleOne reads one datagram, drops
// senders outside the scope, reports the others and passes requests to Answer. Open must have
// succeeded before HandleOne is called.
constexpr uint8_t kDiscoveryRequest = wire::kDiscoveryRequest;
}

bool DiscoveryResponder::Open(in_addr bindAddress, uint16_t port, std::string* error) {
    if (!MakeDiscoveryScope(bindAddress, &m_scope, error))
        return false;
    m_bindAddress = bindAddress;
    // The socket is bound to every address because on Linux one bound to a single unicast address
    // receives no broadcasts; the device and the scope do the narrowing instead.
    in_addr any{};
    any.s_addr = htonl(INADDR_ANY);
    if (!m_socket.Open(any, port, error, true, m_scope.device))
        return false;
    int one = 1;
    if (setsockopt(m_socket.Fd(), IPPROTO_IP, IP_PKTINFO, &one, sizeof one) != 0) {
        if (error)
            *error = std::string("IP_PKTINFO: ") + std::strerror(errno);
        m_socket.Close();
        return false;
    }
    return true;
}

bool DiscoveryResponder::HandleOne(const uint8_t (&reply)[8], const Seen& seen) {
    uint8_t buffer[2048];
    sockaddr_in from{};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    iovec iov{buffer, sizeof buffer};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = recvmsg(m_socket.Fd(), &msg, MSG_DONTWAIT);
    if (n < 0)
        return false;
    // True still means that a datagram was taken, so a caller draining the socket goes on to the
    // next one.
    if (!m_scope.Admits(from.sin_addr))
        return true;
    seen(from, buffer, size_t(n));
    if (n != 1 || buffer[0] != kDiscoveryRequest)
        return true;

    // The host sends its commands to the address the reply came from, so it must be ours;
    // bound to every address, ours is the one the request arrived for.
    in_addr replyFrom = m_bindAddress;
    if (m_bindAddress.s_addr == htonl(INADDR_ANY)) {
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                // ipi_spec_dst is a local address even when the request was broadcast, so it can
                // serve as a source; the destination in the packet header could not.
                replyFrom = info.ipi_spec_dst;
            }
        }
    }
    Answer(from, replyFrom, reply);
    return true;
}

void DiscoveryResponder::Answer(const sockaddr_in& to, in_addr from, const uint8_t (&reply)[8]) {
    iovec iov{const_cast<uint8_t*>(reply), sizeof reply};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr out{};
    out.msg_name = const_cast<sockaddr_in*>(&to);
    out.msg_namelen = sizeof to;
    out.msg_iov = &iov;
    out.msg_iovlen = 1;
    // Without a known address no control data is attached, and the kernel picks the source by its
    // routes.
    if (from.s_addr != htonl(INADDR_ANY)) {
        out.msg_control = control;
        out.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&out);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_spec_dst = from;
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    sendmsg(m_socket.Fd(), &out, 0);
}
