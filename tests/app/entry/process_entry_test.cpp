/*
 * Tests program start-up in two ways: some cases spawn the klangor binary and judge its exit code,
 * its stderr or the files its scripts leave, while others call the entry functions inside the test
 * process. The spawning tests and the settings test share a fixture that points the home and XDG
 * folders at a fresh temporary folder. The in-process tests work on process-wide state such as the
 * argument globals, the thread name table, the locale and the open-file limit, so they set or
 * reset it before checking and several put it back afterwards.
 */
#include "app/entry/process_entry.h"

#include "core/settings/settings_store.h"
#include "tests/app/klangor_binary_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <libgen.h>
#include <limits.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// A temporary home for the child and for the settings the entry touches.
class EntrySandbox : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/process_entry_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        // Children are spawned with this process's environ, so setting the variables here
        // redirects them as well.
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "HOME"})
            setenv(v, folder_.c_str(), 1);
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0); }

    // Starts klangor with args and no display; returns its pid.
    pid_t Start(std::vector<std::string> args)
    {
        // Holds bare pointers into binary and args, so both must stay alive and unresized until
        // the spawn has returned.
        std::vector<char*> argv;
        std::string binary = KlangorBinary();
        argv.push_back(binary.data());
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        pid_t pid = -1;
        // posix_spawn returns the error number itself and does not report through errno, hence the
        // comparison with 0.
        EXPECT_EQ(posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        return pid;
    }

    // The exit code, or -signal when killed.
    static int Wait(pid_t pid)
    {
        int status = 0;
        // A signal arriving during the wait makes waitpid fail with EINTR while the child still
        // runs, so the call is repeated.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Exit codes are 0 to 255, so the negative range is free for signals: exit(2) gives 2,
        // death by SIGKILL gives -9.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

    int RunToEnd(std::vector<std::string> args) { return Wait(Start(std::move(args))); }

    std::string folder_;
};

} // namespace

TEST_F(EntrySandbox, ChildJobsExitWithTheirStatus)
{
    // The last row shows that a leading -psn argument is dropped before the options are read: -exe
    // with an unknown mode still ends in 1. A script that does not exist still ends in 0.
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"-exe", "NoSuchMode"}, 1},
        {{"-elevated", "x"}, 1},
        {{"-installrelated", "0"}, 0},
        {{"-installrelatedWHATEVER"}, 0},
        {{"-call_launchctl_script", "/nonexistent/script.sh"}, 0},
        {{"-psn_0_1234", "-exe", "NoSuchMode"}, 1},
    };
    for (auto& c : cases)
        EXPECT_EQ(RunToEnd(c.args), c.exitCode) << c.args[0];
}

TEST_F(EntrySandbox, LaunchAgentScriptRunsWithItsPathAsOneArgument)
{
    std::string dir = folder_ + "/with space";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    // The space would split the path if it were pasted into a shell command, and the $(...) would
    // run touch.
    std::string script = dir + "/agent $(touch injected).sh";
    // The script writes beside its own $0, so the marker turns up in dir only if the whole path
    // arrived intact. The temporary stream closes at the end of the statement, so the file is
    // complete before the child starts.
    std::ofstream(script) << "echo ran > \"$(dirname \"$0\")/marker\"\n";
    EXPECT_EQ(RunToEnd({"-call_launchctl_script", script}), 0);
    EXPECT_EQ(access((dir + "/marker").c_str(), F_OK), 0);
    // A relative path, because the child inherits this working directory and an injected touch
    // would create its file here.
    EXPECT_NE(access("injected", F_OK), 0);
}

TEST_F(EntrySandbox, ProgramIgnoresBrokenPipesAndFileSizeLimitFromItsStart)
{
    // The test runner ignores SIGPIPE, and children inherit that: start the
    // program with the default disposition so only its own start-up can set it.
    std::string script = folder_ + "/report.sh";
    // $PPID is the process that started the script, so the mask copied out is the program's and
    // not the script's own.
    std::ofstream(script) << "grep SigIgn /proc/$PPID/status > \"$(dirname \"$0\")/sigign\"\n";
    std::string binary = KlangorBinary();
    std::string job = "-call_launchctl_script";
    char* argv[] = {binary.data(), job.data(), script.data(), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Without this flag the spawn ignores the default set stored above.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), nullptr, &attr, argv, environ), 0);
    posix_spawnattr_destroy(&attr);
    EXPECT_EQ(Wait(pid), 0);
    std::ifstream in(folder_ + "/sigign");
    std::string label, mask;
    in >> label >> mask;
    // Stops here when the report is missing or empty; stoull would throw on an empty mask.
    ASSERT_EQ(label, "SigIgn:");
    // The mask is hexadecimal with bit n-1 standing for signal n: SIGPIPE, 13 on Linux, is bit 12,
    // or 0x1000.
    unsigned long long ignored = std::stoull(mask, nullptr, 16);
    EXPECT_TRUE(ignored & (1ull << (SIGPIPE - 1))) << mask;
    EXPECT_TRUE(ignored & (1ull << (SIGXFSZ - 1))) << mask;
}

TEST_F(EntrySandbox, NormalStartWithoutADisplaySaysSoAndFails)
{
    // The editor's own signal handling is tested with a display (app gui tests).
    std::string err = folder_ + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string binary = KlangorBinary();
    char file[] = "some.wav";
    char* argv[] = {binary.data(), file, nullptr};
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(Wait(pid), 2);
    std::ifstream in(err);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("no display"), std::string::npos) << text;
    // The search is case-sensitive, so the words "no display" do not satisfy it; the variable has
    // to be named too.
    EXPECT_NE(text.find("DISPLAY"), std::string::npos) << text;
}

TEST(ProcessEntryArgs, PsnDroppedOnlyAsFirstArgument)
{
    char a0[] = "klangor", a1[] = "-psn_0_99", a2[] = "-psn_0_99", a3[] = "x.wav";
    char* argv[] = {a0, a1, a2, a3, nullptr};
    // Four arguments become three: a0, a2, a3 and then the closing null.
    BuildProgramArgs(4, argv);
    ASSERT_EQ(gProgramArgCount, 3);
    EXPECT_STREQ(gProgramArgs[1], "-psn_0_99");
    // a1 and a2 hold the same text, so only comparing pointers shows that the first was dropped
    // and the second kept.
    EXPECT_EQ(gProgramArgs[1], a2);
    EXPECT_EQ(gProgramArgs[3], nullptr);
}

TEST(ProcessEntryArgs, OptionTable)
{
    // An option with the wrong number of arguments falls back to a normal start, as -exe alone or
    // -crashhandler with an extra word does. -installer only sets its flag. The selection is read
    // as hexadecimal up to the first other character: "A0zz" gives 0xA0.
    struct Case
    {
        std::vector<std::string> args;
        ProcessJob job;
        bool installer;
        uint32_t selection;
    } cases[] = {
        {{"-exe", "Mode"}, ProcessJob::kRunMode, false, 0},
        {{"-exe"}, ProcessJob::kNormalStart, false, 0},
        {{"-elevated"}, ProcessJob::kNormalStart, false, 0},
        {{"-elevated", "y"}, ProcessJob::kElevated, false, 0},
        {{"-installer"}, ProcessJob::kNormalStart, true, 0},
        {{"-installrelatedXYZ", "1f"}, ProcessJob::kInstallRelated, false, 0x1F},
        {{"-installrelated", "A0zz"}, ProcessJob::kInstallRelated, false, 0xA0},
        {{"-crashhandler"}, ProcessJob::kCrashHandler, false, 0},
        {{"-crashhandler", "more"}, ProcessJob::kNormalStart, false, 0},
        {{"-call_launchctl_script", "f"}, ProcessJob::kLaunchAgentScript, false, 0},
        {{}, ProcessJob::kNormalStart, false, 0},
    };
    for (auto& c : cases) {
        std::vector<char*> argv{const_cast<char*>("klangor")};
        for (auto& a : c.args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Both globals outlive a row, so a value set by an earlier row could otherwise pass for
        // this one's result.
        gLaunchedByInstaller = false;
        gRelatedProgramsSelection = 0;
        // The count leaves out the closing null, as main's argc does.
        BuildProgramArgs(int(argv.size()) - 1, argv.data());
        EXPECT_EQ(ChooseProcessJob(), c.job) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(gLaunchedByInstaller, c.installer);
        EXPECT_EQ(gRelatedProgramsSelection, c.selection);
    }
}

TEST(ProcessEntryThreads, TableHoldsSixtyFourAndFindsByThreadId)
{
    ResetThreadNameTableForTesting();
    EXPECT_TRUE(RegisterCurrentThreadName("MAINXYZ"));
    EXPECT_STREQ(LookupThreadShortName(CurrentThreadId()), "MAIN");
    // Replaces this thread's entry and does not add one; the count of 64 reached below depends on
    // that.
    RenameCurrentThread("VSTPluginValidator");
    EXPECT_STREQ(LookupThreadShortName(CurrentThreadId()), "VSTP");
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    EXPECT_STREQ(name, "VSTP");
    std::string other;
    // The name is copied into a string inside the thread, and join makes it complete before it is
    // read.
    std::thread([&] { other = LookupThreadShortName(CurrentThreadId()); }).join();
    EXPECT_EQ(other, "Unnamed");
    // Starts at 1 because this thread already holds an entry. Each worker has ended before the
    // next starts, so reaching the full count shows that entries stay after their threads end.
    for (int i = 1; i < kThreadNameTableSize; ++i)
        std::thread([] { EXPECT_TRUE(RegisterCurrentThreadName("WORK")); }).join();
    EXPECT_EQ(ThreadNameCount(), kThreadNameTableSize);
    std::thread([] { EXPECT_FALSE(RegisterCurrentThreadName("LAST")); }).join();
    EXPECT_EQ(ThreadNameCount(), kThreadNameTableSize);
    // The rename above also changed the system's name for this thread, so that is set again along
    // with emptying the table.
    pthread_setname_np(pthread_self(), "app_tests");
    ResetThreadNameTableForTesting();
}

TEST(ProcessEntryStartup, NumericLocaleIsCFromVersion27)
{
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    SetProcessLocale(14);
    // Probes whether the German locale is installed. Where it is not, the decimal point stays "."
    // and the monetary check below is skipped.
    bool haveGerman = strcmp(localeconv()->decimal_point, ",") == 0;
    SetProcessLocale(27);
    EXPECT_STREQ(localeconv()->decimal_point, ".");
    if (haveGerman) {
        // Passing null only queries the category: the numeric part is C while the rest still
        // follows the environment.
        EXPECT_STRNE(setlocale(LC_MONETARY, nullptr), "C");
    }
    unsetenv("LC_ALL");
    setlocale(LC_ALL, "C");
}

TEST(ProcessEntryStartup, OpenFileSoftLimitIs4096)
{
    rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    RaiseOpenFileLimit();
    rlimit after;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_max, before.rlim_max);
    // A soft limit cannot exceed the hard one, so 4096 is expected only where the hard limit
    // leaves room for it.
    if (before.rlim_max >= 4096) {
        EXPECT_EQ(after.rlim_cur, 4096u);
    }
    setrlimit(RLIMIT_NOFILE, &before);
}

TEST_F(EntrySandbox, InstalledByHoldsForOneVersion)
{
    // A record from another version is cleared, one without a version is stamped with 24.62, one
    // already at 24.62 stays, and with no record nothing is written.
    struct Case
    {
        const char* by;
        const char* version;
        const char* byAfter;
        const char* versionAfter;
    } cases[] = {
        {"dl", "24.61", "", ""},
        {"dl", "", "dl", "24.62"},
        {"", "", "", ""},
        {"dl", "24.62", "dl", "24.62"},
    };
    for (auto& c : cases) {
        // Clears what the previous row left, so an empty field in the table means that the setting
        // is absent.
        DeleteSetting("Software", "InstalledBy");
        DeleteSetting("Software", "InstalledByVersion");
        if (c.by[0])
            WriteSettingString(kSettingsCurrentUser, "Software", "InstalledBy", c.by);
        if (c.version[0])
            WriteSettingString(kSettingsCurrentUser, "Software", "InstalledByVersion", c.version);
        UpdateInstalledVersionRecord();
        char by[kSettingTextSize], version[kSettingTextSize];
        // The empty default makes an absent setting read as "", which is how the table writes a
        // cleared one.
        ReadSettingString(kSettingsCurrentUser, "Software", "InstalledBy", "", by);
        ReadSettingString(kSettingsCurrentUser, "Software", "InstalledByVersion", "", version);
        EXPECT_STREQ(by, c.byAfter) << c.by << "/" << c.version;
        EXPECT_STREQ(version, c.versionAfter) << c.by << "/" << c.version;
    }
}
