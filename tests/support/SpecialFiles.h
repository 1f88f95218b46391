// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only: the files that are no regular file (a FIFO, a character device, a folder, a
// dangling link, a link to an endless device), made under a folder, and a deadline that a
// piece of work must meet, counted in the test's own steps of a few milliseconds, never by
// reading a clock. Test thread only.

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

struct SpecialFile {
    const char* what;
    std::string path;
};

// Makes each kind at dir/NAME (NAME the stem followed by the kind), in this order: FIFO,
// character device (a link to /dev/zero, which never ends), folder, dangling link.
inline std::vector<SpecialFile> MakeSpecialFiles(const std::filesystem::path& dir,
                                                 const std::string& stem) {
    namespace fs = std::filesystem;
    std::vector<SpecialFile> files = {{"FIFO", (dir / (stem + "fifo")).string()},
                                      {"character device", (dir / (stem + "zero")).string()},
                                      {"folder", (dir / (stem + "folder")).string()},
                                      {"dangling link", (dir / (stem + "dangling")).string()}};
    ::mkfifo(files[0].path.c_str(), 0600);
    fs::create_symlink("/dev/zero", files[1].path);
    fs::create_directory(files[2].path);
    fs::create_symlink(dir / "no-such-file", files[3].path);
    return files;
}

// Runs work on a thread of its own and waits for it at most steps steps of 10 ms. When it
// has not finished by then, release (which must unblock it: a writer opening a FIFO) runs
// before the thread is waited for, and the result is false.
inline bool FinishesWithin(int steps, const std::function<void()>& work,
                           const std::function<void()>& release) {
    std::future<void> done = std::async(std::launch::async, work);
    for (int step = 0; step < steps; ++step)
        if (done.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready)
            return true;
    release();
    done.wait();
    return false;
}

// What lets a reader blocked in opening a FIFO go on: a writer that opens it and goes.
inline void ReleaseFifo(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}
