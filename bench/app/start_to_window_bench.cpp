// Start to first window: the real klangor binary started 10 times, with fresh
// settings (an empty home each time) and with existing settings (one home a
// first, untimed start has filled), beside a plain GTK 3 window program built
// in the same tree (the floor). Each start is timed from just before the spawn
// to the moment the X server maps the program's window with its title; the
// process's processor time (all threads) is read from /proc at that moment.
// The process then gets SIGTERM and must end cleanly before the next start.
//
//   xvfb-run -a -s '-screen 0 1920x1080x24' build/bench/start_to_window_bench
//
// Figures: the manual time is the mean wall time; the counters give the
// median and the largest wall time ("wall_med_ms", "wall_max_ms") and
// processor time ("cpu_med_ms", "cpu_max_ms"). The goal for klangor is the
// first window within 300 ms wall and 400 ms of processor time on an idle
// machine; look at the load (uptime) before trusting a run.

#include "bench/app/klangor_process_helper.h"

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStarts = 10;
constexpr auto kWindowLimit = std::chrono::seconds(60);
constexpr auto kEndLimit = std::chrono::seconds(30);

struct StartFigures
{
    bool ok = false;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    std::string error;
};

std::string WindowTitle(Display* display, Window window)
{
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0; // a window gone before its title was read
}

// Ends the program as a user's logout would and waits for it; false when it
// did not end cleanly within the limit (it is then killed).
bool EndProgram(pid_t pid)
{
    kill(pid, SIGTERM);
    auto end = Clock::now() + kEndLimit;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        if (Clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Starts `program` and waits for its first mapped window titled `title`.
StartFigures StartAndAwaitWindow(Display* display, const std::string& program, const std::string& title)
{
    StartFigures figures;
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True); // drop what earlier runs left

    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    const auto started = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        figures.error = "could not start " + program;
        return figures;
    }
    // Windows mapped before their title was set: their title changes are watched.
    std::vector<Window> untitled;
    const auto limit = started + kWindowLimit;
    while (!figures.ok && Clock::now() < limit) {
        if (!XPending(display)) {
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 50);
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                figures.error = program + " ended before its window";
                return figures;
            }
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        Window window = None;
        if (event.type == MapNotify && event.xmap.event == root) {
            window = event.xmap.window;
        } else if (event.type == PropertyNotify &&
                   std::find(untitled.begin(), untitled.end(), event.xproperty.window) != untitled.end()) {
            window = event.xproperty.window;
        }
        if (window == None)
            continue;
        if (WindowTitle(display, window) == title) {
            figures.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
            figures.cpuSeconds = ProcessCpuSeconds(pid);
            figures.ok = true;
        } else if (event.type == MapNotify) {
            XSelectInput(display, window, PropertyChangeMask);
            untitled.push_back(window);
        }
    }
    if (!figures.ok && figures.error.empty())
        figures.error = "no window titled \"" + title + "\" within the limit";
    if (!EndProgram(pid) && figures.ok) {
        figures.ok = false;
        figures.error = program + " did not end cleanly on SIGTERM";
    }
    XSelectInput(display, root, NoEventMask);
    return figures;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

constexpr const char* kHomeVariables[] = {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "HOME"};

// A home of its own for the started programs; the bench's own variables come
// back with RemoveHome (Xlib finds its authority file through HOME).
std::string MakeHome()
{
    char folder[] = "/tmp/start_to_window_XXXXXX";
    if (!mkdtemp(folder))
        return "";
    for (const char* v : kHomeVariables)
        setenv(v, folder, 1);
    return folder;
}

void RemoveHome(const std::string& home, const std::vector<std::string>& saved)
{
    if (!home.empty())
        (void)system(("rm -rf '" + home + "'").c_str());
    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i].empty())
            unsetenv(kHomeVariables[i]);
        else
            setenv(kHomeVariables[i], saved[i].c_str(), 1);
    }
}

enum class Settings
{
    kFresh,
    kExisting,
    kNone
};

void BM_StartToWindow(benchmark::State& state, const char* name, const char* title, Settings settings)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        state.SkipWithError("no X display");
        return;
    }
    XSetErrorHandler(IgnoreXErrors);
    Screen* screen = DefaultScreenOfDisplay(display);
    if (WidthOfScreen(screen) != 1920 || HeightOfScreen(screen) != 1080) {
        state.SkipWithError("the screen must be 1920 x 1080 (xvfb-run -s '-screen 0 1920x1080x24')");
        XCloseDisplay(display);
        return;
    }
    const std::string program = BuiltProgram(name);
    std::vector<double> wall, cpu;
    std::vector<std::string> saved;
    for (const char* v : kHomeVariables)
        saved.push_back(getenv(v) ? getenv(v) : "");
    std::string home = MakeHome();
    // An untimed first start: the program's files in the page cache and, for
    // existing settings, the settings a first run leaves.
    StartFigures first = StartAndAwaitWindow(display, program, title);
    if (!first.ok) {
        state.SkipWithError(first.error.c_str());
    } else {
        for (auto _ : state) {
            if (settings == Settings::kFresh) {
                RemoveHome(home, {});
                home = MakeHome();
            }
            StartFigures run = StartAndAwaitWindow(display, program, title);
            if (!run.ok) {
                state.SkipWithError(run.error.c_str());
                break;
            }
            wall.push_back(run.wallSeconds);
            cpu.push_back(run.cpuSeconds);
            state.SetIterationTime(run.wallSeconds);
        }
    }
    XCloseDisplay(display);
    RemoveHome(home, saved);
    if (wall.empty())
        return;
    state.counters["wall_med_ms"] = 1000 * Median(wall);
    state.counters["wall_max_ms"] = 1000 * *std::max_element(wall.begin(), wall.end());
    state.counters["cpu_med_ms"] = 1000 * Median(cpu);
    state.counters["cpu_max_ms"] = 1000 * *std::max_element(cpu.begin(), cpu.end());
}

BENCHMARK_CAPTURE(BM_StartToWindow, klangor_fresh_settings, "klangor", "Klangor", Settings::kFresh)
    ->UseManualTime()
    ->Iterations(kStarts)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartToWindow, klangor_existing_settings, "klangor", "Klangor", Settings::kExisting)
    ->UseManualTime()
    ->Iterations(kStarts)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartToWindow, plain_gtk_window, "plain_gtk_window", "Plain GTK window", Settings::kNone)
    ->UseManualTime()
    ->Iterations(kStarts)
    ->Unit(benchmark::kMillisecond);

} // namespace
