// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WriteAll.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

// Repeats write until size reaches 0, advancing by what was taken: 10 bytes with 4 taken leaves 6
// at p + 4; an empty buffer succeeds without a call.
bool WriteAll(int fd, const void* data, size_t size, int& err) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
