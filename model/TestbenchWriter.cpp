#include "model/TestbenchWriter.h"

#include "platform/CodePage.h"
#include "platform/WholeFile.h"

#include <charconv>
#include <iterator>

namespace {

constexpr const char* ImproperArgument = "Encountered an improper argument.";

void AppendNumber(std::string& out, int64_t n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr);
}

void AppendLine(std::string& out, const char* line) {
    out += line;
    out += "\r\n";
}

// The value as the literal its declaration accepts. A hexadecimal literal only fits a vector
// whose width is a multiple of 4 (and FormatValue pads to the width only up to 32 bits); a
// one-bit signal is a std_logic; everything else becomes a binary string of exactly the width.
void AppendLiteral(std::string& out, const CSignal& first, uint32_t value, std::u16string& hex) {
    const int32_t width = first.m_numBits;
    if (width == 1) {
        out += (value & 1) ? "'1'" : "'0'";
        return;
    }
    if (first.m_radix == RadixHex && width >= 4 && width <= 32 && width % 4 == 0) {
        first.FormatValue(hex, value); // "x" and the digits
        out += 'x';
        out += '"';
        CodePage::AppendFromUtf16(out, std::u16string_view(hex).substr(1));
        out += '"';
        return;
    }
    out += '"';
    // A width of 0 or less (read from a file) is a null range: the empty string.
    for (int64_t i = int64_t{width} - 1; i >= 0; --i) {
        out += (i < 32 && ((value >> i) & 1)) ? '1' : '0';
    }
    out += '"';
}

} // namespace

bool CTestbenchWriter::Build(const SignalList& signals, std::string& text, std::string& error) {
    text.clear();
    if (signals.empty()) {
        error = ImproperArgument;
        return false;
    }
    const CSignal& first = *signals.front();
    const std::string firstName = CodePage::FromUtf16(first.m_name);

    AppendLine(text, "");
    AppendLine(text, "");
    AppendLine(text, "library ieee;");
    AppendLine(text, "use ieee.std_logic_1164.all;");
    AppendLine(text, "use ieee.numeric_std.aLL;");
    AppendLine(text, "");
    AppendLine(text, "");
    AppendLine(text, "entity TB is");
    AppendLine(text, "end entity;");
    AppendLine(text, "");
    AppendLine(text, "architecture SIM of TB is");
    AppendLine(text, "    signal Clk : std_logic := '0';");
    AppendLine(text, "    signal Reset : std_logic := '1';");
    AppendLine(text, "");
    for (const CSignal* s : signals) {
        text += "    signal ";
        CodePage::AppendFromUtf16(text, s->m_name);
        text += " : ";
        if (s->m_numBits == 1) {
            text += "std_logic;";
        } else {
            text += "std_logic_vector(";
            AppendNumber(text, int64_t{s->m_numBits} - 1);
            text += " downto 0);";
        }
        text += "\r\n";
    }
    AppendLine(text, "");
    AppendLine(text, "begin");
    AppendLine(text, "    Clk <= not Clk after 5 ns;");
    AppendLine(text, "    Reset <= '0' after 50 ns;");
    AppendLine(text, "");
    for (auto it = std::next(signals.begin()); it != signals.end(); ++it) {
        const CSignal& s = **it;
        text += "    ";
        CodePage::AppendFromUtf16(text, s.m_name);
        text += " <= ";
        text += firstName;
        text += '(';
        if (s.m_numBits == 1) {
            AppendNumber(text, s.m_firstBit);
        } else {
            AppendNumber(text, int64_t{s.m_firstBit} + s.m_numBits - 1);
            text += " downto ";
            AppendNumber(text, s.m_firstBit);
        }
        text += ");\r\n";
    }
    AppendLine(text, "");
    AppendLine(text, "    SProc : process is");
    AppendLine(text, "    begin");
    AppendLine(text, "");

    const int32_t count = first.m_values && first.m_count > 0 ? first.m_count : 0;
    const std::string prefix = "        wait until Clk='1';    " + firstName + " <= ";
    const size_t width = first.m_numBits > 0 ? static_cast<size_t>(first.m_numBits) : 0;
    text.reserve(text.size() + static_cast<size_t>(count) * (prefix.size() + width + 6) + 64);
    std::u16string hex;
    for (int32_t i = 0; i < count; ++i) {
        text += prefix;
        AppendLiteral(text, first, first.m_values[static_cast<size_t>(i)], hex);
        text += ";\r\n";
    }

    AppendLine(text, "        wait;");
    AppendLine(text, "");
    AppendLine(text, "    end process;");
    AppendLine(text, "");
    AppendLine(text, "end architecture;");
    return true;
}

bool CTestbenchWriter::Write(const SignalList& signals, const std::string& path,
                             std::string& error) {
    std::string text;
    if (!Build(signals, text, error)) {
        return false;
    }
    return WriteWholeFile(path, text, error);
}
