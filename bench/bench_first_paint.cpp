// SPDX-License-Identifier: GPL-3.0-or-later
// How soon the real program shows a small document: `korvane --simulate doc.KRVN` launched on
// an X server of its own (Xvfb, 1920 x 1080), timed from the launch to the first moment its
// window's pixels are on the screen. The reference in the same run is GTKWave launched on the
// same capture's value change dump, timed the same way. The figure is korvane's time over
// GTKWave's (the goal: at most 1.5); each side's time is the median of its launches.
//
// "On the screen" is the first look at the top of the screen that finds more than a few
// thousand pixels other than the black root: whatever a window shows first counts, so a
// toolkit that clears its window to a colour when it maps counts from there.
//
// The programs run in this benchmark's private network namespace when it may make one, with
// loopback alone: --simulate restricts korvane's discovery to 127.0.0.1 in any case.
// `--launches=N` sets the launches per side (default 10; 1 for a smoke run).

#include "bench/BenchArgs.h"
#include "bench/CounterWords.h"
#include "bench/PrivateNetwork.h"
#include "bench/RatioReporter.h"
#include "model/KorvaneDoc.h"
#include "model/VcdWriter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The band looked at: the top of the screen, where both windows put their menus and bars.
constexpr int kBand = 320;
constexpr int kShownPixels = 4000;

struct Run {
    std::vector<double> seconds;
    bool failed = false;
};
Run g_korvane, g_gtkwave;
int g_launches = 10;

std::string g_dir;
std::string g_document, g_dump;
int g_display = -1;
pid_t g_server = -1;
Display* g_x = nullptr;

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& x : extraEnv)
            replaced |= entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1);
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The number of pixels of the band that are not black.
int ShownPixels() {
    XImage* image = XGetImage(g_x, DefaultRootWindow(g_x), 0, 0, kWidth, kBand, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    int shown = 0;
    for (int y = 0; y < kBand; ++y)
        for (int x = 0; x < kWidth; ++x)
            shown += (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return shown;
}

bool StartServerOnce() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string fd = std::to_string(pipeFds[1]);
    const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    // Local connections only; a black root, so that any window's pixels stand out.
    std::vector<std::string> args = {"Xvfb",      "-displayfd", fd,    "-screen", "0",       screen,
                                     "-nolisten", "tcp",        "-br", "-ac",     "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&g_server, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
        g_server = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    char text[16] = {};
    const ssize_t n = g_server > 0 ? read(pipeFds[0], text, sizeof text - 1) : -1;
    close(pipeFds[0]);
    if (n <= 0)
        return false;
    g_display = std::atoi(text);
    g_x = XOpenDisplay((":" + std::to_string(g_display)).c_str());
    return g_x != nullptr;
}

// A server that could not take the display it chose (another one started at that moment)
// ends at once: the next try chooses another.
bool StartServer() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (StartServerOnce())
            return true;
        if (g_server > 0) {
            kill(g_server, SIGTERM);
            waitpid(g_server, nullptr, 0);
            g_server = -1;
        }
    }
    return false;
}

void StopServer() {
    if (g_x != nullptr)
        XCloseDisplay(g_x);
    if (g_server > 0) {
        kill(g_server, SIGTERM);
        waitpid(g_server, nullptr, 0);
    }
}

// The small document: eight byte-wide signals over 4096 samples of counting words, saved as a
// document and as the same signals' dump.
bool MakeFiles() {
    g_dir = std::filesystem::temp_directory_path() /
            ("korvane-first-paint-" + std::to_string(getpid()));
    std::filesystem::create_directories(g_dir + "/home");
    g_document = g_dir + "/small.KRVN";
    g_dump = g_dir + "/small.vcd";
    const std::vector<uint32_t> words = CounterWords(4096);
    CKorvaneDoc doc;
    doc.OnNewDocument();
    doc.RemoveAllSignals();
    for (int i = 0; i < 8; ++i) {
        CSignal* s = &doc.AppendSignal();
        s->m_name = u"byte" + std::u16string(1, char16_t(u'0' + i));
        s->SetField(i < 2 ? i * 8 : 16 + i, i < 2 ? 8 : 1);
    }
    if (!doc.TakeCapture(CaptureOf(words)))
        return false;
    std::string error;
    return doc.OnSaveDocument(g_document, error) && CVcdWriter::Write(doc.Signals(), g_dump, error);
}

// One launch: the time from the spawn to the first look that finds the window on the screen;
// negative when the program ended, or showed nothing within a minute.
double Launch(const std::vector<std::string>& args) {
    const std::vector<std::string> env = {
        "DISPLAY=:" + std::to_string(g_display), "QT_QPA_PLATFORM=xcb", "HOME=" + g_dir + "/home",
        "XDG_CONFIG_HOME=" + g_dir + "/home/.config", "QT_SCALE_FACTOR=1"};
    // Both start from nothing the last launch left: no kept window place, no settings.
    std::filesystem::remove_all(g_dir + "/home/.config");
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn(args, env);
    if (pid < 0)
        return -1;
    double seconds = -1;
    for (;;) {
        if (ShownPixels() > kShownPixels) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return -1;
        if (Clock::now() - start > std::chrono::seconds(60))
            break;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // The next launch starts on a black screen again.
    while (ShownPixels() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return seconds;
}

void Measure(benchmark::State& state, Run& run, const std::vector<std::string>& args) {
    if (g_x == nullptr) {
        state.SkipWithError("no X server (Xvfb) to draw on");
        run.failed = true;
        return;
    }
    for (auto _ : state) {
        const double seconds = Launch(args);
        if (seconds < 0) {
            state.SkipWithError("the program ended or never showed its window");
            run.failed = true;
            return;
        }
        run.seconds.push_back(seconds);
        state.SetIterationTime(seconds);
    }
}

void BM_GtkWave(benchmark::State& state) {
    Measure(state, g_gtkwave, {"gtkwave", g_dump});
}

void BM_Korvane(benchmark::State& state) {
    Measure(state, g_korvane, {KORVANE_BIN, "--simulate", g_document});
}

double Median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--launches=", 11) == 0) {
            g_launches = std::max(1, std::atoi(argv[i] + 11));
            TakeArgument(argc, argv, i);
        }
    }
    TryPrivateNetwork();
    if (!MakeFiles()) {
        std::fprintf(stderr, "cannot write the small document and its dump\n");
        return 1;
    }
    if (!StartServer())
        std::fprintf(stderr, "cannot start Xvfb\n");
    // One launch of each before the figures: the first ones read the programs from the disk.
    if (g_x != nullptr) {
        Launch({"gtkwave", g_dump});
        Launch({KORVANE_BIN, "--simulate", g_document});
    }
    // Registered here: the number of launches depends on the command line. Each launch is one
    // iteration, timed by hand.
    BENCHMARK(BM_GtkWave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(g_launches);
    BENCHMARK(BM_Korvane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(g_launches);
    const int rc = RunAndReport(argc, argv, [](const RatioReporter&) {});
    StopServer();
    std::filesystem::remove_all(g_dir);
    const double korvane = Median(g_korvane.seconds);
    const double gtkwave = Median(g_gtkwave.seconds);
    if (korvane < 0 || gtkwave < 0)
        return 1;
    const auto list = [](const std::vector<double>& v) {
        std::string text;
        for (double s : v)
            text += " " + std::to_string(static_cast<int>(s * 1e3));
        return text;
    };
    std::printf("launches (ms): korvane%s; GTKWave%s\n", list(g_korvane.seconds).c_str(),
                list(g_gtkwave.seconds).c_str());
    std::printf("first paint of a small document, median of %zu launches: korvane %.0f ms, "
                "GTKWave %.0f ms; korvane / GTKWave = %.2f (goal: at most 1.5)\n",
                g_korvane.seconds.size(), korvane * 1e3, gtkwave * 1e3, korvane / gtkwave);
    return rc;
}
