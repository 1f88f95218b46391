// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliPicture.h"

#include "model/KorvaneDoc.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

// Draws a waveform picture by running a separate program on a saved copy of the document.
// WritePictureFile finds the program through PictureProgram, saves the copy into a CPrivateDir,
// builds the argument list and hands it to Run, which blocks until the child has ended. The
// child's exit status decides success, and its standard error becomes the message on failure. Each
// step fills error itself when it fails, so the caller gets one message whichever step stopped.
extern char** environ;

namespace {

constexpr const char* kRendererName = "korvane-picture";

// A folder only this user can read, gone with the object.
class CPrivateDir {
public:
    CPrivateDir() {
        const char* tmp = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp; with TMPDIR=/var/tmp the pattern is
        // /var/tmp/korvane-picture-XXXXXX.
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/korvane-picture-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern holds the real name afterwards. On failure
        // m_path stays empty, which callers test and which keeps the destructor from removing
        // anything.
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~CPrivateDir() {
        if (!m_path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_path, ec);
        }
    }
    // A copy would remove the same folder in its own destructor, while the other object still uses
    // it.
    CPrivateDir(const CPrivateDir&) = delete;
    CPrivateDir& operator=(const CPrivateDir&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Runs argv[0] with argv and waits for it; its standard error comes back in said.
bool Run(const std::vector<std::string>& args, int& status, std::string& said, std::string& error) {
    int pipeFds[2];
    // Both ends close on exec, so the child keeps only the duplicate on its standard error. A
    // leaked write end would hold off the end of file that the read loop waits for.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("Cannot run ") + kRendererName + ": " + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // posix_spawn returns its error number instead of setting errno, hence strerror(rc).
    if (rc != 0) {
        ::close(pipeFds[0]);
        error = "Cannot run " + args[0] + ": " + std::strerror(rc);
        return false;
    }
    char buffer[4096];
    // The pipe is drained before waitpid: a child that filled it would block in its write and
    // never exit. The loop ends at end of file, which needs the parent's own write end closed
    // first. A read broken off by a signal is retried; another error keeps the text read so far.
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
            said.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    // The session installs its signal handlers without SA_RESTART, so Ctrl+C can break off this
    // wait; retrying still reaps the child.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = "Cannot wait for " + args[0] + ": " + std::strerror(errno);
            return false;
        }
    }
    // True means only that the child ran and was waited for; the caller judges status.
    return true;
}

} // namespace

std::string PictureProgram(std::string& error) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        error = "Cannot find where korvane-cli lies, so not " + std::string(kRendererName) +
                " either: " + ec.message();
        return {};
    }
    const std::filesystem::path dir = self.parent_path();
    // For /usr/bin/korvane-cli this tries /usr/bin/korvane-picture, then
    // /usr/libexec/korvane/korvane-picture; the first executable one wins.
    for (const std::filesystem::path& candidate :
         {dir / kRendererName, (dir / ".." / "libexec" / "korvane" / kRendererName)}) {
        const std::filesystem::path p = candidate.lexically_normal();
        if (::access(p.c_str(), X_OK) == 0)
            return p.string();
    }
    error = std::string(kRendererName) + ", which draws the pictures, is neither beside " +
            self.string() + " nor in " +
            (dir / ".." / "libexec" / "korvane").lexically_normal().string() +
            " (it is built with the windowed program)";
    return {};
}

bool WritePictureFile(CKorvaneDoc& doc, const PictureJob& job, std::string& error) {
    const std::string program = PictureProgram(error);
    if (program.empty())
        return false;
    // Lives until this function returns, so the copy is still there while the child reads it and
    // goes on every path out.
    CPrivateDir dir;
    if (dir.Path().empty()) {
        error =
            std::string("Cannot make a temporary folder for the picture: ") + std::strerror(errno);
        return false;
    }
    const std::string copy = dir.Path() + "/picture.KRVN";
    if (!doc.OnSaveDocument(copy, error))
        return false;
    std::vector<std::string> args{program,
                                  copy,
                                  job.path,
                                  "--format",
                                  job.svg ? "svg" : "png",
                                  "--width",
                                  std::to_string(job.width)};
    if (job.first >= 0)
        args.insert(args.end(),
                    {"--range", std::to_string(job.first) + ":" + std::to_string(job.last)});
    // The period is passed as an argument because a saved document keeps it in a separate file
    // beside it, and none is written for this copy. Seventeen significant digits bring back the
    // same double: 0.1 goes out as 0.10000000000000001.
    if (const std::optional<double>& period = doc.SamplePeriod()) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", *period);
        args.insert(args.end(), {"--sample-period", text});
    }
    if (job.printTheme)
        args.push_back("--print-theme");
    int status = 0;
    std::string said;
    if (!Run(args, status, said, error))
        return false;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    said = Trimmed(said);
    // The renderer's own words come first. A silent child killed by signal 9 gives "ended by
    // signal 9", one that exits with 3 "ended with status 3".
    error = !said.empty() ? said
            : WIFSIGNALED(status)
                ? program + " ended by signal " + std::to_string(WTERMSIG(status))
                : program + " ended with status " + std::to_string(WEXITSTATUS(status));
    return false;
}
