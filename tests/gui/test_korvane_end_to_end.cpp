// SPDX-License-Identifier: GPL-3.0-or-later
// The windowed program as a user starts it: `korvane --simulate` on its own X server inside a
// private network namespace. The chooser offers the simulated analyzer, Return takes it, and
// the waveforms on screen follow the captures; Exit from the File menu ends the program. A
// document named on the command line opens with it, and the Navigate toolbar's keys move its
// marker from edge to edge.
//
// No wait here has a deadline: each ends when what it waits for is on the screen, or when
// korvane has ended. ctest's time-out ends a hang; before that, a wait that lasts long says
// what it waits for and where korvane's threads stand.
#include "model/KorvaneDoc.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/SpawnLogged.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kPollMs = 100;
// An input that shows no effect after this long was lost (sent to a window not yet mapped or
// focused): it is sent again. A resend costs time and decides nothing.
constexpr int kResendMs = 3000;
// After this long on one wait the test reports once what it waits for, and waits on.
constexpr int kReportMs = 60000;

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

// The status pid ended with, waiting for as long as it runs.
int WaitExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The entry directly under /tmp that holds path (after links are followed); empty when path
// lies elsewhere.
std::string TmpEntry(const std::string& path) {
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr)
        return {};
    const std::string p = real;
    if (p.rfind("/tmp/", 0) != 0)
        return {};
    return p.substr(5, p.find('/', 5) - 5);
}

[[noreturn]] void Fatal(const std::string& what) {
    std::perror(("FATAL: " + what).c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

struct Window {
    std::string id;
    QRect rect; // on the screen
};

// A visible window with exactly this title, and where it is.
bool FindVisible(const std::string& title, Window& w) {
    const std::string shell = Output("xdotool search --onlyvisible --name '^" + title +
                                     "$' getwindowgeometry --shell 2>/dev/null");
    std::map<std::string, std::string> values;
    size_t pos = 0;
    while (pos < shell.size()) {
        size_t end = shell.find('\n', pos);
        std::string line = shell.substr(pos, end - pos);
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end == std::string::npos ? shell.size() : end + 1;
    }
    if (values.count("WINDOW") == 0 || std::atoi(values["WIDTH"].c_str()) <= 0)
        return false;
    w.id = values["WINDOW"];
    w.rect = QRect(std::atoi(values["X"].c_str()), std::atoi(values["Y"].c_str()),
                   std::atoi(values["WIDTH"].c_str()), std::atoi(values["HEIGHT"].c_str()));
    return true;
}

bool Gone(const std::string& title) {
    Window w;
    return !FindVisible(title, w);
}

// Whether a window of korvane's other than main is shown: an open menu is a window of its own
// (it carries no title that a search by name finds).
bool OtherWindowShown(const Window& main) {
    const std::string ids = Output("xdotool search --onlyvisible --class '^korvane$' 2>/dev/null");
    size_t pos = 0;
    while (pos < ids.size()) {
        const size_t end = ids.find('\n', pos);
        const std::string id = ids.substr(pos, end - pos);
        if (!id.empty() && id != main.id)
            return true;
        pos = end == std::string::npos ? ids.size() : end + 1;
    }
    return false;
}

// Gives w the keyboard; true once the server says it has it.
bool Focus(const Window& w) {
    RunStatus("xdotool windowfocus --sync " + w.id + " 2>/dev/null");
    std::string focused = Output("xdotool getwindowfocus 2>/dev/null");
    while (!focused.empty() && focused.back() == '\n')
        focused.pop_back();
    return focused == w.id;
}

// The traces of the main window's view: right of the name column, above the status bar.
struct TraceArea {
    int left = 0, right = 0, bottom = 0;
    QRect chooser; // covered by the chooser in the picture taken before the first capture

    explicit TraceArea(const Window& main, const Window& dialog)
        : left(main.rect.x() + 110), right(main.rect.right() - 20), bottom(main.rect.bottom() - 40),
          chooser(dialog.rect) {}

    bool Counts(int x, int y) const { return !chooser.contains(x, y); }
    // How many counted pixels of row y are black, and how many are counted.
    std::pair<int, int> Black(const QImage& screen, int y) const {
        int black = 0, counted = 0;
        for (int x = left; x < right; ++x) {
            if (!Counts(x, y))
                continue;
            ++counted;
            black += screen.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
        }
        return {black, counted};
    }
};

// Where the traces begin in the picture of the empty view: below the frame's bars (the first
// row that is black almost across the view), the header band and the rulers (the rows that
// are lit almost across). -1 unless the view is drawn and holds no trace yet: every counted
// pixel from there down to the status bar black.
int TracesTop(const QImage& screen, const TraceArea& a, int top) {
    int lastBand = -1;
    for (int y = top; y < a.bottom; ++y) {
        const auto [black, counted] = a.Black(screen, y);
        if (counted > 0 && black < counted / 10)
            lastBand = y;
    }
    if (lastBand < 0)
        return -1;
    for (int row = lastBand + 1; row < a.bottom; ++row) {
        const auto [black, counted] = a.Black(screen, row);
        if (black != counted)
            return -1;
    }
    return lastBand + 1;
}

int ViewTop(const QImage& screen, const Window& main, const TraceArea& a) {
    for (int y = main.rect.y(); y < a.bottom; ++y) {
        const auto [black, counted] = a.Black(screen, y);
        if (counted > 0 && black > counted * 9 / 10)
            return y;
    }
    return -1;
}

// Counted pixels of the traces that differ between two pictures of the screen.
int Changed(const QImage& before, const QImage& now, const TraceArea& a, int top) {
    int changed = 0;
    for (int y = top; y < a.bottom; ++y)
        for (int x = a.left; x < a.right; ++x)
            changed += a.Counts(x, y) && before.pixel(x, y) != now.pixel(x, y) ? 1 : 0;
    return changed;
}

class KorvaneWindowTest : public testing::Test {
protected:
    // A /tmp of the test's own: the X server's sockets and lock files meet no other display
    // on this host. The network namespace already made gives the right to do so. A checkout
    // under /tmp stays where it was: its entry of the old /tmp is bound into the new one, so
    // the program, its build tree and the test's working folder are still found.
    static void SetUpTestSuite() {
        std::vector<std::string> keep;
        char cwd[PATH_MAX];
        for (const std::string& path :
             {std::string(KORVANE_BIN), std::string(getcwd(cwd, sizeof cwd) ? cwd : "")}) {
            const std::string entry = TmpEntry(path);
            if (!entry.empty() && std::find(keep.begin(), keep.end(), entry) == keep.end())
                keep.push_back(entry);
        }
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            Fatal("cannot give the test its own mounts");
        // Opened in this namespace before it is covered: a bind needs a source mounted here.
        const int oldTmp = open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (oldTmp < 0 || mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0)
            Fatal("cannot give the test a private /tmp");
        for (const std::string& entry : keep) {
            const std::string target = "/tmp/" + entry;
            const std::string source = "/proc/self/fd/" + std::to_string(oldTmp) + "/" + entry;
            if (mkdir(target.c_str(), 0755) != 0 ||
                mount(source.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
                Fatal("cannot keep " + target + " under the private /tmp");
        }
        close(oldTmp);
    }

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Without them every wait below would last until ctest's time-out.
        for (const char* tool : {"xdotool", "import"})
            ASSERT_EQ(RunStatus(std::string("command -v ") + tool + " >/dev/null"), 0)
                << tool << " is needed (scripts/install-deps.sh installs it)";
        // The X server picks a free display and says which. It may write to the pipe more
        // than once, and a write nobody can read is fatal to it: the pipe stays open.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::vector<std::string> xvfb = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                         "-screen",   "0",          "1280x800x24",
                                         "-nolisten", "tcp",        "-noreset"};
        m_xvfb = SpawnKeepingFd(xvfb, fds[0]);
        close(fds[1]);
        m_displayPipe = fds[0];
        ASSERT_GT(m_xvfb, 0) << "Xvfb cannot be started";
        // Only the server holds the write end: it names the display or, ending, closes it.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, -1) == 1) {
            char buf[32] = {};
            ssize_t n = read(fds[0], buf, sizeof buf - 1);
            if (n > 0)
                number.assign(buf, size_t(n));
        }
        while (!number.empty() && (number.back() == '\n'))
            number.pop_back();
        ASSERT_FALSE(number.empty()) << "Xvfb named no display (is it installed?)";
        m_display = ":" + number;
        setenv("DISPLAY", m_display.c_str(), 1);
        // The suite runs the other window tests offscreen; this one needs the real display.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // Settings and recent files stay in the test's own directory.
        setenv("XDG_CONFIG_HOME", m_dir.path().toUtf8().constData(), 1);
    }

    void TearDown() override {
        if (m_korvane > 0 && !KorvaneEnded()) {
            // Still running when it should have ended: where each of its threads stands.
            PrintStacks();
            kill(m_korvane, SIGKILL);
            WaitExit(m_korvane);
        }
        if (m_xvfb > 0) {
            kill(m_xvfb, SIGTERM);
            WaitExit(m_xvfb);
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

    // Whether korvane has ended; its status is then kept, and its id too, for the report.
    bool KorvaneEnded() {
        if (m_korvaneStatus >= 0)
            return true;
        int status = 0;
        if (waitpid(m_korvane, &status, WNOHANG) != m_korvane)
            return false;
        m_korvaneStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    std::string Log() const { return Output("cat " + m_dir.filePath("korvane.log").toStdString()); }

    void PrintStacks() {
        if (RunStatus("command -v gdb >/dev/null") == 0)
            std::printf("%s\n", Output("gdb -p " + std::to_string(m_korvane) +
                                       " -batch -ex 'thread apply all bt' 2>&1")
                                    .c_str());
    }

    // Polls until done() holds; calls again() whenever kResendMs pass without that. False
    // when korvane ended first.
    template <class Done, class Again> bool Await(const std::string& what, Done done, Again again) {
        for (int waited = 0; !done(); waited += kPollMs) {
            if (KorvaneEnded())
                return done();
            if (waited == kReportMs) {
                std::printf("still waiting for %s; korvane said:\n%s\n", what.c_str(),
                            Log().c_str());
                PrintStacks();
            }
            usleep(kPollMs * 1000);
            if (waited > 0 && waited % kResendMs == 0)
                again();
        }
        return true;
    }
    template <class Done> bool Await(const std::string& what, Done done) {
        return Await(what, done, [] {});
    }

    QImage Screen() {
        const std::string path = m_dir.filePath("screen.png").toStdString();
        if (RunStatus("import -display " + m_display + " -window root " + path) != 0)
            return {};
        return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    }

    // What a test has once korvane follows the simulated analyzer's captures.
    struct Following {
        Window main, chooser;
        int tracesTop = -1; // the first row of the traces on the screen
        QImage first;       // the screen with the first capture on it
    };

    // Starts `korvane --simulate`, takes the simulated analyzer in the chooser and waits for
    // the first capture on the screen.
    void StartFollowing(Following& f) {
        m_korvane =
            SpawnLogged({KORVANE_BIN, "--simulate"}, m_dir.filePath("korvane.log").toStdString());
        ASSERT_GT(m_korvane, 0);

        // The frame is shown before the chooser; neither has a capture to show before the
        // f.chooser is answered, since the worker starts only then.
        ASSERT_TRUE(Await("the chooser", [&] { return FindVisible("Select FPGA", f.chooser); }))
            << "korvane ended; it said:\n"
            << Log();
        ASSERT_TRUE(
            Await("the main window", [&] { return FindVisible("Korvane1 - Korvane", f.main); }))
            << "korvane ended; it said:\n"
            << Log();
        const TraceArea area(f.main, f.chooser);
        QImage before;
        int top = -1;
        ASSERT_TRUE(Await("the empty view",
                          [&] {
                              before = Screen();
                              if (before.isNull() || (top = ViewTop(before, f.main, area)) < 0)
                                  return false;
                              return (f.tracesTop = TracesTop(before, area, top)) >= 0;
                          }))
            << "korvane ended; it said:\n"
            << Log();
        // The menu bar and the toolbar are drawn above the view, the rulers above the traces.
        EXPECT_GT(top, f.main.rect.y() + 40);
        EXPECT_GT(f.tracesTop, top);

        // The simulated analyzer's button has the focus inside the chooser; Return takes it once
        // the chooser has the keyboard.
        auto answer = [&] {
            if (Focus(f.chooser))
                RunStatus("xdotool key Return");
        };
        answer();
        ASSERT_TRUE(Await(
            "the chooser to close", [&] { return Gone("Select FPGA"); }, answer))
            << "korvane ended; it said:\n"
            << Log();

        ASSERT_TRUE(Await("a capture on the screen",
                          [&] {
                              QImage screen = Screen();
                              if (screen.isNull() ||
                                  Changed(before, screen, area, f.tracesTop) < 500)
                                  return false;
                              f.first = screen;
                              return true;
                          }))
            << "korvane ended; it said:\n"
            << Log();
    }

    // Opens a menu of main's with its key and chooses an item with the item's key. The item's
    // key is sent again only while the menu is still open, so a command that toggles runs once.
    void MenuCommand(const Window& main, const std::string& menu, const std::string& menuKey,
                     const std::string& itemKey) {
        auto open = [&] {
            if (Focus(main))
                RunStatus("xdotool key " + menuKey);
        };
        open();
        ASSERT_TRUE(Await(
            menu, [&] { return OtherWindowShown(main); }, open))
            << "korvane ended; it said:\n"
            << Log();
        auto choose = [&] {
            if (OtherWindowShown(main))
                RunStatus("xdotool key " + itemKey);
        };
        choose();
        Await(
            menu + " to close", [&] { return KorvaneEnded() || !OtherWindowShown(main); }, choose);
    }

    // The screen once nothing changes on it: two pictures in a row agree in the traces.
    QImage Settled(const TraceArea& a, int top) {
        QImage last = Screen();
        Await("the traces to settle", [&] {
            QImage now = Screen();
            const bool same = !now.isNull() && !last.isNull() && Changed(last, now, a, top) == 0;
            last = now;
            return same;
        });
        return last;
    }

    QTemporaryDir m_dir;
    std::string m_display;
    int m_displayPipe = -1;
    pid_t m_xvfb = -1;
    pid_t m_korvane = -1;
    int m_korvaneStatus = -1; // its exit status once it has ended
};

TEST_F(KorvaneWindowTest, SimulatedCapturesAppearAndFollowEachOther) {
    Following f;
    ASSERT_NO_FATAL_FAILURE(StartFollowing(f));
    const Window& main = f.main;
    const int tracesTop = f.tracesTop;

    // The next capture redraws the traces, the chooser's place included.
    const TraceArea whole(main, Window{});
    ASSERT_TRUE(Await("the next capture on the screen",
                      [&] {
                          QImage screen = Screen();
                          return !screen.isNull() && Changed(f.first, screen, whole, tracesTop) > 0;
                      }))
        << "korvane ended; it said:\n"
        << Log();

    // File, Exit: the program stops its worker and ends normally.
    ASSERT_NO_FATAL_FAILURE(MenuCommand(main, "the File menu", "alt+f", "x"));
    Await("korvane to end", [&] { return KorvaneEnded(); });
    EXPECT_EQ(m_korvaneStatus, 0) << "korvane said:\n" << Log();
}

// The history of captures as a user steps through it: with Run off, Previous Capture shows an
// older capture in place of the latest, and Latest Capture brings the latest back, pixel for
// pixel. The shortcuts reach the History toolbar's actions through the window as keys do.
TEST_F(KorvaneWindowTest, PreviousCaptureShowsAnOlderOneAndLatestReturns) {
    Following f;
    ASSERT_NO_FATAL_FAILURE(StartFollowing(f));
    const TraceArea whole(f.main, Window{});

    ASSERT_NO_FATAL_FAILURE(MenuCommand(f.main, "the Trig menu", "alt+t", "r"));
    // A capture already on its way may still arrive after Run is off.
    const QImage latest = Settled(whole, f.tracesTop);
    ASSERT_FALSE(latest.isNull());

    // Pressed again when it seems lost, Previous Capture steps further back: still older.
    auto previous = [&] {
        if (Focus(f.main))
            RunStatus("xdotool key ctrl+alt+Left");
    };
    previous();
    ASSERT_TRUE(Await(
        "an older capture on the screen",
        [&] {
            QImage screen = Screen();
            return !screen.isNull() && Changed(latest, screen, whole, f.tracesTop) > 500;
        },
        previous))
        << "korvane ended; it said:\n"
        << Log();

    auto toLatest = [&] {
        if (Focus(f.main))
            RunStatus("xdotool key ctrl+alt+End");
    };
    toLatest();
    ASSERT_TRUE(Await(
        "the latest capture back on the screen",
        [&] {
            QImage screen = Screen();
            return !screen.isNull() && Changed(latest, screen, whole, f.tracesTop) == 0;
        },
        toLatest))
        << "korvane ended; it said:\n"
        << Log();

    ASSERT_NO_FATAL_FAILURE(MenuCommand(f.main, "the File menu", "alt+f", "x"));
    Await("korvane to end", [&] { return KorvaneEnded(); });
    EXPECT_EQ(m_korvaneStatus, 0) << "korvane said:\n" << Log();
}

// The real program, keys from the X server: Next Edge (Alt+Right) twice on a document whose
// first signal changes at 5, 15, 25 ... puts Marker 1 at 15, which File, Save writes beside
// the document.
TEST_F(KorvaneWindowTest, NextEdgeMovesTheMarkerThatSaveKeepsBesideTheDocument) {
    const QString path = m_dir.filePath("edges.KRVN");
    {
        CKorvaneDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.RemoveAllSignals();
        std::vector<uint32_t> values(4096);
        for (uint32_t i = 0; i < values.size(); ++i)
            values[i] = ((i + 5) / 10) & 1;
        CSignal* strobe = &doc.AppendSignal();
        strobe->m_name = u"strobe";
        strobe->SetField(0, 1);
        strobe->SetValues(values.data(), int32_t(values.size()));
        std::string error;
        ASSERT_TRUE(doc.OnSaveDocument(path.toStdString(), error)) << error;
    }
    m_korvane = SpawnLogged({KORVANE_BIN, "--simulate", path.toStdString()},
                            m_dir.filePath("korvane.log").toStdString());
    ASSERT_GT(m_korvane, 0);

    // The pointer away from the window: no tooltip comes up over the traces.
    RunStatus("xdotool mousemove 1279 799");
    // No analyzer is taken: the document keeps its own values.
    Window chooser, main;
    ASSERT_TRUE(Await("the chooser", [&] { return FindVisible("Select FPGA", chooser); }))
        << "korvane ended; it said:\n"
        << Log();
    auto cancel = [&] {
        if (Focus(chooser))
            RunStatus("xdotool key Escape");
    };
    cancel();
    ASSERT_TRUE(Await(
        "the chooser to close", [&] { return Gone("Select FPGA"); }, cancel))
        << "korvane ended; it said:\n"
        << Log();
    ASSERT_TRUE(Await("the main window", [&] { return FindVisible("edges.KRVN - Korvane", main); }))
        << "korvane ended; it said:\n"
        << Log();
    const TraceArea area(main, Window{});
    int top = -1;
    QImage before;
    ASSERT_TRUE(Await("the view",
                      [&] {
                          before = Screen();
                          return !before.isNull() && (top = ViewTop(before, main, area)) >= 0;
                      }))
        << "korvane ended; it said:\n"
        << Log();

    // Each press shows: the marker moves over the traces. A press that shows nothing was lost
    // and is sent again; one that arrived is never repeated.
    for (int press = 0; press < 2; ++press) {
        auto next = [&] {
            if (Focus(main))
                RunStatus("xdotool key alt+Right");
        };
        next();
        QImage after;
        ASSERT_TRUE(Await(
            "the marker to move",
            [&] {
                after = Screen();
                return !after.isNull() && Changed(before, after, area, top) > 0;
            },
            next))
            << "korvane ended; it said:\n"
            << Log();
        before = after;
    }

    // File, Save: the marker goes into the file beside the document.
    const QString sidecar = path + ".korvane";
    ASSERT_NO_FATAL_FAILURE(MenuCommand(main, "the File menu", "alt+f", "s"));
    QJsonObject saved;
    ASSERT_TRUE(Await("the file beside the document to be complete", [&] {
        QFile file(sidecar);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        saved = QJsonDocument::fromJson(file.readAll()).object();
        return saved.contains("marker1");
    }));
    EXPECT_EQ(saved.value("marker1").toInt(), 15);

    ASSERT_NO_FATAL_FAILURE(MenuCommand(main, "the File menu", "alt+f", "x"));
    Await("korvane to end", [&] { return KorvaneEnded(); });
    EXPECT_EQ(m_korvaneStatus, 0) << "korvane said:\n" << Log();
}

} // namespace
