// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimOptionsCheck.h"

#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <string>

namespace {

// Vets simulator options and picks the second sender's address without opening a socket.
// CheckSimOptions tests one rule after another and stops at the first that fails, so a caller
// learns of one problem at a time. Refusals with a message go through Invalid, which fills the
// error string when there is one and returns false, so a check can report and return in one
// statement. SecondSenderAddress needs the bind address already parsed.
bool Invalid(std::string* error, const std::string& what) {
    if (error)
        *error = what;
    return false;
}

bool IsProbability(double p) {
    return p >= 0 && p <= 1;
}

} // namespace

bool CheckSimOptions(const SimOptions& o, std::string* error) {
    if (o.b6 < 0 || o.b6 > 5)
        return Invalid(error, "bytes per sample log2 must be 0..5");
    if (o.b7 < 0 || o.b7 > 31)
        return Invalid(error, "sample count log2 must be 0..31");
    // Each exponent can be in range while their sum is not: 5 and 31 would ask for 2^36 bytes. The
    // defaults 2 and 12 give 2^14 = 16384 bytes, or 16 chunks of 1024.
    if (o.b6 + o.b7 > kSimMaxCaptureLog2)
        return Invalid(error, "a capture of 2^" + std::to_string(o.b6 + o.b7) +
                                  " bytes is more than any receiver takes: at most 2^26 bytes "
                                  "(65536 datagrams of 1024 bytes) fit the 16-bit chunk index");
    if (o.triggerDelayMs < 0)
        return Invalid(error, "the trigger delay must not be negative");
    const struct {
        double value;
        const char* name;
    } faults[] = {{o.loss, "loss"},
                  {o.duplicate, "duplicate"},
                  {o.reorder, "reorder"},
                  {o.shortDatagram, "short"},
                  {o.foreignNumber, "foreign"},
                  {o.secondSender, "second sender"}};
    // A NaN probability is refused as well, since IsProbability's p >= 0 is false for it.
    for (const auto& f : faults)
        if (!IsProbability(f.value))
            return Invalid(error, std::string(f.name) + " probability must be within 0..1");
    // Written so that NaN fails every comparison and is refused too.
    if (!(o.freeRunRate == 0 ||
          (o.freeRunRate >= kSimMinFreeRunRate && o.freeRunRate <= kSimMaxFreeRunRate)))
        return Invalid(error, "the free-run rate must be from 0.001 to 10000000 datagrams per "
                              "second");
    if (!(o.freeRunSeconds >= 0 && o.freeRunSeconds <= kSimMaxFreeRunSeconds))
        return Invalid(error, "the free-run duration must be from 0 (until stopped) to "
                              "10000000 seconds");
    return true;
}

// Another loopback address than ours, so that its datagrams come "from another host".
bool SecondSenderAddress(const SimOptions& o, in_addr bind, in_addr* second, std::string* error) {
    if (!o.secondSenderAddress.empty()) {
        if (!ParseIPv4(o.secondSenderAddress, second))
            return Invalid(error, "bad second sender address " + o.secondSenderAddress);
        return true;
    }
    if (!IsLoopback(bind))
        return Invalid(error, "a second sender needs its own address when not on loopback");
    second->s_addr = htonl(ntohl(bind.s_addr) == 0x7F000002u ? 0x7F000003u : 0x7F000002u);
    return true;
}
