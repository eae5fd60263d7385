#include "app/delegate/app_delegate.h"

#include "app/delegate/launch_checks.h"
#include "app/shell/shell_sandbox_helper.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "platform/net/tls_client.h"
#include "promo/survey/comment_report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class DelegateFirstRunSteps : public ShellSandbox
{
};

std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
    return value;
}

TEST_F(DelegateFirstRunSteps, TheLocalStepsAreDoneWhenTheStepsReturn)
{
    setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
    // No network: the referrer request goes to a closed local port.
    WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", "127.0.0.1:1");
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "abcd");
    std::string bin = folder_ + "/bin", log = folder_ + "/mime.log";
    mkdir(bin.c_str(), 0700);
    std::ofstream(bin + "/xdg-mime") << "#!/bin/sh\necho \"$@\" >> '" << log << "'\n";
    chmod((bin + "/xdg-mime").c_str(), 0700);
    std::string path = getenv("PATH");
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    std::string counts = folder_ + "/cache/klangor/KlangorCounts.txt";
    mkdir((folder_ + "/cache").c_str(), 0700);
    mkdir((folder_ + "/cache/klangor").c_str(), 0700);
    std::ofstream(counts) << "x";
    ASSERT_TRUE(IsFirstRunOfVersion(ReadFirstRunFacts()));

    EXPECT_TRUE(RunFirstRunSteps());
    FinishBackgroundHousekeeping();
    setenv("PATH", path.c_str(), 1);

    // What the housekeeping thread writes before its request is there.
    char version[kSettingTextSize], go[kSettingTextSize], svar[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "CurrentVersion", "", version);
    ReadSettingString(kSettingsCurrentUser, "Settings", "ContinueInstallAtExit", "", go);
    ReadSettingString(kSettingsCurrentUser, "Software", "SVar", "", svar);
    EXPECT_STREQ(version, "24.62");
    EXPECT_STREQ(go, "1");
    EXPECT_STREQ(svar, "");
    EXPECT_NE(access(counts.c_str(), F_OK), 0);
    EXPECT_EQ(access((folder_ + "/data/applications/klangor.desktop").c_str(), F_OK), 0);
    std::ifstream in(log);
    std::string mime((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(mime.find("default klangor.desktop x-scheme-handler/orvo.klangor\n"), std::string::npos)
        << mime;
    EXPECT_NE(mime.find("default klangor.desktop application/x-klangor-project\n"), std::string::npos)
        << mime;
    // The next start of the same program is not a first run.
    EXPECT_FALSE(IsFirstRunOfVersion(ReadFirstRunFacts()));
    unsetenv("XDG_DATA_HOME");
}

// xdg-mime takes about a second per call: the first window does not wait
// for the handler registrations, but they still run to the end when the
// program ends at once (the next start is no first run and would not try
// again).
TEST_F(DelegateFirstRunSteps, TheHandlersAreRegisteredInTheBackgroundAndFinishedBeforeTheEnd)
{
    setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
    WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", "127.0.0.1:1");
    const std::string bin = folder_ + "/bin", log = folder_ + "/mime.log", go = folder_ + "/go";
    mkdir(bin.c_str(), 0700);
    // Each call waits for the test's go (20 s at most), then records itself.
    std::ofstream(bin + "/xdg-mime") << "#!/bin/sh\nn=0\nwhile [ ! -e '" << go
                                     << "' ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done\n"
                                     << "echo \"$@\" >> '" << log << "'\n";
    chmod((bin + "/xdg-mime").c_str(), 0700);
    const std::string path = getenv("PATH");
    setenv("PATH", (bin + ":" + path).c_str(), 1);

    EXPECT_TRUE(RunFirstRunSteps());
    // Returned while xdg-mime still waits: nothing registered yet, the
    // settings of the local steps written.
    EXPECT_NE(access(log.c_str(), F_OK), 0);
    EXPECT_EQ(Setting("Settings", "CurrentVersion"), "24.62");

    std::ofstream(go) << "";
    FinishBackgroundHousekeeping();
    setenv("PATH", path.c_str(), 1);
    std::ifstream in(log);
    const std::string mime((std::istreambuf_iterator<char>(in)), {});
    for (const char* line :
         {"install --mode user --novendor ", "default klangor.desktop application/x-klangor-project\n",
          "default klangor.desktop x-scheme-handler/orvo.klangor\n"})
        EXPECT_NE(mime.find(line), std::string::npos) << line << " in:\n" << mime;
    unsetenv("XDG_DATA_HOME");
}

// The referrer request may take its 22 s connect time-out and more: the main
// window must not wait for it. The local steps are done when the first-run
// steps return; the request finishes in the background.
TEST_F(DelegateFirstRunSteps, TheReferrerRequestFinishesInTheBackground)
{
    setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
    std::string bin = folder_ + "/bin";
    mkdir(bin.c_str(), 0700);
    std::ofstream(bin + "/xdg-mime") << "#!/bin/sh\nexit 0\n";
    chmod((bin + "/xdg-mime").c_str(), 0700);
    std::string path = getenv("PATH");
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    nettest::TestAuthority authority("First Run CA");
    platform::SetTlsExtraTrustFile(authority.WritePem(folder_, "ca.pem").c_str());
    // The server answers once the test lets it, or after 10 s (well within
    // the request's receive time-out).
    std::atomic<bool> answer{false};
    nettest::TestServer server(
        [&](nettest::TestPeer& peer, const nettest::TestRequest&) {
            for (int i = 0; i < 1000 && !answer; ++i)
                usleep(10000);
            peer.Write("HTTP/1.0 200 OK\r\n\r\nrefdata=late&country=NZ");
        },
        authority.MakeServerContext("IP:127.0.0.1"));
    WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", server.HostPort().c_str());

    EXPECT_TRUE(RunFirstRunSteps());
    EXPECT_EQ(Setting("Settings", "CurrentVersion"), "24.62");
    EXPECT_EQ(Setting("Software", "RefData"), "<none>");
    answer = true;
    for (int i = 0; i < 3000 && Setting("Software", "InstCountry") != "NZ"; ++i)
        usleep(10000);
    EXPECT_EQ(Setting("Software", "RefData"), "late");
    EXPECT_EQ(Setting("Software", "InstCountry"), "NZ");
    FinishBackgroundHousekeeping();

    // Ending the program cancels a request still under way.
    DeleteSetting("Software", "RefData");
    DeleteSetting("Settings", "CurrentVersion");
    answer = false;
    EXPECT_TRUE(RunFirstRunSteps());
    for (int i = 0; i < 3000 && server.connections() < 2; ++i)
        usleep(10000);
    EXPECT_EQ(server.connections(), 2);
    FinishBackgroundHousekeeping();
    EXPECT_EQ(Setting("Software", "RefData"), "<none>");
    answer = true; // lets the server's handler go

    setenv("PATH", path.c_str(), 1);
    platform::SetTlsExtraTrustFile(nullptr);
    unsetenv("XDG_DATA_HOME");
}

} // namespace

namespace {

// Submit, then Quit: a comment report started just before the program ends
// still reaches its host, which answers only a second later, and the process
// that quits exits cleanly. The quitting process is a child of the test, so
// its end is a real exit.
TEST_F(DelegateFirstRunSteps, AReportSentJustBeforeQuittingArrives)
{
    nettest::TestAuthority authority("Report CA");
    platform::SetTlsExtraTrustFile(authority.WritePem(folder_, "ca.pem").c_str());
    nettest::TestServer server(
        [](nettest::TestPeer& peer, const nettest::TestRequest&) {
            if (peer.Pause(1000))
                peer.Write("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
        },
        authority.MakeServerContext("IP:127.0.0.1"));
    WriteSettingString(kSettingsCurrentUser, "Servers", "ReportHost", server.HostPort().c_str());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool started = StartCommentReport("sent just before quitting");
        {
            LAppDelegate delegate;
            delegate.WillTerminate();
        }
        _exit(started ? 0 : 3);
    }
    int status = 0;
    pid_t ended = 0;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the quitting process did not end";
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<nettest::TestRequest> requests;
    for (int i = 0; i < 200 && (requests = server.Requests()).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/cgi-bin/report.exe");
    EXPECT_NE(requests[0].body.find("&text=COMMENT-sent%20just%20before%20quitting&"), std::string::npos)
        << requests[0].body;
    platform::SetTlsExtraTrustFile(nullptr);
}

} // namespace
