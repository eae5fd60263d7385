#include "platform/runloop/run_loop.h"
#include "platform/system/process_start.h"

#include "child_mode.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every test process gets a private HOME and private XDG folders, so no test
// reads or writes the user's real settings, caches, data or state, nor what
// libraries keep in HOME itself (plug-ins write their caches there). Child
// processes that tests start inherit the same folders; only the process that
// made them removes them. tests/sandboxed.sh makes the same folders for a
// test run by ctest, before this process starts.
std::string gSandbox;

void RemoveSandbox()
{
    std::error_code ignored;
    std::filesystem::remove_all(gSandbox, ignored);
}

void MakeSandbox()
{
    if (std::getenv("KLANGOR_TEST_SANDBOX"))
        return;
    char pattern[] = "/tmp/klangor-test-XXXXXX";
    if (!mkdtemp(pattern))
        return;
    gSandbox = pattern;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        std::string folder = gSandbox + "/" + name;
        std::filesystem::create_directories(folder);
        setenv(name, folder.c_str(), 1);
    }
    setenv("KLANGOR_TEST_SANDBOX", gSandbox.c_str(), 1);
    std::atexit(RemoveSandbox);
}

#if defined(__SANITIZE_ADDRESS__)
// ALSA loads its plugins (and through them codec libraries whose start-up
// code allocates for the life of the process) while PortAudio lists devices,
// then unloads them: the leak check would meet allocations from unknown
// modules that no suppression can name. Loaded here for good, they keep
// their names in the leak report.
void KeepSoundPluginsLoaded()
{
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::directory_iterator("/usr/lib/x86_64-linux-gnu/alsa-lib", ignored))
        if (entry.path().extension() == ".so")
            dlopen(entry.path().c_str(), RTLD_NOW | RTLD_NODELETE);
}
#endif

// KLANGOR_TEST_WATCHDOG=N: a test process still running after N seconds
// prints every thread's stack and aborts, so a hang shows where it stuck
// before the runner's own time limit kills it without a word.
void StartWatchdog()
{
    const char* value = std::getenv("KLANGOR_TEST_WATCHDOG");
    const int seconds = value ? std::atoi(value) : 0;
    if (seconds <= 0)
        return;
    // The debugger is our child; Yama lets only ancestors trace unless told.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::fprintf(stderr, "\n*** still running after %d s; the threads' stacks:\n", seconds);
        const std::string command = "gdb -p " + std::to_string(getpid()) +
                                    " -batch -nx -ex 'thread apply all bt 30' 1>&2 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "(gdb could not attach)\n");
        std::abort();
    }).detach();
}

} // namespace

int main(int argc, char** argv)
{
    // A test started as a helper program ("<program> -exe MODE", the form
    // the program runs its helpers in) whose binary has no such mode: run
    // the whole suite instead and its forked lock holders and servers would
    // outlive the test that started it.
    if (argc >= 2 && std::string(argv[1]) == "-exe") {
        std::fprintf(stderr, "this test program has no run mode \"%s\"\n", argc >= 3 ? argv[2] : "");
        return 1;
    }
    // Tests see the same "C" numeric locale the program starts with unless a test sets another.
    std::setlocale(LC_ALL, "C");
    MakeSandbox();
    // The virtual display of the GUI tests has no accessibility bus: GTK's
    // bridge to it would only fail to connect and keep what it allocated.
    setenv("NO_AT_BRIDGE", "1", 0);
    // The same process-wide start as the program's (SIGPIPE ignored).
    platform::SetUpProcessSignals();
    platform::RunLoop::MarkMainThread();
    // A fresh process that runs one registered check only (child_mode.h).
    if (argc >= 3 && std::string(argv[1]) == "--child-mode") {
        const auto entry = childmode::Registry().find(argv[2]);
        if (entry == childmode::Registry().end()) {
            std::fprintf(stderr, "this test program has no child mode \"%s\"\n", argv[2]);
            return 126;
        }
        return entry->second(std::vector<std::string>(argv + 3, argv + argc));
    }
    testing::InitGoogleTest(&argc, argv);
    StartWatchdog();
#if defined(__SANITIZE_ADDRESS__)
    KeepSoundPluginsLoaded();
#endif
    return RUN_ALL_TESTS();
}
