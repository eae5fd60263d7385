// The processor share of a real klangor process idling with its main window
// open and no file. Needs an X display and the program built beside the
// benchmarks (xvfb-run -a build/bench/idle_editor_bench). The "cpu_percent"
// counter is the figure: the share of one core the idle editor used; the
// editor is meant to stay under 2 % in a plain build.

#include "app/entry/process_entry.h"
#include "app/startup/process_state.h"
#include "bench/app/klangor_process_helper.h"
#include "core/settings/settings_store.h"
#include "core/threads/single_instance.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr auto kIdle = std::chrono::seconds(3);

template <class F> bool Within(std::chrono::seconds limit, F condition)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void BM_IdleMainWindow(benchmark::State& state)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0]) {
        state.SkipWithError("no X display");
        return;
    }
    // A home of its own, the version recorded as installed: no first-run
    // work or prompt, no network.
    char folder[] = "/tmp/idle_editor_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "HOME"})
        setenv(v, folder, 1);
    WriteSettingString(kSettingsCurrentUser, "Settings", "InstallDate", std::to_string(time(nullptr) + 86400).c_str());
    WriteSettingString(kSettingsCurrentUser, "Settings", "CurrentVersion", kProgramVersionText);

    std::string binary = KlangorBinary();
    char* argv[] = {binary.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv, environ) != 0) {
        state.SkipWithError("klangor did not start");
        return;
    }
    char socket[260] = {};
    GetSingleInstanceSocketPath(socket);
    std::string marker;
    GetRunMarkerPath(marker);
    const bool up = Within(std::chrono::seconds(60), [&] {
        int fd = ConnectToSingleInstance(socket);
        if (fd >= 0)
            close(fd);
        return fd >= 0 && access(marker.c_str(), F_OK) == 0;
    });
    if (!up) {
        state.SkipWithError("klangor did not come up");
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(1)); // the window maps
        double cpu = 0, wall = 0;
        for (auto _ : state) {
            double c0 = ProcessCpuSeconds(pid);
            auto w0 = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(kIdle);
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
            cpu += ProcessCpuSeconds(pid) - c0;
            wall += seconds;
            state.SetIterationTime(seconds);
        }
        state.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
    }
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    (void)system(("rm -rf '" + std::string(folder) + "'").c_str());
}
BENCHMARK(BM_IdleMainWindow)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
