// Under X (xvfb-run): the editor's launch shows the main window frame (a
// snapshot lands in the build folder), real klangor processes hand a second
// start's command line to the running one, and a real klangor follows the
// display's keyboard layout (its idle processor share is measured in
// bench/app/idle_editor_bench.cpp).

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "tests/installed_package.h"

#include "app/entry/process_entry.h"
#include "app/startup/process_state.h"
#include "core/settings/settings_store.h"
#include "core/threads/single_instance.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/window.h"
#include "tests/app/klangor_binary_helper.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/app/program_on_display_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <libgen.h>
#include <limits.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The editor's folders in a temporary home; the installed version is
// recorded as installed, so no first-run work (and no network) happens.
class DelegateGui : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0]) {
            GTEST_SKIP() << "no X display";
        }
        char tmpl[] = "/tmp/delegate_gui_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "HOME"})
            setenv(v, folder_.c_str(), 1);
        MarkInstalledAndCurrent();
        char socket[260];
        ASSERT_TRUE(GetSingleInstanceSocketPath(socket));
        socket_ = socket;
    }
    void TearDown() override
    {
        if (!folder_.empty()) {
            EXPECT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0);
        }
    }

    // folder: the working folder of the new process (empty: this one's).
    pid_t Start(std::vector<std::string> args, const std::string& folder = "")
    {
        std::string binary = KlangorBinary();
        std::vector<char*> argv{binary.data()};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    static int Wait(pid_t pid)
    {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    // Waits at most `seconds` for the process to end; one that is still
    // there is killed, and the answer is -SIGKILL.
    static int WaitOrKill(pid_t pid, int seconds)
    {
        int status = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                Wait(pid);
                return -SIGKILL;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // fixed wait: poll step
        }
    }
    // Another process's state has no event to await: it is polled, with a limit.
    template <class F> static bool Within(int seconds, F condition)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // fixed wait: poll step of this wait
        }
        return true;
    }
    // Whether the process has a mapped top-level window; with a point, the
    // front-most window there is one of the process's.
    static bool HasWindow(pid_t pid, int x = -1, int y = -1)
    {
        const std::vector<onscreen::TopWindow> windows = onscreen::TopWindows();
        for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
            if (x < 0) {
                if (w->pid == pid)
                    return true;
                continue;
            }
            if (x >= w->x && x < w->x + w->width && y >= w->y && y < w->y + w->height)
                return w->pid == pid;
        }
        return false;
    }
    bool Listening() const
    {
        int fd = ConnectToSingleInstance(socket_.c_str());
        if (fd < 0)
            return false;
        close(fd); // the listener's connection thread sees an early close and drops it
        return true;
    }
    std::string RecentFile()
    {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "RecentFileList", "File0", "", value);
        return value;
    }

    std::string folder_, socket_;
};

TEST_F(DelegateGui, ASecondStartHandsItsFileToTheFirstAndEndsWithoutAWindow)
{
    // A socket file left by a crashed instance: nobody listens on it.
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, socket_.c_str());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);
    ASSERT_FALSE(Listening());

    pid_t first = Start({});
    ASSERT_TRUE(Within(60, [&] { return Listening(); })) << "the first instance took the socket over";
    std::string marker;
    GetRunMarkerPath(marker);
    // The marker comes a little after the listener.
    EXPECT_TRUE(Within(30, [&] { return access(marker.c_str(), F_OK) == 0; }));

    std::string file = folder_ + "/take one.wav";
    std::ofstream(file) << "RIFF";
    auto before = std::chrono::steady_clock::now();
    pid_t second = Start({file});
    EXPECT_EQ(Wait(second), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));

    EXPECT_TRUE(Within(30, [&] { return RecentFile() == file; })) << RecentFile();
    kill(first, SIGTERM);
    EXPECT_EQ(Wait(first), 0);
    // A clean end: no marker for the next start to ask about, no socket left.
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
    EXPECT_NE(access(socket_.c_str(), F_OK), 0);
}

// Real processes: the first start opens its file, a second start hands its
// file over and ends; a third, "-exit", is a run of its own that ends by
// itself and leaves the first open, which a termination signal then ends.
TEST_F(DelegateGui, LaterStartsHandTheirFileToTheFirstButAnExitRunWorksAlone)
{
    std::string a = folder_ + "/a.wav", b = folder_ + "/b.wav";
    for (const std::string& f : {a, b})
        ASSERT_EQ(system(("sox -n -r 44100 -c 1 '" + f + "' synth 0.5 sine 440").c_str()), 0);
    auto place = [](const char* name) {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "RecentFileList", name, "", value);
        return std::string(value);
    };

    pid_t first = Start({a});
    ASSERT_TRUE(Within(60, [&] { return Listening(); }));
    ASSERT_TRUE(Within(30, [&] { return place("File0") == a; })) << place("File0");
    pid_t second = Start({b});
    EXPECT_EQ(WaitOrKill(second, 30), 0);
    // The first instance opened b.wav, after a.wav.
    EXPECT_TRUE(Within(30, [&] { return place("File0") == b && place("File1") == a; }))
        << place("File0") << " " << place("File1");
    pid_t third = Start({"-exit"});
    EXPECT_EQ(WaitOrKill(third, 30), 0);
    EXPECT_TRUE(Listening()) << "the -exit run closed the first instance or took its socket";
    int status = 0;
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first instance ended";
    kill(first, SIGTERM);
    EXPECT_EQ(WaitOrKill(first, 30), 0);
    EXPECT_NE(access(socket_.c_str(), F_OK), 0);
    // Both files were loaded: each left its sound cache behind.
    int caches = 0;
    if (DIR* dir = opendir((folder_ + "/klangor").c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            caches += name.size() > 4 && name.compare(name.size() - 4, 4, ".aud") == 0;
        }
        closedir(dir);
    }
    EXPECT_EQ(caches, 2);
}

// The same as one shell line under xvfb-run's own small 8-bit screen, where
// "-exit" may come while b.wav's load still shows its progress window: the
// second start hands b.wav over and ends, the "-exit" run ends by itself, the
// line returns once the first instance is told to end, and b.wav reached the
// first instance.
TEST_F(DelegateGui, UnderXvfbRunsDefaultScreenTheLineOfThreeStartsReturns)
{
    KLANGOR_NEED_PACKAGE(system("command -v xvfb-run >/dev/null 2>&1") == 0, "xvfb"); // xvfb-run's package
    std::string a = folder_ + "/a.wav", b = folder_ + "/b.wav";
    for (const std::string& f : {a, b})
        ASSERT_EQ(system(("sox -n -r 44100 -c 1 '" + f + "' synth 0.5 sine 440").c_str()), 0);
    const std::string k = KlangorBinary();
    // The first instance is ended once its settings name b.wav (its recent files).
    const std::string settings = folder_ + "/com.orvosoftware.klangor.plist";
    // The second start comes once the first has its socket and has opened
    // a.wav (its recent files name it), as a person's second start comes to a
    // program that shows its first file: sooner, the second start may find no
    // one listening, or b.wav may be handled before a.wav. A start on a busy
    // machine takes many seconds: each step has a guard of a minute, the line
    // one of its own; a first instance that ended stops the wait.
    const int guard = 150;
    const std::string line = "timeout " + std::to_string(guard) + " xvfb-run -a sh -c '" + k + " " + a +
                             " & first=$!; until [ -S " + socket_ + " ] && grep -qF " + a + " " + settings +
                             "; do kill -0 $first || exit 8; sleep 0.2; done; timeout 60 " + k + " " + b +
                             " || exit 7; timeout 60 " + k + " -exit || exit 9; until grep -qF " + b + " " +
                             settings + "; do sleep 0.2; done; kill $first; wait' >/dev/null 2>&1";
    auto before = std::chrono::steady_clock::now();
    int status = system(line.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
        << " (7: the second start failed, 8: the first ended early, 9: the -exit run failed, 124: the line hung)";
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(guard));
    EXPECT_EQ(RecentFile(), b);
}

// A file manager hands the desktop entry's %U as file URIs; a shell hands
// paths relative to its own folder. Either way the running instance, started
// elsewhere, must be given the file itself.
TEST_F(DelegateGui, ASecondStartFromAnotherFolderHandsOverTheFileItNamed)
{
    std::string home = folder_ + "/first";
    std::string elsewhere = folder_ + "/second";
    std::string music = elsewhere + "/My Music";
    for (const std::string& f : {home, elsewhere, music})
        ASSERT_EQ(mkdir(f.c_str(), 0700), 0);
    std::string relative = music + "/take one.wav";
    std::string viaUri = music + "/d\xc3\xa9j\xc3\xa0 vu.wav"; // "déjà vu.wav"
    // Real sounds: a file that fails to load leaves its error box up, and the
    // next start's line rightly waits until someone answers it.
    for (const std::string& f : {relative, viaUri})
        ASSERT_EQ(system(("sox -n -r 8000 -c 1 '" + f + "' synth 0.1 sine 440").c_str()), 0);

    pid_t first = Start({}, home);
    ASSERT_TRUE(Within(60, [&] { return Listening(); }));
    struct Case
    {
        std::string argument, expected;
    } cases[] = {
        {"My Music/take one.wav", relative},
        {"file://" + music.substr(0, music.rfind('/')) + "/My%20Music/d%C3%A9j%C3%A0%20vu.wav", viaUri},
    };
    for (const Case& c : cases) {
        pid_t second = Start({c.argument}, elsewhere);
        EXPECT_EQ(WaitOrKill(second, 60), 0) << c.argument;
        EXPECT_TRUE(Within(30, [&] { return RecentFile() == c.expected; }))
            << c.argument << " gave " << RecentFile();
    }
    kill(first, SIGTERM);
    EXPECT_EQ(WaitOrKill(first, 30), 0);
}

// The question about the last run is a modal alert with its own loop; a
// termination signal must still end the program, and cleanly.
TEST_F(DelegateGui, ATerminationSignalEndsTheProgramWhileTheCrashQuestionIsShown)
{
    for (int sig : {SIGTERM, SIGINT}) {
        std::string marker;
        GetRunMarkerPath(marker);
        // The marker of a run that did not end, made a minute ago.
        RunMarkerRecord left = MakeRunMarkerRecord(int64_t(time(nullptr)) - 60, 0);
        {
            std::ofstream out(marker, std::ios::binary);
            out.write(reinterpret_cast<const char*>(&left), sizeof left);
        }
        pid_t pid = Start({});
        ASSERT_TRUE(Within(60, [&] { return Listening(); }));
        // Read and deleted: the question comes right after.
        ASSERT_TRUE(Within(30, [&] { return access(marker.c_str(), F_OK) != 0; }));
        ASSERT_TRUE(Within(30, [&] { return HasWindow(pid); })) << "the question never showed";
        kill(pid, sig);
        EXPECT_EQ(WaitOrKill(pid, 20), 0) << sig;
        EXPECT_NE(access(socket_.c_str(), F_OK), 0) << sig;
        EXPECT_NE(access(marker.c_str(), F_OK), 0) << sig;
    }
}

TEST_F(DelegateGui, TheEditorEndsCleanlyOnTerminationSignals)
{
    for (int sig : {SIGTERM, SIGINT}) {
        pid_t pid = Start({"-exe"}); // "-exe" alone is an ordinary argument
        ASSERT_TRUE(Within(60, [&] { return Listening(); }));
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        EXPECT_EQ(name, "MAIN");
        kill(pid, sig);
        EXPECT_EQ(Wait(pid), 0) << sig;
    }
}

// A real start builds the main window, resets the run's settings and counts
// the run; a termination signal ends it with status 0 after its analyzer
// threads were stopped.
TEST_F(DelegateGui, TheEditorShowsItsMainWindowAndResetsTheRunSettings)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "PlaySpeed", "7");
    WriteSettingString(kSettingsCurrentUser, "Settings", "KlangorRuns", "4");
    WriteSettingString(kSettingsCurrentUser, "Recorder", "Preroll", "2");
    // The Options box's choice of the speech analyzer outlives the reset.
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableSpeechAnalyzer", "1");
    pid_t pid = Start({});
    ASSERT_TRUE(Within(60, [&] { return Listening(); }));
    auto setting = [](const char* section, const char* name) {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, name, "", value);
        return std::string(value);
    };
    EXPECT_TRUE(Within(30, [&] { return setting("Settings", "KlangorRuns") == "5"; }));
    // The eleven analyzers run at background priority (nice 10).
    auto backgroundThreads = [pid] {
        int count = 0;
        std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        DIR* dir = opendir(tasks.c_str());
        while (dirent* e = dir ? readdir(dir) : nullptr) {
            std::ifstream stat(tasks + "/" + e->d_name + "/stat");
            std::string line;
            if (e->d_name[0] == '.' || !std::getline(stat, line))
                continue;
            std::istringstream fields(line.substr(line.rfind(')') + 2));
            std::string field;
            for (int i = 0; i < 17 && fields >> field; ++i) {
            }
            count += field == "10" ? 1 : 0; // the 19th field, nice
        }
        if (dir)
            closedir(dir);
        return count;
    };
    EXPECT_TRUE(Within(30, [&] { return backgroundThreads() >= 11; })) << backgroundThreads();
    testfonts::PinDejaVu();
    ASSERT_TRUE(platform::gtk::Start());
    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("klangor_main_window_gui.png").c_str()));
    platform::gtk::Stop();
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitOrKill(pid, 30), 0);
    EXPECT_EQ(setting("Settings", "PlaySpeed"), "3");
    EXPECT_EQ(setting("Settings", "KlangorRuns"), "5");
    EXPECT_EQ(setting("Recorder", "Preroll"), "0");
    EXPECT_EQ(setting("Recorder", "Mode"), "3");
    EXPECT_EQ(setting("Analyzers", "EnableSpeechAnalyzer"), "1");
}

TEST_F(DelegateGui, LaunchingShowsTheMainWindowFrame)
{
    ASSERT_TRUE(StartGuiProgram());
    {
        LAppDelegate delegate;
        delegate.WillFinishLaunching();
        ASSERT_NE(delegate.pMainDialog, nullptr);
        EXPECT_FALSE(delegate.pMainDialog->view); // constructed, not created
        delegate.DidFinishLaunching();
        ASSERT_FALSE(delegate.TerminationRequested());
        MainDialog* window = delegate.pMainDialog;
        ASSERT_TRUE(window->nsWindow);
        EXPECT_TRUE(window->nsWindow->IsVisible());
        EXPECT_TRUE(window->cmdlineFacet.ready);
        EXPECT_EQ(window->nsWindow->Title(), "Klangor");
        EXPECT_TRUE(Listening());
        // The start-up command runs from the loop.
        for (int i = 0; i < 50; ++i)
            platform::RunLoop::Step(false);
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("main_window_gui.png").c_str()));
        EXPECT_FALSE(delegate.ShouldTerminateAfterLastWindowClosed());

        QuitDiscardingChanges(delegate);
        EXPECT_TRUE(delegate.ShouldTerminateAfterLastWindowClosed());
        delegate.WillTerminate();
        EXPECT_EQ(delegate.pMainDialog, nullptr);
    }
    std::string marker;
    GetRunMarkerPath(marker);
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
    platform::gtk::Stop();
}

TEST_F(DelegateGui, UnderAFrenchLayoutCtrlWithTheKeyLabelledAKeepsTheEditorRunning)
{
    ASSERT_TRUE(platform::gtk::Start());
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    xtest::LayoutGuard restore;
    ASSERT_TRUE(xtest::SetLayout("fr"));

    pid_t pid = Start({});
    ASSERT_TRUE(Within(60, [&] { return Listening(); }));
    std::string marker;
    GetRunMarkerPath(marker);
    ASSERT_TRUE(Within(30, [&] { return access(marker.c_str(), F_OK) == 0; }));
    ASSERT_TRUE(Within(30, [&] { return HasWindow(pid, 640, 512); })) << "the main window never mapped";
    // The keyboard goes to the window under the pointer: the main window
    // covers the middle of the screen.
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    auto setFocus = reinterpret_cast<int (*)(Display*, ::Window, int, unsigned long)>(
        dlsym(RTLD_DEFAULT, "XSetInputFocus"));
    ASSERT_NE(setFocus, nullptr);
    setFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    input.MoveTo(640, 512);

    // Ctrl + A on an AZERTY keyboard is not Ctrl + Q.
    input.Tap(XK_a, true);
    std::this_thread::sleep_for(std::chrono::seconds(2)); // fixed wait: the editor must not quit within it
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the editor quit on Ctrl + A";

    // Ctrl with the key labelled Q quits.
    input.Tap(XK_q, true);
    bool ended = Within(30, [&] { return waitpid(pid, &status, WNOHANG) == pid; });
    EXPECT_TRUE(ended) << "Ctrl + Q did not quit";
    if (!ended) {
        kill(pid, SIGTERM);
        Wait(pid);
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    platform::gtk::Stop();
}

} // namespace
