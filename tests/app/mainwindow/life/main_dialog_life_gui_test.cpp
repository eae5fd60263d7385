// Under X (xvfb-run): a real klangor with a file open, whose analyzers wait
// for the file's analysis side file that this test holds locked, ends on
// SIGTERM promptly with status 0 and counts its shut-down once.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/mainwindow/main_dialog.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/app/klangor_binary_helper.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <gtk/gtk.h>

#include <dirent.h>
#include <fcntl.h>
#include <libgen.h>
#include <limits.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

template <class F> bool Within(int ms, F condition)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // fixed wait: poll step of this wait
    }
    return true;
}

std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value;
}

// The names of the folder's files ending in suffix.
std::vector<std::string> FilesEndingIn(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// The mapped top-level window with the given title, null when none shows.
GtkWidget* ShownWindowTitled(const char* title)
{
    GtkWidget* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l && !found; l = l->next) {
        GtkWidget* top = GTK_WIDGET(l->data);
        const char* t = gtk_window_get_title(GTK_WINDOW(top));
        if (gtk_widget_get_mapped(top) && t && std::string(t) == title)
            found = top;
    }
    g_list_free(tops);
    return found;
}

// The first button under widget labelled label.
GtkWidget* ButtonLabelled(GtkWidget* widget, const char* label)
{
    if (GTK_IS_BUTTON(widget)) {
        const char* text = gtk_button_get_label(GTK_BUTTON(widget));
        if (text && std::string(text) == label)
            return widget;
    }
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* l = children; l && !found; l = l->next)
            found = ButtonLabelled(GTK_WIDGET(l->data), label);
        g_list_free(children);
    }
    return found;
}

// Threads of the process at background priority (nice 10: the analyzers)
// in a timed poll of 1 to 3000 ms: the lock retry's back-off, which sleeps on
// the thread's stop pipe (idle analyzers poll without a time limit). -1 when
// the kernel does not show the calls.
int AnalyzersInLockBackOff(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    int waiting = 0;
    bool readable = false;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        for (int i = 0; i < 17 && fields >> field; ++i) {
        }
        if (field != "10")
            continue;
        std::ifstream call(tasks + "/" + e->d_name + "/syscall");
        long number = -1;
        std::string fds, count, timeout;
        if (!(call >> number))
            continue;
        readable = true;
        if (number == 7 && call >> fds >> count >> timeout) {
            const unsigned long long ms = std::stoull(timeout, nullptr, 16);
            waiting += ms >= 1 && ms <= 3000 ? 1 : 0;
        }
    }
    closedir(dir);
    return readable ? waiting : -1;
}

TEST(MainDialogLifeGui, TerminationWhileAnAnalyzerWaitsForItsLockEndsPromptlyAndCountsTheShutdownOnce)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string root = MakeGuiSandbox("life_gui");
    ASSERT_FALSE(root.empty());
    MarkInstalledAndCurrent();
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "shutdown", "7");
    const std::string wav = root + "/take.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 2 '" + wav + "' synth 20 pinknoise 2>/dev/null").c_str()), 0);
    std::string folder = GetWorkingFolder();
    const std::string cache = folder;

    const std::string binary = KlangorBinary();
    std::vector<char*> argv{const_cast<char*>(binary.c_str()), const_cast<char*>(wav.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ), 0);

    // The decoded file's side file, taken with a shared lock once the
    // opening has recorded the source in it and let go: every analyzer that
    // wants to write its result waits. (Taken earlier, it would keep the
    // opening from recording the source, and no analyzer would start.)
    int held = -1;
    ASSERT_TRUE(Within(60000,
                       [&] {
                           for (const std::string& name : FilesEndingIn(cache, ".audinfo")) {
                               const std::string path = cache + "/" + name;
                               std::ifstream in(path, std::ios::binary);
                               const std::string bytes((std::istreambuf_iterator<char>(in)),
                                                       std::istreambuf_iterator<char>());
                               if (bytes.find(wav) == std::string::npos)
                                   continue;
                               int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
                               if (fd < 0)
                                   continue;
                               if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
                                   held = fd;
                                   return true;
                               }
                               close(fd);
                           }
                           return false;
                       }))
        << "no side file in " << cache;

    // An analyzer in its retry's back-off, as the kernel shows it.
    ASSERT_GE(AnalyzersInLockBackOff(pid), 0)
        << "the kernel does not show the analyzers' calls (/proc/PID/task/*/syscall)";
    EXPECT_TRUE(Within(10000, [&] { return AnalyzersInLockBackOff(pid) > 0; }));

    const auto signalled = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    int status = 0;
    const bool ended = Within(4000, [&] { return waitpid(pid, &status, WNOHANG) == pid; });
    const auto took = std::chrono::steady_clock::now() - signalled;
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(held);
    EXPECT_TRUE(ended) << "still running 4 s after SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_LT(took, std::chrono::seconds(4));
    EXPECT_EQ(Setting("UsageStats", "shutdown"), "8");
    // The volume was saved on the way (the slider's starting level).
    EXPECT_FALSE(Setting("Player", "Volume").empty());
    EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}

// The featured ranking runs under a real "Initializing features" window over
// the main window, whose session turns every 17 keyword fields; a person's
// click on its Cancel stops the ranking at such a turn, and the list is still
// sorted.
// Without the start screen the window starts with an untouched empty file
// behind the hidden document area; the first opened file takes its place, and
// the containers made afterwards do not run the start-up steps again.
TEST(MainDialogLifeGui, StartUpRunsOnceAndItsEmptyFileGivesWayToTheFirstOpenedFile)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string root = MakeGuiSandbox("klangor-life-empty-gui");
    ASSERT_FALSE(root.empty());
    MarkInstalledAndCurrent();
    const std::string take = root + "/take.wav", other = root + "/other.wav";
    for (const std::string& path : {take, other})
        ASSERT_EQ(system(("sox -n -r 8000 -c 1 '" + path + "' synth 0.5 sine 440").c_str()), 0);
    ASSERT_TRUE(StartGuiProgram());
    {
        std::vector<std::string> trace;
        MainDialogLifeFacet::lifeTrace = &trace;
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr);
        auto count = [&](const char* step) { return std::count(trace.begin(), trace.end(), step); };
        ASSERT_TRUE(xtest::Await([&] { return count("empty file") == 1; }, 15000));
        // The ready steps end with the notice poller; the empty file is up by then.
        EXPECT_TRUE(xtest::Await([&] { return count("notice poller") == 1 && window->Documents().GetActiveFileWindow(); }))
            << "the ready steps never ended";
        EXPECT_TRUE(window->creationFacet.IsDocumentAreaHidden());
        EXPECT_EQ(window->creationFacet.GetOpenFileCount(), 1);
        KRFileWindow* empty = window->Documents().GetActiveFileWindow();
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->Length(), 0);
        EXPECT_EQ(empty->Document()->modified, 0);

        ASSERT_TRUE(window->filesFacet.OpenFile(take.c_str()));
        // A second container of its own; their ready steps are posted, and done
        // once nothing posted is left.
        ASSERT_TRUE(window->filesFacet.OpenFile(other.c_str(), false, true));
        EXPECT_TRUE(xtest::Await([&] {
            return platform::RunLoop::PendingPosts() == 0 && window->creationFacet.containerList.size() == 2;
        })) << "the containers' ready steps never ran";
        EXPECT_EQ(window->creationFacet.GetOpenFileCount(), 2) << "the first file took the empty one's place";
        EXPECT_EQ(window->creationFacet.containerList.size(), 2u);
        EXPECT_FALSE(window->creationFacet.IsDocumentAreaHidden());
        EXPECT_EQ(count("crash recovery"), 1);
        EXPECT_EQ(count("featured"), 1);
        EXPECT_EQ(count("cache scan"), 1);
        MainDialogLifeFacet::lifeTrace = nullptr;
        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();
    EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}

TEST(MainDialogLifeGui, FeaturedRankingShowsItsProgressWindowAndItsCancelStopsTheRanking)
{
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
        GTEST_SKIP() << "no X display";
    const std::string root = MakeGuiSandbox("klangor-life-ranking-gui");
    ASSERT_FALSE(root.empty());
    MarkInstalledAndCurrent();
    WriteSettingString(kSettingsCurrentUser, "Software", "RefData", "src=web&kw=x");
    ASSERT_TRUE(StartGuiProgram());
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";

    // 120 matching fields (scores stop at 127): seven turns when nothing cancels.
    std::string many;
    for (int i = 0; i < 120; ++i)
        many += i ? ",x" : "x";
    bool seen = false, overMain = false, clicked = false, shotTaken = false;
    std::vector<int32_t> order;
    int score = 0;
    {
        std::vector<std::string> trace;
        MainDialogLifeFacet::lifeTrace = &trace;
        LAppDelegate delegate;
        MainDialog* window = LaunchMainWindow(delegate);
        ASSERT_NE(window, nullptr);
        // The window's own start-up ranking first (it comes with the window-ready command).
        EXPECT_TRUE(
            xtest::Await([&] { return std::count(trace.begin(), trace.end(), "featured") == 1; }, 15000));
        MainDialogLifeFacet::lifeTrace = nullptr;
        KRFeaturedItem plain, matched;
        plain.command = 1;
        plain.keywords = "";
        plain.score = -1;
        matched.command = 2;
        matched.keywords = many.c_str();
        matched.score = -2;
        window->startScreenFacet.featuredItems = {plain, matched};

        // Work the start-up left posted runs first: the loop hands out one
        // posted item a step, and the ranking takes only a few steps, so
        // anything still queued would hold the step below back until it ended.
        bool drained = false;
        platform::RunLoop::Post([&] { drained = true; });
        ASSERT_TRUE(xtest::Await([&] { return drained; }, 15000));
        platform::RunLoop::Post([&] {
            GtkWidget* progress = nullptr;
            ASSERT_TRUE(xtest::Await(
                [&] { return (progress = ShownWindowTitled("Initializing features")) != nullptr; }));
            seen = true;
            GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(progress));
            overMain = parent && GTK_WIDGET(parent) == platform::gtk::WindowWidget(window->nsWindow.get());
            EXPECT_TRUE(xtest::AwaitRedrawn(progress)) << "the progress window was never drawn";
            shotTaken = platform::gtk::SaveScreenshot(
                testfonts::SnapshotPath("main_window_initializing_features_gui.png").c_str());
            GtkWidget* cancel = ButtonLabelled(progress, "Cancel");
            ASSERT_NE(cancel, nullptr);
            bool pressed = false;
            g_object_ref(cancel); // the click may close the window
            const gulong seen = g_signal_connect(cancel, "clicked",
                                                 G_CALLBACK(+[](GtkButton*, gpointer p) { *static_cast<bool*>(p) = true; }),
                                                 &pressed);
            clicked = xtest::ClickWidget(input, cancel, 0.5, [&] { return pressed; }, "the progress window's Cancel");
            g_signal_handler_disconnect(cancel, seen);
            g_object_unref(cancel);
        });
        window->lifeFacet.RankFeaturedItemsWithProgress();
        for (const KRFeaturedItem& item : window->startScreenFacet.featuredItems)
            order.push_back(item.command);
        score = window->startScreenFacet.featuredItems.front().score;
        EXPECT_TRUE(xtest::Await([] { return ShownWindowTitled("Initializing features") == nullptr; }, 3000))
            << "the window stayed";

        QuitDiscardingChanges(delegate);
        delegate.WillTerminate();
    }
    platform::gtk::Stop();

    EXPECT_TRUE(seen);
    EXPECT_TRUE(overMain) << "the progress window belongs to the main window";
    EXPECT_TRUE(shotTaken);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 1}));
    // Stopped at a turn, before the last field.
    EXPECT_GT(score, 0);
    EXPECT_LT(score, 120);
    EXPECT_EQ(score % 17, 0) << score;
    EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}

} // namespace
