// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/NetNamespace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// Moves the process into a network namespace of its own, directly or through a new user namespace,
// and switches on its loopback device. A failed setup ends the process, so no test runs on the
// machine's real network. Two helpers run shell commands: one returns the status, the other ends
// the process unless it is 0.
[[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "FATAL: cannot set up a private network namespace: %s: %s\n", what,
                 std::strerror(errno));
    std::fflush(stderr);
    std::_Exit(2);
}

static bool WriteFile(const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "w");
    if (f == nullptr)
        return false;
    bool ok = std::fputs(text.c_str(), f) >= 0;
    // The file is closed even after a failed write, and buffered text may reach the kernel only
    // here, so the result of fclose counts too.
    return std::fclose(f) == 0 && ok;
}

// Without the right to make a network namespace, a user namespace grants it: the process
// becomes root inside it, which is all that bringing up its loopback device needs.
static bool EnterAsUser() {
    // Read before unshare, because the new user namespace has no mapping for these ids yet.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    // The kernel lets an unprivileged process write gid_map only after setgroups is denied.
    return WriteFile("/proc/self/setgroups", "deny") &&
           WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

void EnterPrivateNetwork() {
    if (unshare(CLONE_NEWNET) != 0 && !EnterAsUser())
        Fail("unshare(CLONE_NEWNET), also inside a new user namespace");
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        Fail("socket");
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    if (ioctl(fd, SIOCGIFFLAGS, &ifr) != 0)
        Fail("SIOCGIFFLAGS lo");
    // Added to the flags just read, so the others are kept.
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    if (ioctl(fd, SIOCSIFFLAGS, &ifr) != 0)
        Fail("SIOCSIFFLAGS lo");
    close(fd);
}

int RunStatus(const std::string& command) {
    int rc = std::system(command.c_str());
    if (rc == -1)
        return -1;
    // A command ended by a signal has no exit status and is reported as 128.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128;
}

void MustRun(const std::string& command) {
    int rc = RunStatus(command);
    if (rc != 0) {
        std::fprintf(stderr, "FATAL: '%s' failed with status %d\n", command.c_str(), rc);
        std::fflush(stderr);
        std::_Exit(2);
    }
}
