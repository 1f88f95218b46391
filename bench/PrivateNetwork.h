// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Benchmarks that speak over loopback move into a private network namespace first when they
// may, so that nothing they send can reach a real interface; without the right to, they stay
// on 127.0.0.1 and say so. Call before any socket or thread exists.

#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

inline void TryPrivateNetwork() {
    if (unshare(CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "note: no private network namespace; staying on 127.0.0.1\n");
        return;
    }
    // The new namespace's loopback starts down.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    ioctl(fd, SIOCGIFFLAGS, &ifr);
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    ioctl(fd, SIOCSIFFLAGS, &ifr);
    close(fd);
}
