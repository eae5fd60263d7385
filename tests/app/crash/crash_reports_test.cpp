/*
 * Checks how crash reports are written, found, uploaded and turned into a bug page. The simpler
 * tests put report files by hand into a sandboxed state folder and ask which one is found, or
 * compare the built query text. The others need a process that really dies: they start this same
 * binary again, filtered to one DISABLED_ test that installs the crash reporter and faults, then
 * examine the exit status and what the report and handler left behind. The parent passes its data
 * on through environment variables and settings, so these must be set before the spawn; a child
 * test whose variable is absent skips itself.
 */
#include "app/crash/crash_reports.h"

#include "app/crash/crash_signal_handler.h"
#include "app/shell/shell_sandbox_helper.h"
#include "app/shell/web_links.h"
#include "core/files/process.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "core/threads/thread.h"
#include "platform/net/tls_client.h"
#include "platform/ui/alert.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

extern char** environ;

namespace {

using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;

// Expected both in the content-type header and in the body, where each delimiter is this text
// after two more dashes.
constexpr const char* kBoundary = "Ch3Ls1Ok3Vd1Ur4Om5Ie4Uh1Qf2";

// readlink adds no terminating zero, so one byte is kept back for it; a failed call (-1) gives an
// empty string. The path serves as the Path line of a qualifying report and as the program to
// start again.
std::string Self()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    return self;
}

std::string Report(const std::string& path, const std::string& version, const std::string& date)
{
    return "Process:         Klangor [42]\n"
           "Path:            " +
           path + "\nIdentifier:      com.orvosoftware.klangor\nVersion:         " + version +
           " (build 7)\nDate/Time:       " + date + "\n\nBacktrace:\n";
}

class CrashReports : public ShellSandbox
{
protected:
    // The order matters: the base class provides folder_, and the report folder follows
    // XDG_STATE_HOME, so the variable is set before the folder is asked for. Asking also creates
    // the folder, which Write needs because a stream makes no directories.
    void SetUp() override
    {
        ShellSandbox::SetUp();
        setenv("XDG_STATE_HOME", (folder_ + "/state").c_str(), 1);
        reports_ = GetCrashReportFolder();
    }
    void Write(const std::string& name, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the file is complete on
        // return; a file of the same name is replaced.
        std::ofstream(reports_ + "/" + name) << text;
    }
    std::string reports_;
};

TEST_F(CrashReports, TheNewestQualifyingReportIsChosen)
{
    Write("Klangor_a.crash", Report(Self(), "24.62", "2026-01-02 10:00:00"));
    Write("Klangor_b.crash", Report(Self(), "24.62", "2026-01-03 10:00:00"));
    Write("Other_c.crash", Report(Self(), "24.62", "2027-01-01 10:00:00")); // not ours by name
    std::string found;
    ASSERT_TRUE(FindLatestCrashReport(found));
    EXPECT_EQ(found, reports_ + "/Klangor_b.crash");
}

// The newest report by name is picked first and only then checked, with no fallback:
// Klangor_old.crash would qualify alone, yet nothing is found.
TEST_F(CrashReports, ANewerReportThatDoesNotQualifyHidesOlderOnes)
{
    struct Case
    {
        const char* what;
        std::string newest;
    };
    const Case cases[] = {
        {"another version", Report(Self(), "24.61", "2026-02-01 10:00:00")},
        {"another program", Report("/opt/other/bin/klangor", "24.62", "2026-02-01 10:00:00")},
        {"no identifier",
         "Process: Klangor\nPath: " + Self() + "\nVersion: 24.62\nDate/Time: 2026-02-01 10:00:00\n"},
    };
    // Every round overwrites the same two files, so no report of an earlier case can affect a
    // later one.
    for (const Case& c : cases) {
        Write("Klangor_old.crash", Report(Self(), "24.62", "2026-01-02 10:00:00"));
        Write("Klangor_new.crash", c.newest);
        std::string found;
        EXPECT_FALSE(FindLatestCrashReport(found)) << c.what;
    }
    // An ".ips" report qualifies by its name alone.
    Write("Klangor-2026-03-01-101500.ips", "anything");
    std::string found;
    ASSERT_TRUE(FindLatestCrashReport(found));
    EXPECT_EQ(found, reports_ + "/Klangor-2026-03-01-101500.ips");
}

// A date that cannot be parsed counts as time zero, and as the only candidate it must still be
// found; a search that accepted only times above zero would miss it.
TEST_F(CrashReports, AnUnreadableDateQualifiesWithTimeZero)
{
    Write("Klangor_x.crash", Report(Self(), "24.62", "yesterday"));
    std::string found;
    ASSERT_TRUE(FindLatestCrashReport(found));
    EXPECT_EQ(found, reports_ + "/Klangor_x.crash");
}

// The value is encoded once by itself and again with the whole parameter: the space becomes %20
// and then %2520, & becomes %26 and then %2526, while the outer = and & are encoded once, to %3D
// and %26.
TEST_F(CrashReports, DebugRecordParameterIsEncodedTwice)
{
    char out[260];
    // With no debug record stored yet, the parameter is an empty string.
    BuildDebugRecordParameter(out);
    EXPECT_STREQ(out, "");
    WriteDebugRecord("Sep Proc&F");
    BuildDebugRecordParameter(out);
    EXPECT_STREQ(out, "id%3DSep%2520Proc%2526F%26th%3DUnnamed%26cs%3D");
    char stack[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "RDF", "CallStack", "", stack);
    EXPECT_NE(stack[0], 0);
}

TEST_F(CrashReports, BugPageCarriesOnlyEncodedData)
{
    WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", "bugs.example.org");
    WriteSettingString(kSettingsCurrentUser, "Software", "IID", "00:11:22");
    char url[8193];
    BuildBugReportURL("Mac_Klangor_2026-01-01-10-00-00-0042.crash", url);
    std::string text = url;
    const std::string start =
        "https://bugs.example.org/software/bug.html?software=Klangor&version=24.62"
        "&xi=AbTermOrHang-Mac1400&iid=00%3A11%3A22&data=dump%3DMac_Klangor_2026-01-01-10-"
        "00-00-0042.crash%26memfrhp%3D";
    EXPECT_EQ(text.substr(0, start.size()), start);
    size_t data = text.find("&data="), rdf = text.find("&rdf=");
    ASSERT_NE(rdf, std::string::npos);
    // The 6 is the length of "&data=", so value is exactly what stands between the two parameter
    // names.
    std::string value = text.substr(data + 6, rdf - data - 6);
    // A raw & or = in here would end the data parameter early when the query is split; the inner
    // separators may appear only as %26 and %3D.
    EXPECT_EQ(value.find_first_of("&= "), std::string::npos) << value;
    EXPECT_NE(value.find("%26%26memphys%3D"), std::string::npos);
    EXPECT_NE(value.find("%26disp%3D"), std::string::npos);
    char name[260];
    // Time 0 must give the epoch in UTC, whatever the machine's time zone. The prefix has 12 + 20
    // = 32 characters; the remaining 10 fit four digits and ".crash", as in "0042.crash".
    MakeRemoteDumpName(0, name);
    EXPECT_EQ(std::string(name).substr(0, 32), "Mac_Klangor_1970-01-01-00-00-00-");
    EXPECT_EQ(std::string(name).size(), 42u);
}

// The crash-handler process of the test below: answers the question with
// "Report Bug" and records the page it would open.
TEST(CrashHandlerChild, DISABLED_Reports)
{
    const char* trust = getenv("KLANGOR_CRASH_TRUST");
    if (!trust)
        GTEST_SKIP();
    platform::SetTlsExtraTrustFile(trust);
    // The page address goes to a file, since the test that checks it runs in another process.
    SetURLOpener([](const char* url) {
        std::ofstream(getenv("KLANGOR_CRASH_URLS")) << url;
        return true;
    });
    // Records the message and both button titles, then answers with the first button; at() throws
    // if the alert has fewer than two.
    platform::SetAlertPresenter([](platform::Alert& alert) {
        std::ofstream(std::string(getenv("KLANGOR_CRASH_URLS")) + ".question")
            << alert.messageText << "|" << alert.buttons.at(0) << "|" << alert.buttons.at(1);
        alert.Respond(platform::kAlertFirstButton);
    });
    SetCrashReportPollIntervalForTesting(50);
    // The trust file, opener and presenter must be in place before this call. A failed expectation
    // makes the process exit with a non-zero status, which the parent test checks.
    EXPECT_EQ(RunCrashHandlerJob(), 0);
}

// The crashing process: its handler starts the process above.
TEST(CrashingChild, DISABLED_Segfaults)
{
    if (!getenv("KLANGOR_CRASH_TRUST"))
        GTEST_SKIP();
    std::string self = Self();
    // The entries point into self and the literals, which all stay alive until the fault below;
    // the null ends the list.
    const char* argv[] = {self.c_str(), "--gtest_filter=CrashHandlerChild.DISABLED_Reports",
                          "--gtest_also_run_disabled_tests", nullptr};
    ASSERT_TRUE(InstallCrashReporter(argv));
    // A store to a page without access: a real fault, which the undefined
    // behaviour checks of a sanitizer build do not catch first (a null store they would).
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // If the page is missing, the test returns and the process exits normally, which the parent
    // notices because it expects a death by signal. The store is volatile so that it cannot be
    // dropped as unused.
    ASSERT_NE(page, MAP_FAILED);
    *static_cast<volatile int*>(page) = 1;
}

TEST_F(CrashReports, ASegfaultIsReportedAndUploadedOverVerifiedTls)
{
    TestAuthority authority("Crash Test CA");
    std::string pem = authority.WritePem(folder_, "ca.pem");
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<TestRequest> uploads;
    TestServer server(
        [&](TestPeer& peer, const TestRequest& request) {
            // The reply goes out before the request is recorded, so the handler process may have
            // ended while uploads is still empty; the timed wait further down covers that gap.
            peer.Write("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
            std::lock_guard<std::mutex> lock(mutex);
            uploads.push_back(request);
            arrived.notify_all();
        },
        authority.MakeServerContext("IP:127.0.0.1"));
    // The handler process reads the upload host and the bug page's host from these settings, so
    // they are written before anything is spawned.
    WriteSettingString(kSettingsCurrentUser, "Servers", "CrashDumpServer", server.HostPort().c_str());
    WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", "bugs.example.org");
    std::string urls = folder_ + "/opened";
    setenv("KLANGOR_CRASH_TRUST", pem.c_str(), 1);
    setenv("KLANGOR_CRASH_URLS", urls.c_str(), 1);
    // The handler process is the crashing child's child; adopt it to wait for it.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::string self = Self();
    // Arrays rather than literals, because posix_spawn takes pointers to non-const characters.
    char filter[] = "--gtest_filter=CrashingChild.DISABLED_Segfaults";
    char disabled[] = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter, disabled, nullptr};
    pid_t crasher;
    ASSERT_EQ(posix_spawn(&crasher, self.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(crasher, &status, 0), crasher);
    // The crash reporter must let the process die of the original signal and not turn the crash
    // into a normal exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // Then the handler process ends.
    pid_t handler = waitpid(-1, &status, 0);
    // The crasher is already reaped, so the adopted handler is the child left to wait for; -1 here
    // means that none was started.
    ASSERT_GT(handler, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    unsetenv("KLANGOR_CRASH_TRUST");
    unsetenv("KLANGOR_CRASH_URLS");

    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is tested before sleeping, so an upload that arrived earlier is not
        // missed.
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(30), [&] { return !uploads.empty(); }));
    }
    const TestRequest& upload = uploads[0];
    EXPECT_EQ(upload.method, "POST");
    EXPECT_EQ(upload.target, "/minidumpupload");
    EXPECT_EQ(upload.headers.at("content-type"), std::string("multipart/form-data; boundary=") + kBoundary);
    EXPECT_EQ(upload.headers.at("content-length"), std::to_string(upload.body.size()));
    const std::string& body = upload.body;
    std::string head = std::string("--") + kBoundary +
                       "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"Mac_Klangor_";
    EXPECT_EQ(body.substr(0, head.size()), head);
    std::string closing = std::string("\r\n--") + kBoundary + "--\r\n";
    ASSERT_GT(body.size(), closing.size());
    EXPECT_EQ(body.substr(body.size() - closing.size()), closing);
    // Skips the blank line that ends the part's headers. Without one, npos + 4 wraps to 3 and the
    // comparison below fails instead of throwing.
    size_t report = body.find("\r\n\r\n") + 4;
    EXPECT_EQ(body.substr(report, 24), "Process:         Klangor");
    EXPECT_NE(body.find("Exception:       SIGSEGV"), std::string::npos);
    EXPECT_NE(body.find("Version:         24.62"), std::string::npos);

    std::ifstream opened(urls);
    std::string page((std::istreambuf_iterator<char>(opened)), {});
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(page.rfind("https://bugs.example.org/software/bug.html?software=Klangor", 0), 0u);
    EXPECT_NE(page.find("data=dump%3DMac_Klangor_"), std::string::npos);
    std::ifstream question(urls + ".question");
    std::string asked((std::istreambuf_iterator<char>(question)), {});
    EXPECT_EQ(asked, "Abnormal Termination Detected|Report Bug|No");
    // The report is deleted after the upload.
    std::string found;
    // SetUp's XDG_STATE_HOME was inherited by the children, so this looks in the folder where the
    // crasher wrote its report.
    EXPECT_FALSE(FindLatestCrashReport(found));
}

// The crashing process: its handler process is touch with one long path.
TEST(CrashingChild, DISABLED_StartsTheHandlerWithALongArgument)
{
    const char* target = getenv("KLANGOR_CRASH_LONG_ARG");
    if (!target)
        GTEST_SKIP();
    // touch creates the file it is given, so the file's existence under the full name shows that
    // the argument arrived uncut.
    const char* argv[] = {"/usr/bin/touch", target, nullptr};
    ASSERT_TRUE(InstallCrashReporter(argv));
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    *static_cast<volatile int*>(page) = 1;
}

// The handler's arguments are prepared whole: a path longer than 1024 bytes
// reaches the handler process as it was given, not cut to name another file.
TEST_F(CrashReports, TheHandlerGetsLongArgumentsWhole)
{
    if (access("/usr/bin/touch", X_OK) != 0)
        GTEST_SKIP() << "no /usr/bin/touch";
    std::string deep = folder_;
    // Each level adds 221 bytes, five add 1105, and "/handler-ran" brings that to 1117 besides
    // folder_. Single names stay below the usual limit of 255 bytes.
    for (char c : {'p', 'q', 'r', 's', 't'}) {
        deep += "/" + std::string(220, c);
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    const std::string target = deep + "/handler-ran";
    ASSERT_GT(target.size(), 1100u);
    setenv("KLANGOR_CRASH_LONG_ARG", target.c_str(), 1);
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::string self = Self();
    char filter[] = "--gtest_filter=CrashingChild.DISABLED_StartsTheHandlerWithALongArgument";
    char disabled[] = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter, disabled, nullptr};
    pid_t crasher;
    ASSERT_EQ(posix_spawn(&crasher, self.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(crasher, &status, 0), crasher);
    unsetenv("KLANGOR_CRASH_LONG_ARG");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    pid_t handler = waitpid(-1, &status, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_GT(handler, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat st;
    EXPECT_EQ(stat(target.c_str(), &st), 0) << "the handler did not get the whole path";
}

// A report folder deeper than any fixed field is kept whole: the handler's
// path is prepared at installation with room for the file name.
TEST_F(CrashReports, ADeepReportFolderIsKeptWhole)
{
    std::string deep = folder_ + "/" + std::string(200, 'x') + "/" + std::string(120, 'y');
    // Only the first level is made here; the 120-character one and the two below it must be
    // created by GetCrashReportFolder.
    ASSERT_EQ(mkdir((folder_ + "/" + std::string(200, 'x')).c_str(), 0700), 0);
    setenv("XDG_STATE_HOME", deep.c_str(), 1);
    const std::string out = GetCrashReportFolder();
    EXPECT_EQ(out, deep + "/klangor/CrashReports");
    EXPECT_GT(out.size(), 300u);
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Deep enough to run off any thread's stack; the frame is kept by its use.
volatile int gRecursionLimit = 1 << 30;
// The volatile limit hides from the compiler that the depth is never reached: 2^30 frames of at
// least 1 KiB would need a tebibyte of stack. Frames smaller than a page keep the descent from
// leaping over the guard page.
int Recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    if (depth >= gRecursionLimit)
        return frame[0];
    // The addition after the call prevents a tail call, which would reuse one frame and never
    // overflow.
    return Recurse(depth + 1) + frame[0];
}

class OverflowingThread : public LThread
{
protected:
    void Run() override { Recurse(0); }
};

// The crashing process: a worker thread runs off its stack. The handler
// process started is /bin/true, so only the report is left.
TEST(CrashingChild, DISABLED_OverflowsAWorkerStack)
{
    if (!getenv("KLANGOR_CRASH_OVERFLOW"))
        GTEST_SKIP();
    const char* argv[] = {"/bin/true", nullptr};
    ASSERT_TRUE(InstallCrashReporter(argv));
    OverflowingThread thread;
    thread.Start(kThreadPriorityNormal);
    // Keeps the main thread here until the overflow kills the process; returning earlier could end
    // the test before the fault.
    thread.WaitSignal(thread.FinishedSignal());
}

// The signal handler needs a stack of its own on the thread that overflowed:
// without one the kernel kills the process before a report is written.
TEST_F(CrashReports, AStackOverflowOnAWorkerThreadIsReported)
{
    // Also into a report folder over 300 bytes deep, written by the handler.
    const std::string parent = folder_ + "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(parent.c_str(), 0700), 0);
    // The second folder's last level does not exist yet and has to be created on the way to the
    // report.
    for (const std::string& state : {folder_ + "/state", parent + "/" + std::string(100, 'e')}) {
        SCOPED_TRACE(state.size());
        // Set in the parent too, because FindLatestCrashReport below searches the folder this
        // variable names.
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        setenv("KLANGOR_CRASH_OVERFLOW", "1", 1);
        std::string self = Self();
        char filter[] = "--gtest_filter=CrashingChild.DISABLED_OverflowsAWorkerStack";
        char disabled[] = "--gtest_also_run_disabled_tests";
        char* argv[] = {self.data(), filter, disabled, nullptr};
        pid_t crasher;
        ASSERT_EQ(posix_spawn(&crasher, self.c_str(), nullptr, nullptr, argv, environ), 0);
        int status = 0;
        ASSERT_EQ(waitpid(crasher, &status, 0), crasher);
        unsetenv("KLANGOR_CRASH_OVERFLOW");
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
        std::string found;
        ASSERT_TRUE(FindLatestCrashReport(found));
        // The state folder in the prefix also proves that the report belongs to this round and not
        // to the previous one.
        EXPECT_EQ(found.rfind(state + "/klangor/CrashReports/Klangor_", 0), 0u) << found;
        std::ifstream in(found);
        std::string report((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(report.find("Exception:       SIGSEGV"), std::string::npos) << report;
        EXPECT_NE(report.find("Crashed Thread:  "), std::string::npos);
    }
}

} // namespace
