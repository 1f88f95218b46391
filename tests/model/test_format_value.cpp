// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Signal.h"
#include "test_signal_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FormatCase {
    int32_t radix;
    int32_t numBits;
    uint32_t value;
    std::string text;
};

const FormatCase kCases[] = {
    // Hex: zero-padded to the field's digits, no padding for widths outside 1..32.
    {RadixHex, 1, 0x1, "x1"},
    {RadixHex, 4, 0x1F, "x1F"}, // a value wider than its field keeps every digit
    {RadixHex, 5, 0x3, "x03"},
    {RadixHex, 8, 0x0A, "x0A"},
    {RadixHex, 12, 0x5, "x005"},
    {RadixHex, 16, 0xBEEF, "xBEEF"},
    {RadixHex, 28, 0x1, "x0000001"},
    {RadixHex, 29, 0x1, "x00000001"},
    {RadixHex, 32, 0x12345678, "x12345678"},
    {RadixHex, 32, 0x0, "x00000000"},
    {RadixHex, 32, 0xFFFFFFFF, "xFFFFFFFF"},
    {RadixHex, 0, 0x1F, "x1F"},
    {RadixHex, 0, 0x0, "x0"},
    {RadixHex, -3, 0xABC, "xABC"},
    {RadixHex, 33, 0xABC, "xABC"},
    // Signed: sign-extended through the mask, then "%d".
    {RadixSigned, 8, 0xFF, "-1"},
    {RadixSigned, 8, 0x7F, "127"},
    {RadixSigned, 8, 0x80, "-128"},
    {RadixSigned, 1, 0x1, "-1"},
    {RadixSigned, 1, 0x0, "0"},
    {RadixSigned, 16, 0x8000, "-32768"},
    {RadixSigned, 32, 0x80000000, "-2147483648"},
    {RadixSigned, 32, 0x7FFFFFFF, "2147483647"},
    {RadixSigned, 32, 0xFFFFFFFF, "-1"},
    {RadixSigned, 0, 0x5, "5"},                   // no sign bit to extend
    {RadixSigned, 40, 0x80000000, "-2147483648"}, // still printed as a 32-bit int
    // Unsigned decimal.
    {RadixUnsigned, 32, 0xFFFFFFFF, "4294967295"},
    {RadixUnsigned, 32, 0x80000000, "2147483648"},
    {RadixUnsigned, 8, 0xFF, "255"},
    {RadixUnsigned, 1, 0x0, "0"},
    // Binary: exactly numBits characters, most significant first.
    {RadixBinary, 4, 0x5, "0101"},
    {RadixBinary, 1, 0x0, "0"},
    {RadixBinary, 8, 0x1FF, "11111111"},
    {RadixBinary, 32, 0x80000001, "1" + std::string(30, '0') + "1"},
    {RadixBinary, 34, 0xFFFFFFFF, "00" + std::string(32, '1')},
    {RadixBinary, 0, 0x5, ""},
    {RadixBinary, -1, 0x5, ""},
};

TEST(FormatValueTest, EveryRadixAndWidth) {
    SignalList list;
    for (const auto& c : kCases) {
        CSignal s(&list);
        s.m_radix = c.radix;
        s.SetField(0, c.numBits);
        // The caller's text is reused: whatever it held is replaced entirely.
        std::u16string text = u"previous text that is longer than any result";
        s.FormatValue(text, c.value);
        EXPECT_EQ(Narrow(text), c.text) << "radix " << c.radix << " numBits " << c.numBits
                                        << " value 0x" << std::hex << c.value;
    }
}

TEST(FormatValueTest, SignExtensionUsesTheStoredMask) {
    // A new signal still has the full mask with its one bit, so nothing is added above it.
    SignalList list;
    CSignal s(&list);
    s.m_radix = RadixSigned;
    std::u16string text;
    s.FormatValue(text, 0x1);
    EXPECT_EQ(Narrow(text), "1");
}

TEST(FormatValueTest, UnknownRadixLeavesTheTextAlone) {
    SignalList list;
    for (int32_t radix : {-1, 4, 7}) {
        CSignal s(&list);
        s.m_radix = radix;
        std::u16string text = u"keep";
        s.FormatValue(text, 0x1234);
        EXPECT_EQ(Narrow(text), "keep") << "radix " << radix;
    }
}

} // namespace
