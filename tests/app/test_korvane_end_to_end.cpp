// The windowed program as a user starts it: `korvane --simulate` on its own X server inside a
// private network namespace. The chooser offers the simulated analyzer, Return takes it, and
// the waveforms on screen follow the captures; Exit from the File menu ends the program.
#include "tests/support/NetNamespace.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Generous bounds on waiting for the program; the test fails when they run out.
constexpr int kPatienceMs = 60000;
constexpr int kPollMs = 100;

pid_t Spawn(const std::vector<std::string>& args, const std::string& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p) != nullptr)
            text += buf;
        pclose(p);
    }
    return text;
}

// Waits for pid to end; its exit status, or -1 when it is still running after ms.
int WaitExit(pid_t pid, int ms) {
    for (int waited = 0; waited <= ms; waited += kPollMs) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(kPollMs * 1000);
    }
    return -1;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class KorvaneWindowTest : public testing::Test {
protected:
    // A /tmp of the test's own: the X server's sockets and lock files meet no other display
    // on this host. The network namespace already made gives the right to do so.
    static void SetUpTestSuite() {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) {
            std::perror("FATAL: cannot give the test a private /tmp");
            std::_Exit(2);
        }
    }

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The X server picks a free display and says which. It may write to the pipe more
        // than once, and a write nobody can read is fatal to it: the pipe stays open.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::vector<std::string> xvfb = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                         "-screen",   "0",          "1280x800x24",
                                         "-nolisten", "tcp",        "-noreset"};
        m_xvfb = SpawnKeepingFd(xvfb, fds[0]);
        close(fds[1]);
        ASSERT_GT(m_xvfb, 0) << "Xvfb cannot be started";
        pollfd p{fds[0], POLLIN, 0};
        std::string number;
        if (poll(&p, 1, kPatienceMs) == 1) {
            char buf[32] = {};
            ssize_t n = read(fds[0], buf, sizeof buf - 1);
            if (n > 0)
                number.assign(buf, size_t(n));
        }
        m_displayPipe = fds[0];
        while (!number.empty() && (number.back() == '\n'))
            number.pop_back();
        ASSERT_FALSE(number.empty()) << "Xvfb named no display";
        m_display = ":" + number;
        setenv("DISPLAY", m_display.c_str(), 1);
        // The suite runs the other window tests offscreen; this one needs the real display.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // Settings and recent files stay in the test's own directory.
        setenv("XDG_CONFIG_HOME", m_dir.path().toUtf8().constData(), 1);
    }

    void TearDown() override {
        if (m_korvane > 0 && WaitExit(m_korvane, 0) < 0) {
            // Still running when it should have ended: where each of its threads stands.
            if (RunStatus("command -v gdb >/dev/null") == 0)
                std::printf("%s\n", Output("gdb -p " + std::to_string(m_korvane) +
                                            " -batch -ex 'thread apply all bt' 2>&1")
                                         .c_str());
            kill(m_korvane, SIGKILL);
            WaitExit(m_korvane, kPatienceMs);
        }
        if (m_xvfb > 0) {
            kill(m_xvfb, SIGTERM);
            WaitExit(m_xvfb, kPatienceMs);
        }
        if (m_displayPipe >= 0)
            close(m_displayPipe);
    }

    // Starts args with the pipe's write end open; closes the read end in the child.
    static pid_t SpawnKeepingFd(const std::vector<std::string>& args, int readEnd) {
        pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            close(readEnd);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    // Waits until a window with exactly this title exists; its geometry on the screen.
    bool FindWindow(const std::string& title, Geometry& g) {
        for (int waited = 0; waited <= kPatienceMs; waited += kPollMs) {
            std::string shell = Output("xdotool search --name '^" + title +
                                       "$' getwindowgeometry --shell 2>/dev/null");
            std::map<std::string, int> values;
            size_t pos = 0;
            while (pos < shell.size()) {
                size_t end = shell.find('\n', pos);
                std::string line = shell.substr(pos, end - pos);
                size_t eq = line.find('=');
                if (eq != std::string::npos)
                    values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
                pos = end == std::string::npos ? shell.size() : end + 1;
            }
            if (values.count("WIDTH") != 0 && values["WIDTH"] > 0) {
                g = {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
                return true;
            }
            usleep(kPollMs * 1000);
        }
        return false;
    }

    QImage Screen() {
        const std::string path = m_dir.filePath("screen.png").toStdString();
        if (RunStatus("import -display " + m_display + " -window root " + path) != 0)
            return {};
        return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir m_dir;
    std::string m_display;
    int m_displayPipe = -1;
    pid_t m_xvfb = -1;
    pid_t m_korvane = -1;
};

// The waveform view: the black area below the frame's bars, found as the first row that is
// black almost across the window.
int ViewTop(const QImage& screen, const Geometry& w) {
    for (int y = w.y; y < w.y + w.height; ++y) {
        int black = 0;
        for (int x = w.x; x < w.x + w.width; ++x)
            black += screen.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
        if (black > w.width * 9 / 10)
            return y;
    }
    return -1;
}

// The traces: right of the name column, down to the status bar.
QImage TraceArea(const QImage& screen, const Geometry& w, int top) {
    const int left = w.x + 110, bottom = std::min(top + 400, w.y + w.height - 40);
    return screen.copy(left, top, w.x + w.width - 20 - left, bottom - top);
}

int Lit(const QImage& area) {
    int lit = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            lit += area.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
    return lit;
}

TEST_F(KorvaneWindowTest, SimulatedCapturesAppearAndFollowEachOther) {
    m_korvane = Spawn({KORVANE_BIN, "--simulate"}, m_dir.filePath("korvane.log").toStdString());
    ASSERT_GT(m_korvane, 0);

    Geometry chooser;
    ASSERT_TRUE(FindWindow("Select FPGA", chooser))
        << "the chooser never showed; korvane said:\n"
        << Output("cat " + m_dir.filePath("korvane.log").toStdString());
    // The simulated analyzer's button has the focus.
    ASSERT_EQ(RunStatus("xdotool key Return"), 0);

    Geometry main;
    ASSERT_TRUE(FindWindow("Korvane1 - Korvane", main)) << "no main window with a document";

    QImage first;
    int top = -1;
    for (int waited = 0; waited <= kPatienceMs && first.isNull(); waited += kPollMs) {
        QImage screen = Screen();
        if (!screen.isNull() && (top = ViewTop(screen, main)) >= 0) {
            QImage traces = TraceArea(screen, main, top);
            if (Lit(traces) > 200)
                first = traces;
        }
        if (first.isNull())
            usleep(kPollMs * 1000);
    }
    ASSERT_FALSE(first.isNull()) << "no capture reached the screen";
    // The menu bar and the toolbar are drawn above the view.
    EXPECT_GT(top, main.y + 40);

    bool followed = false;
    for (int waited = 0; waited <= kPatienceMs && !followed; waited += kPollMs) {
        QImage screen = Screen();
        followed = !screen.isNull() && TraceArea(screen, main, top) != first;
        if (!followed)
            usleep(kPollMs * 1000);
    }
    EXPECT_TRUE(followed) << "the waveforms did not follow the next capture";

    // File, Exit: the program stops its worker and ends normally.
    ASSERT_EQ(RunStatus("xdotool search --name '^Korvane1 - Korvane$' windowfocus --sync"), 0);
    ASSERT_EQ(RunStatus("xdotool key alt+f"), 0);
    usleep(300 * 1000);
    ASSERT_EQ(RunStatus("xdotool key x"), 0);
    EXPECT_EQ(WaitExit(m_korvane, kPatienceMs), 0)
        << "korvane said:\n"
        << Output("cat " + m_dir.filePath("korvane.log").toStdString());
    m_korvane = -1;
}

} // namespace
