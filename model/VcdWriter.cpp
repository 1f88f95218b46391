// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/VcdWriter.h"

#include "platform/WholeFile.h"
#include "platform/WriteAll.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

#ifndef KORVANE_VERSION
// Turns a list of signals into a Value Change Dump file. Write describes each signal as a Lane,
// settles the names and the dump's length, then sends the header and the changes through one
// CDumpStream into a replacement file. Lanes point at the signals' own values, so the list must
// stay unchanged until Write returns. A write error is not reported call by call: it stays in the
// stream and surfaces at the last Flush, which must succeed before Commit.
#define KORVANE_VERSION "unknown"
#endif

namespace {

// Collects output in a fixed buffer and hands it to the descriptor whenever it is full. After
// the first failed write everything else is dropped and the error kept.
class CDumpStream {
public:
    explicit CDumpStream(int fd) : m_fd(fd) {}

    void Put(std::string_view text) {
        // Text that exactly fills the free space still goes into the buffer. Otherwise the buffer
        // is flushed first, which keeps the output in order even when a text larger than the whole
        // buffer bypasses it.
        if (text.size() > sizeof m_buffer - m_used) {
            Flush();
            if (text.size() > sizeof m_buffer) {
                WriteOut(text.data(), text.size());
                return;
            }
        }
        std::memcpy(m_buffer + m_used, text.data(), text.size());
        m_used += text.size();
    }
    void PutNumber(uint64_t n) {
        // The largest 64-bit number has 20 digits, so the conversion cannot run out of room.
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, n);
        Put(std::string_view(digits, static_cast<size_t>(r.ptr - digits)));
    }
    bool Flush() {
        WriteOut(m_buffer, m_used);
        m_used = 0;
        return m_err == 0;
    }
    bool Failed() const { return m_err != 0; }
    int Error() const { return m_err; }

private:
    void WriteOut(const char* p, size_t left) {
        int err = 0;
        if (m_err == 0 && !WriteAll(m_fd, p, left, err)) {
            m_err = err;
        }
    }

    int m_fd;
    int m_err = 0;
    size_t m_used = 0;
    char m_buffer[64 * 1024];
};

// One signal as the dump sees it.
struct Lane {
    SignalValues values;
    int32_t count;
    int32_t width;
    uint32_t mask;
    int32_t shift; // the wire's lowest bit within the signal's values
    std::string id;
    int32_t next; // the next sample where the written value changes; the dump's length if none
};

// The first sample at or after from whose value differs from the one before it; the signal's
// count when it runs out of values before the dump ends (it goes to x there), else end.
int32_t NextChange(const Lane& lane, int32_t from, int32_t end) {
    // A change of the written bits is a change of the value under those bits in place.
    const uint32_t inPlace = lane.shift >= 0 && lane.shift < 32 ? lane.mask << lane.shift : 0u;
    const int32_t i = lane.values.FirstChange(std::max(from, 1), lane.count, inPlace);
    if (i < lane.count) {
        return i;
    }
    return lane.count >= from && lane.count < end ? lane.count : end;
}

void PutValue(CDumpStream& out, const Lane& lane, int32_t sample) {
    // Room for 'b', 32 digits and the blank before the code.
    char line[40];
    char* p = line;
    const bool known = sample < lane.count;
    if (lane.width == 1) {
        *p++ = known ? static_cast<char>('0' + ((lane.values.Value(sample) >> lane.shift) & 1)) : 'x';
    } else {
        *p++ = 'b';
        if (known) {
            const uint32_t v = (lane.values.Value(sample) >> lane.shift) & lane.mask;
            for (int32_t bit = lane.width - 1; bit >= 0; --bit) {
                *p++ = static_cast<char>('0' + ((v >> bit) & 1));
            }
        } else {
            *p++ = 'x';
        }
        *p++ = ' ';
    }
    out.Put(std::string_view(line, static_cast<size_t>(p - line)));
    out.Put(lane.id);
    out.Put("\n");
}

void PutSection(CDumpStream& out, const char* keyword, const std::string& text) {
    out.Put(keyword);
    out.Put("\n\t");
    out.Put(text);
    out.Put("\n$end\n");
}

std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[64];
    if (localtime_r(&now, &local) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) {
        return "unknown";
    }
    return text;
}

void PutHeader(CDumpStream& out, const std::vector<Lane>& lanes,
               const std::vector<std::string>& names, const SamplePeriod& period) {
    PutSection(out, "$date", Now());
    PutSection(out, "$version", "Korvane " KORVANE_VERSION);
    PutSection(out, "$timescale", period.Timescale());
    out.Put("$scope module korvane $end\n");
    for (size_t i = 0; i < lanes.size(); ++i) {
        out.Put("$var wire ");
        out.PutNumber(static_cast<uint64_t>(lanes[i].width));
        out.Put(" ");
        out.Put(lanes[i].id);
        out.Put(" ");
        out.Put(names[i]);
        if (lanes[i].width > 1) {
            out.Put(" [");
            out.PutNumber(static_cast<uint64_t>(lanes[i].width - 1));
            out.Put(":0]");
        }
        out.Put(" $end\n");
    }
    out.Put("$upscope $end\n$enddefinitions $end\n");
}

// Merges the lanes by time: each keeps its next change, and the smallest of these is the next
// timestamp. A lane's search resumes after the change just written, so its values are scanned once
// overall.
void PutChanges(CDumpStream& out, std::vector<Lane>& lanes, int32_t end, uint64_t ticks) {
    out.Put("#0\n$dumpvars\n");
    for (Lane& lane : lanes) {
        PutValue(out, lane, 0);
        lane.next = NextChange(lane, 1, end);
    }
    out.Put("$end\n");
    for (;;) {
        int32_t t = end;
        for (const Lane& lane : lanes) {
            t = std::min(t, lane.next);
        }
        // Checking for failure here ends the scan of a long capture once a write has failed.
        if (t >= end || out.Failed()) {
            break;
        }
        out.Put("#");
        // Widened before multiplying: a 31-bit sample number times at most 2^32 ticks stays below
        // 2^63.
        out.PutNumber(static_cast<uint64_t>(t) * ticks);
        out.Put("\n");
        for (Lane& lane : lanes) {
            if (lane.next == t) {
                PutValue(out, lane, t);
                lane.next = NextChange(lane, t + 1, end);
            }
        }
    }
    // With no samples at all, the closing timestamp would only repeat #0.
    if (end > 0) {
        out.Put("#");
        out.PutNumber(static_cast<uint64_t>(end) * ticks);
        out.Put("\n");
    }
}

} // namespace

bool CVcdWriter::Write(const SignalList& signals, const std::string& path, std::string& error,
                       const SamplePeriod& period, VcdWires wires) {
    std::vector<Lane> lanes;
    std::vector<std::u16string> wireNames;
    lanes.reserve(signals.size());
    int32_t end = 0;
    for (auto& s : signals) {
        Lane lane{};
        lane.values = s->Values();
        lane.count = lane.values.Count();
        lane.width = s->AllBits() ? 32 : std::clamp(s->NumBits(), 1, 32);
        lane.mask = CSignal::MaskFor(lane.width);
        end = std::max(end, lane.count);
        if (wires == VcdWires::OnePerBit && lane.width > 1) {
            // Readers that take one-bit wires only see the bus as its bits, lowest first,
            // so that a reader's channel n of the whole word is its bit n.
            for (int32_t bit = 0; bit < lane.width; ++bit) {
                Lane one = lane;
                one.width = 1;
                one.mask = 1;
                one.shift = bit;
                AppendVcdIdentifier(one.id, lanes.size());
                lanes.push_back(std::move(one));
                std::u16string name = s->m_name + u"_";
                for (char c : std::to_string(bit))
                    name += static_cast<char16_t>(c);
                wireNames.push_back(std::move(name));
            }
            continue;
        }
        AppendVcdIdentifier(lane.id, lanes.size());
        lanes.push_back(std::move(lane));
        wireNames.push_back(s->m_name);
    }
    const std::vector<std::u16string_view> names(wireNames.begin(), wireNames.end());
    const std::vector<std::string> references = LegalVcdNames(names);

    CReplacementFile file;
    if (!file.Open(path, error)) {
        return false;
    }
    auto out = std::make_unique<CDumpStream>(file.Fd());
    PutHeader(*out, lanes, references, period);
    PutChanges(*out, lanes, end, period.TicksPerSample());
    if (!out->Flush()) {
        file.DescribeWriteError(out->Error(), error);
        return false;
    }
    return file.Commit(error);
}
