// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/SrSession.h"

#include "decode/DocumentWords.h"
#include "exchange/SrMetadata.h"
#include "model/Capture.h"
#include "model/KorvaneDoc.h"
#include "model/Utf8.h"

#include <zip.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Writes a document's samples and channel names as a sigrok session, which is a zip archive, and
// reads such an archive into a document. Writing builds all the metadata first, then queues the
// members, and the archive reaches the disk only in zip_close. Reading goes from version to
// metadata to samples, since the metadata gives the sample size and the name of the sample
// members; the document is first changed once the samples have been read and converted. Sample
// bytes are copied to and from 32-bit words without swapping, which is why the byte order is
// asserted here.
static_assert(std::endian::native == std::endian::little,
              "the session file's units are the words' own bytes");

namespace {

// Samples a chunk holds: as many as sigrok's own chunks of 4 MiB.
constexpr uint64_t kChunkSamples = uint64_t{1} << 20;

// Returns a copy because the text belongs to the error object and is gone after zip_error_fini;
// callers build their message before that call.
std::string ZipMessage(zip_error_t* e) {
    const char* text = zip_error_strerror(e);
    return text != nullptr ? text : "unknown error";
}

// Discards rather than closes, so an early return drops whatever was queued and writes nothing. An
// archive that zip_close has finished must be released from the pointer first, or it would be
// freed twice.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// Closes one opened member. In ReadMember the handle is a local, so it goes before the archive it
// belongs to.
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// The member's bytes, at most limit of them. Distinguishes a member too large (tooLarge) from
// one that cannot be read.
enum class Got { Ok, Missing, TooLarge, Damaged };

// Appends to out and counts limit for the appended bytes alone, so chunks can be gathered in one
// buffer. After TooLarge or Damaged, out may hold leftover bytes and is not to be used.
Got ReadMember(zip_t* z, zip_int64_t index, uint64_t limit, std::vector<uint8_t>& out) {
    std::unique_ptr<zip_file_t, FileCloser> f(
        zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0));
    if (!f)
        return Got::Damaged;
    zip_stat_t st;
    zip_stat_init(&st);
    // The size stated is a hint for the room, never believed beyond the limit.
    if (zip_stat_index(z, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
        (st.valid & ZIP_STAT_SIZE) != 0) {
        // Doubling, so that chunk after chunk does not copy the samples each time.
        const size_t needed = out.size() + std::min<uint64_t>(st.size, limit) + (size_t{1} << 20);
        // The extra 1 MiB is room for the last read, the one that finds the end. A 4 MiB member
        // read into an empty buffer reserves 5 MiB, so the resize before that read moves nothing.
        if (needed > out.capacity())
            out.reserve(std::max(needed, 2 * out.capacity()));
    }
    // Read straight into the room, a block at a time, so that a lying size costs nothing.
    const size_t start = out.size();
    constexpr size_t kBlock = size_t{1} << 20;
    for (;;) {
        const size_t at = out.size();
        // Exactly limit bytes are still allowed, and only the next read tells whether the member
        // ends there. As the test runs before each block, a member overshoots the limit by no more
        // than about one block before it is given up.
        if (at - start > limit) {
            return Got::TooLarge;
        }
        out.resize(at + kBlock);
        const zip_int64_t n = zip_fread(f.get(), out.data() + at, kBlock);
        if (n < 0) {
            return Got::Damaged;
        }
        // Cuts the block back to what was read, so the next round continues right behind it.
        // Reading on until 0 bytes come back also lets libzip compare the member's checksum, and a
        // mismatch shows up as a negative count.
        out.resize(at + static_cast<size_t>(n));
        if (n == 0) {
            return out.size() - start > limit ? Got::TooLarge : Got::Ok;
        }
    }
}

// Keeps a member that is not there apart from one that cannot be read: the chunk loop of
// ReadSrSession ends normally on Missing but fails on the others.
Got ReadNamed(zip_t* z, const std::string& name, uint64_t limit, std::vector<uint8_t>& out) {
    const zip_int64_t index = zip_name_locate(z, name.c_str(), 0);
    if (index < 0)
        return Got::Missing;
    return ReadMember(z, index, limit, out);
}

std::string Describe(const std::string& path, const std::string& what) {
    return path + ": " + what;
}

} // namespace

// Looks at the ending alone, in either case, and needs at least one character before it: "a.SR"
// passes, ".sr" does not.
bool IsSrSessionPath(std::string_view path) {
    return path.size() > 3 && path[path.size() - 3] == '.' &&
           (path[path.size() - 2] == 's' || path[path.size() - 2] == 'S') &&
           (path[path.size() - 1] == 'r' || path[path.size() - 1] == 'R');
}

// libzip reads the members' buffers only in zip_close, so the words, the version and the metadata
// must all live and stay unchanged until then.
bool WriteSrSession(const CKorvaneDoc& doc, const std::string& path, std::string& error) {
    const CaptureWords words = DocumentWords(doc);
    if (words.outOfMemory) {
        error = Describe(path, "not enough memory for the samples.");
        return false;
    }
    SrMetadata meta;
    meta.captureFile = "logic-1";
    meta.totalProbes = kSrMaxChannels;
    meta.unitSize = 4;
    if (const std::optional<double>& period = doc.SamplePeriod(); period && *period > 0) {
        // A period of 1e-8 s gives 100000000 Hz. Rounding matters because the reciprocal of a
        // binary fraction is seldom exact. A rate outside the range stays 0, and the metadata then
        // carries no rate.
        const double hz = std::round(1.0 / *period);
        if (hz >= 1 && hz <= 1e15)
            meta.sampleRate = static_cast<uint64_t>(hz);
    }
    // All 32 lines are written, whether a signal uses them or not. The first one-bit signal on a
    // line gives its name; wider signals name no line, and a line left without a name becomes D0
    // to D31.
    for (int32_t bit = 0; bit < kSrMaxChannels; ++bit) {
        SrChannel channel{bit, {}};
        for (const auto& s : doc.Signals()) {
            if (!s->AllBits() && s->NumBits() == 1 && s->FirstBit() == bit) {
                AppendUtf8(channel.name, s->m_name);
                break;
            }
        }
        if (channel.name.empty()) {
            // Formatted, not concatenated: g++ 12 at -O3 warns of a bogus overlap in the latter.
            char name[16];
            std::snprintf(name, sizeof name, "D%d", int(bit));
            channel.name = name;
        }
        meta.channels.push_back(std::move(channel));
    }
    // sigrok finds a channel by its name (-P uart:rx=NAME): a name an earlier channel has, a
    // signal's or a default Dn, gets the smallest suffix _2, _3, ... still free.
    std::set<std::string> taken;
    for (SrChannel& channel : meta.channels) {
        std::string name = channel.name;
        // insert both tests and claims the name. CLK, CLK, CLK_2 become CLK, CLK_2, CLK_2_2: the
        // second takes CLK_2, so the third must move on although its own name was unique before.
        for (int n = 2; !taken.insert(name).second; ++n)
            name = channel.name + "_" + std::to_string(n);
        channel.name = std::move(name);
    }
    const std::string version = "2";
    const std::string metadata = FormatSrMetadata(meta);

    int code = 0;
    // libzip writes a temporary beside the file and renames it over the file only when all
    // is written: a failed export leaves any older file as it was.
    ZipPtr z(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!z) {
        // There is no archive to ask for its error when opening fails, so the error is built from
        // the returned code.
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error = Describe(path, "cannot be created: " + ZipMessage(&e));
        zip_error_fini(&e);
        return false;
    }
    const auto add = [&](const char* name, const void* data, uint64_t bytes, bool deflate) {
        // The last argument, 0, leaves the buffer with the caller: libzip neither copies nor frees
        // it.
        zip_source_t* source = zip_source_buffer(z.get(), data, bytes, 0);
        if (source == nullptr)
            return false;
        const zip_int64_t index = zip_file_add(z.get(), name, source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds, so after a failure it has
            // to be freed here.
            zip_source_free(source);
            return false;
        }
        // The fastest deflate: samples compress well at any level, and time matters more.
        return zip_set_file_compression(z.get(), static_cast<zip_uint64_t>(index),
                                        deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                        deflate ? 1 : 0) == 0;
    };
    bool added = add("version", version.data(), version.size(), false) &&
                 add("metadata", metadata.data(), metadata.size(), true);
    const uint32_t* all = words.words.get();
    // With 2500000 samples this makes logic-1-1 and logic-1-2 of 1048576 samples each and
    // logic-1-3 of the remaining 402848. A document without samples gets no chunk at all, which
    // ReadSrSession takes as an empty capture. The name may be a local because libzip keeps its
    // own copy.
    for (uint64_t first = 0, n = 1; added && first < words.count; first += kChunkSamples, ++n) {
        const std::string name = meta.captureFile + "-" + std::to_string(n);
        added =
            add(name.c_str(), all + first, 4 * std::min(kChunkSamples, words.count - first), true);
    }
    // The compressing and writing happen in zip_close. When it fails the archive is still owned by
    // z, so its error can be read before the pointer discards it.
    if (!added || zip_close(z.get()) != 0) {
        error = Describe(path, "cannot be written: " + ZipMessage(zip_get_error(z.get())));
        return false;
    }
    z.release(); // zip_close freed it
    return true;
}

// note is for a file that was read but not completely, error for one that was refused.
bool ReadSrSession(const std::string& path, CKorvaneDoc& doc, std::string& note, std::string& error,
                   int64_t maxSamples) {
    note.clear();
    int code = 0;
    ZipPtr z(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error = Describe(path, "is not a sigrok session file: " + ZipMessage(&e) + ".");
        zip_error_fini(&e);
        return false;
    }
    std::vector<uint8_t> bytes;
    if (ReadNamed(z.get(), "version", 16, bytes) != Got::Ok) {
        error = Describe(path, "is not a sigrok session file: it has no version.");
        return false;
    }
    const std::string version(bytes.begin(), bytes.end());
    // Blanks and line ends around the digit are tolerated, so "2" with a newline passes; a member
    // of blanks alone is refused by the second test.
    if (version.find_first_not_of("12 \r\n") != std::string::npos ||
        version.find_first_of("12") == std::string::npos) {
        error = Describe(path, "is a sigrok session file of version " + version +
                                   ", which Korvane does not read (it reads 1 and 2).");
        return false;
    }
    // ReadMember appends, so without this the version would stand in front of the metadata.
    bytes.clear();
    if (ReadNamed(z.get(), "metadata", 1 << 20, bytes) != Got::Ok) {
        error = Describe(path, "is not a sigrok session file: its metadata cannot be read.");
        return false;
    }
    SrMetadata meta;
    std::string why;
    if (!ParseSrMetadata(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), meta,
            why)) {
        error = Describe(path, why);
        return false;
    }

    // The chunks in order, or the capture file whole as the first version wrote it.
    const uint64_t unit = static_cast<uint64_t>(meta.unitSize);
    // The limit is in bytes of the file's own unit, not of the 4-byte words made later: a million
    // samples of 2 bytes may take 2000000 bytes.
    const uint64_t limit = static_cast<uint64_t>(maxSamples) * unit;
    const std::string tooMany =
        "holds more than " + std::to_string(maxSamples) + " samples, the most a document holds.";
    std::vector<uint8_t> raw;
    for (uint64_t n = 1;; ++n) {
        const size_t before = raw.size();
        // The subtraction cannot wrap, because a chunk that passes leaves raw no larger than
        // limit. What remains is the room for this chunk.
        const Got got =
            ReadNamed(z.get(), meta.captureFile + "-" + std::to_string(n), limit - raw.size(), raw);
        // Only a missing first chunk leads to the undivided member. If that is missing too, the
        // capture is taken as empty and not as an error.
        if (got == Got::Missing && n == 1) {
            const Got whole = ReadNamed(z.get(), meta.captureFile, limit, raw);
            if (whole != Got::Ok && whole != Got::Missing) {
                error =
                    Describe(path, whole == Got::TooLarge ? tooMany : "its samples are damaged.");
                return false;
            }
            break;
        }
        if (got == Got::Missing)
            break;
        if (got != Got::Ok) {
            error = Describe(path, got == Got::TooLarge ? tooMany : "its samples are damaged.");
            return false;
        }
        // Checked for each chunk, since the total alone can hide a break: with 2-byte samples,
        // chunks of 5 and 3 bytes add up to 8, yet one sample would straddle them.
        if ((raw.size() - before) % unit != 0) {
            error = Describe(path, "chunk " + std::to_string(n) + " holds " +
                                       std::to_string(raw.size() - before) +
                                       " bytes, which is no whole number of " +
                                       std::to_string(unit) + "-byte samples.");
            return false;
        }
    }
    if (raw.size() % unit != 0) {
        error = Describe(path, "its samples end inside a sample.");
        return false;
    }

    const uint64_t samples = raw.size() / unit;
    std::unique_ptr<uint8_t[]> data;
    try {
        // At least one word is allocated, so an empty capture still has a buffer, and the size
        // passed to CCapture below is computed the same way.
        data = std::make_unique<uint8_t[]>(std::max<uint64_t>(samples, 1) * 4);
    } catch (const std::bad_alloc&) {
        error = Describe(path, "not enough memory for its samples.");
        return false;
    }
    // All 32 channels are a case of their own because shifting a 32-bit value by 32 is undefined.
    // For 12 channels the mask is 0xFFF, for none it is 0.
    const uint32_t mask = meta.totalProbes >= 32 ? 0xFFFFFFFFu : (1u << meta.totalProbes) - 1;
    if (unit == 4) {
        std::memcpy(data.get(), raw.data(), samples * 4);
    } else {
        for (uint64_t i = 0; i < samples; ++i) {
            // Starting from 0 clears the bytes the file does not give. On a little-endian machine
            // the bytes 34 12 fill the low end and make 0x00001234.
            uint32_t word = 0;
            std::memcpy(&word, raw.data() + i * unit, unit);
            std::memcpy(data.get() + i * 4, &word, 4);
        }
    }
    // Bits above the channels are none of the file's: they read as 0.
    if (mask != 0xFFFFFFFFu) {
        auto* words = reinterpret_cast<uint32_t*>(data.get());
        for (uint64_t i = 0; i < samples; ++i)
            words[i] &= mask;
    }
    raw = {};

    CCapture::Header header;
    // The sample count is bounded by maxSamples, which therefore has to fit in int32_t.
    header.samples = static_cast<int32_t>(samples);
    header.bitsPerSample = 32;
    header.triggerIndex = 0; // a session file says nothing of a trigger
    CapturePtr capture = std::make_shared<const CCapture>(header, std::move(data),
                                                          std::max<uint64_t>(samples, 1) * 4);

    for (const SrChannel& c : meta.channels) {
        // A channel with an empty name gets no signal, but its bit stays in the sample words.
        if (c.name.empty())
            continue;
        CSignal& s = doc.AppendSignal();
        s.m_name = FromUtf8(c.name);
        s.SetField(c.index, 1);
    }
    if (!doc.TakeCapture(capture)) {
        error = Describe(path, "not enough memory for its samples.");
        return false;
    }
    // Without a rate in the file, the document's sample period is not set here.
    if (meta.sampleRate > 0)
        doc.SetSamplePeriod(1.0 / static_cast<double>(meta.sampleRate));
    if (meta.totalAnalog > 0)
        note = std::to_string(meta.totalAnalog) + " analog channel" +
               (meta.totalAnalog == 1 ? " was" : "s were") + " left out of " + path + ".";
    return true;
}
