// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOutputs.h"

#include "platform/WholeFile.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

// Tries out, before the work starts, whether the path can be written, and leaves an existing
// file's contents alone. The way of trying follows the way the output will be written: through a
// replacement file or by opening the path itself.
bool ProbeOutputFile(const std::string& path, bool replaces, std::string& error) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        error = DescribeFileError("Cannot create", path, EISDIR);
        return false;
    }
    if (replaces) {
        // The very step the save starts with; the temporary goes again when it is dropped.
        CReplacementFile probe;
        return probe.Open(path, error);
    }
    if (exists && !S_ISREG(st.st_mode))
        return true; // a device or a pipe (/dev/null, /dev/stdout): opening it may block
    // An existing file is opened without O_TRUNC, so its contents survive the test. A missing one
    // is created with O_EXCL, so the unlink below can only hit the file made here.
    const int fd = exists ? ::open(path.c_str(), O_WRONLY | O_CLOEXEC)
                          : ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = DescribeFileError("Cannot create", path, errno);
        return false;
    }
    ::close(fd);
    // Tests the state from before the open, since by now the file exists in both cases.
    if (!exists)
        ::unlink(path.c_str());
    return true;
}

namespace {

// Two spellings of one file (./a.txt, a.txt, a link) are the same output.
bool SameFile(const std::string& a, const std::string& b) {
    // weakly_canonical accepts paths whose last parts do not exist yet, as is usual for outputs.
    // If either path cannot be resolved, the spellings are compared instead.
    std::error_code ea, eb;
    const auto ca = std::filesystem::weakly_canonical(a, ea);
    const auto cb = std::filesystem::weakly_canonical(b, eb);
    return ea || eb ? a == b : ca == cb;
}

} // namespace

// Stops at the first problem and puts its reason in error. The outputs are compared with each
// other but not with --doc, so saving over the document that was read is allowed.
bool CheckOutputFiles(const CliOptions& o, std::string& error) {
    const struct {
        const char* option;
        const std::string& path;
        bool replaces;
    } outputs[] = {{"--save", o.saveTo, true},
                   {"--export-text", o.exportText, false},
                   {"--export-testbench", o.exportTestbench, false},
                   {"--export-vcd", o.exportVcd, false},
                   {"--export-sr", o.exportSr, false},
                   {"--export-wavedrom", o.exportWaveDrom, false},
                   {"--export-png", o.exportPng, false},
                   {"--export-svg", o.exportSvg, false},
                   {"--export-annotations", o.exportAnnotations, false}};
    for (size_t i = 0; i < std::size(outputs); ++i) {
        if (outputs[i].path.empty())
            continue;
        // Looking only at earlier rows compares each pair once and names the options in table
        // order.
        for (size_t j = 0; j < i; ++j) {
            if (!outputs[j].path.empty() && SameFile(outputs[i].path, outputs[j].path)) {
                error = std::string(outputs[j].option) + " and " + outputs[i].option +
                        " both name " + outputs[i].path;
                return false;
            }
        }
        if (!ProbeOutputFile(outputs[i].path, outputs[i].replaces, error))
            return false;
    }
    if (!o.historyDir.empty()) {
        struct stat st {};
        if (::stat(o.historyDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = "--history-dir " + o.historyDir + " is not a folder";
            return false;
        }
        // Tries the very name the next capture would get: with 41 as the highest number,
        // capture-000042.KRVN.
        if (!ProbeOutputFile(HistoryPath(o.historyDir, LastHistoryNumber(o.historyDir) + 1), true,
                             error))
            return false;
    }
    return true;
}

// Six digits is a minimum width, not a limit: 1000000 is written with seven. The buffer holds even
// the largest 64-bit number.
std::string HistoryPath(const std::string& dir, uint64_t n) {
    char name[40];
    std::snprintf(name, sizeof name, "capture-%06llu.KRVN", static_cast<unsigned long long>(n));
    return (std::filesystem::path(dir) / name).string();
}

// Returns the highest number and not a count, so gaps are not filled again. An empty folder, or
// one that cannot be opened, gives 0 and numbering starts at 1.
uint64_t LastHistoryNumber(const std::string& dir) {
    uint64_t last = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        unsigned long long n = 0;
        int end = 0;
        // sscanf returns 1 as soon as the number is read, even if the ending differs. Only %n
        // shows that the ending matched: for "capture-5.txt" end stays 0. Comparing it with the
        // length also skips "capture-000012.KRVN.korvane", where end is 19 but the name goes on.
        if (std::sscanf(name.c_str(), "capture-%llu.KRVN%n", &n, &end) == 1 &&
            static_cast<size_t>(end) == name.size() && n > last)
            last = n;
    }
    return last;
}
