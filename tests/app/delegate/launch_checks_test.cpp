/*
 * Checks the two decisions made at launch: whether this is a first run of the version, and whether
 * the version and system check lets the program go on. The first is a pure function fed with
 * facts. The second runs against a local TLS server, with stored settings, a given clock and
 * system version, and alerts answered by the fixture. Its outcome is read from the return value,
 * the requests the server saw, the questions asked, the pages opened and the settings left behind.
 */
#include "app/delegate/launch_checks.h"

#include "app/shell/shell_sandbox_helper.h"
#include "app/shell/update_check.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "core/text/date_time.h"
#include "platform/net/tls_client.h"
#include "platform/ui/alert.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The first row is the unchanged install, and each later row alters one fact of it, so a failure
// points at the rule that broke. The install second itself still counts as unchanged: an
// executable time of 1000 passes against an install date of 1000, and 1001 does not.
TEST(DelegateFirstRun, OnlyAnUnchangedInstallOfThisVersionSkipsTheFirstRun)
{
    struct Case
    {
        int64_t installDate;
        const char* version;
        int64_t executableTime;
        bool installer;
        bool firstRun;
    } cases[] = {
        {1000, "24.62", 900, false, false},
        {1000, "24.62", 1000, false, false}, // built in the same second as installed
        {-1, "24.62", 900, false, true},     // never installed
        {1000, "24.61", 900, false, true},   // an update
        {1000, "", 900, false, true},
        {1000, "24.62", 1001, false, true}, // rebuilt or reinstalled since
        {1000, "24.62", 900, true, true},   // started by the installer
    };
    for (const Case& c : cases) {
        FirstRunFacts facts;
        facts.installDate = c.installDate;
        strcpy(facts.currentVersion, c.version);
        facts.executableTime = c.executableTime;
        facts.launchedByInstaller = c.installer;
        EXPECT_EQ(IsFirstRunOfVersion(facts), c.firstRun)
            << c.installDate << " " << c.version << " " << c.executableTime << " " << c.installer;
    }
}

TEST(DelegateVersionCheck, ReleaseDatesFollowTheFirstMatchingRow)
{
    // Builds the expected value as local midnight, so no time zone is baked into the numbers.
    auto date = [](int y, int m, int d) {
        int64_t t = 0;
        MakeLocalTime(&t, y, m, d, 0, 0, 0);
        return t;
    };
    // 16.0 has no date and yields 0; the "too new" row further down uses this same version.
    EXPECT_EQ(GetSystemReleaseDate(16, 0), 0);
    EXPECT_EQ(GetSystemReleaseDate(15, 3), date(2024, 9, 16));
    EXPECT_EQ(GetSystemReleaseDate(14, 0), date(2023, 9, 26));
    // Within 10.x the minor number selects the date: 10.8 and 10.9 lie more than a year apart.
    EXPECT_EQ(GetSystemReleaseDate(10, 16), date(2019, 10, 7));
    EXPECT_EQ(GetSystemReleaseDate(10, 9), date(2013, 10, 22));
    EXPECT_EQ(GetSystemReleaseDate(10, 8), date(2012, 7, 25));
    EXPECT_EQ(GetVersionCheckBuildDate(), date(2026, 10, 27));
}

// Runs the check over real TLS on the loopback address. SetUp installs a trust file and an alert
// presenter for the whole process, and TearDown takes both away again. A test calls Serve before a
// check that is to reach the network.
class DelegateVersionCheckRun : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        authority_ = std::make_unique<nettest::TestAuthority>("Version Check CA");
        // The test server's certificate comes from this authority, so the client has to trust it
        // or the handshake fails.
        platform::SetTlsExtraTrustFile(authority_->WritePem(folder_, "ca.pem").c_str());
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            questions_.push_back(alert.messageText);
            // Turns the 1-based answer_ into a button code: 1 gives kAlertFirstButton, 2 the one
            // after it. answer_ is read when the alert appears, so a test may change it between
            // runs.
            alert.Respond(platform::kAlertFirstButton + answer_ - 1);
        });
    }
    void TearDown() override
    {
        // The presenter holds this fixture's pointer, so it must be gone before the fixture is.
        platform::SetAlertPresenter(nullptr);
        server_.reset();
        platform::SetTlsExtraTrustFile(nullptr);
        ShellSandbox::TearDown();
    }
    // The download server answers with a version file of version, or 404.
    void Serve(const char* version)
    {
        // There is no Content-Length; under HTTP/1.0 the body ends when the connection closes.
        std::string response = version ? std::string("HTTP/1.0 200 OK\r\n\r\nversion=") + version +
                                             "&info=https://example.com/i&download=https://example.com/d"
                                       : std::string("HTTP/1.0 404 Not Found\r\n\r\n");
        server_ = std::make_unique<nettest::TestServer>(
            [response](nettest::TestPeer& peer, const nettest::TestRequest&) { peer.Write(response); },
            authority_->MakeServerContext("IP:127.0.0.1"));
        // Every server has its own port, so the setting must be rewritten each time one is made.
        WriteSettingString(kSettingsCurrentUser, "Servers", "DownloadServer", server_->HostPort().c_str());
    }
    std::string Setting(const char* name)
    {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", name, "<none>", value);
        return value;
    }

    std::unique_ptr<nettest::TestAuthority> authority_;
    std::unique_ptr<nettest::TestServer> server_;
    std::vector<std::string> questions_;
    int answer_ = 2; // 1 first button, 2 second
};

TEST_F(DelegateVersionCheckRun, AsksOnlyWhenDueAndOffersANewerVersion)
{
    struct Case
    {
        const char* name;
        // Sets the clock relative to the build date, so the rows stay valid when that date moves.
        // At 1 month no check is due unless a crash asked for one; at 19 months it is.
        int monthsAfterBuild;
        uint8_t major, minor;
        std::vector<std::pair<const char*, const char*>> settings;
        const char* served; // null: 404
        int answer;         // 1 first button, 2 second
        // True lets the launch go on. It is false when the user goes to the download page and when
        // an update is required, even though that row answers with the second button.
        bool result;
        // "known newer" expects 0 requests and still a question, because the stored 2480 is enough
        // to ask.
        size_t requests;
        const char* question; // "" none
        // System 14.0 is stored as 1400, and a stored match suppresses the next check. A failed
        // request and a required update leave it unset, so the check stays due at the next start.
        const char* osCheck;
        // "24.70" is stored as 2470. The served version is kept even when it is not newer, as 2462
        // in the "current" row.
        const char* newerVersion;
        size_t pagesOpened;
    };
    const Case cases[] = {
        {"young build", 1, 14, 0, {}, "24.70", 2, true, 0, "", "<none>", "<none>", 0},
        {"system checked before",
         19,
         14,
         0,
         {{"OSCheck", "1400"}},
         "24.70",
         2,
         true,
         0,
         "",
         "1400",
         "<none>",
         0},
        {"current", 19, 14, 0, {}, "24.62", 2, true, 1, "", "1400", "2462", 0},
        {"newer, later", 19, 14, 0, {}, "24.70", 2, true, 1, "Updated Version Available", "1400", "2470", 0},
        {"newer, get it",
         19,
         14,
         0,
         {},
         "24.70",
         1,
         false,
         1,
         "Updated Version Available",
         "1400",
         "2470",
         1},
        {"prompts off",
         19,
         14,
         0,
         {{"PromptUpdateDisabled", "1"}},
         "24.70",
         1,
         true,
         1,
         "",
         "1400",
         "2470",
         0},
        {"known newer",
         19,
         14,
         0,
         {{"NewerVersion", "2480"}},
         "24.70",
         2,
         true,
         0,
         "Updated Version Available",
         "1400",
         "2480",
         0},
        {"server fails", 19, 14, 0, {}, nullptr, 2, true, 1, "", "<none>", "<none>", 0},
        {"old system", 19, 10, 14, {}, "24.70", 2, true, 0, "", "<none>", "<none>", 0},
        {"after a crash",
         1,
         14,
         0,
         {{"VersionCheckAfterCrash", "1"}},
         "24.70",
         2,
         true,
         1,
         "Updated Version Available",
         "1400",
         "2470",
         0},
        {"crash flag 0",
         1,
         14,
         0,
         {{"VersionCheckAfterCrash", "0"}},
         "24.70",
         2,
         true,
         0,
         "",
         "<none>",
         "<none>",
         0},
        {"too new",
         19,
         16,
         0,
         {{"OSCheckRequired", "1"}},
         "24.70",
         2,
         false,
         1,
         "Updated Version Required",
         "<none>",
         "2470",
         0},
    };
    for (const Case& c : cases) {
        // The rows share one settings store. Without this, the 2470 left by one row would turn the
        // next into a "known newer" case, and a left-over OSCheck would suppress its check.
        for (const char* name : {"OSCheck", "NewerVersion", "PromptUpdateDisabled", "VersionCheckAfterCrash",
                                 "OSCheckRequired", "LastCrashCheck"})
            DeleteSetting("Settings", name);
        for (auto& [name, value] : c.settings)
            WriteSettingString(kSettingsCurrentUser, "Settings", name, value);
        // A new server per row starts the request count at zero.
        Serve(c.served);
        questions_.clear();
        OpenedShellUrls().clear();
        answer_ = c.answer;
        VersionCheckInput in;
        in.buildDate = GetVersionCheckBuildDate();
        in.now = AddMonths(in.buildDate, c.monthsAfterBuild);
        in.systemMajor = c.major;
        in.systemMinor = c.minor;

        EXPECT_EQ(RunVersionAndSystemCheck(in), c.result) << c.name;
        EXPECT_EQ(server_->Requests().size(), c.requests) << c.name;
        EXPECT_EQ(questions_.empty() ? "" : questions_[0], std::string(c.question)) << c.name;
        EXPECT_EQ(Setting("OSCheck"), c.osCheck) << c.name;
        EXPECT_EQ(Setting("NewerVersion"), c.newerVersion) << c.name;
        EXPECT_EQ(OpenedShellUrls().size(), c.pagesOpened) << c.name;
        // The crash flag is used up by the run in every row, also when it was "0" and nothing was
        // asked.
        EXPECT_EQ(Setting("VersionCheckAfterCrash"), "<none>") << c.name;
    }
}

TEST_F(DelegateVersionCheckRun, ACrashRequestRecordsWhenItWasChecked)
{
    Serve("24.62");
    WriteSettingString(kSettingsCurrentUser, "Settings", "VersionCheckAfterCrash", "1");
    VersionCheckInput in;
    in.buildDate = GetVersionCheckBuildDate();
    in.now = AddMonths(in.buildDate, 1);
    in.systemMajor = 14;
    EXPECT_TRUE(RunVersionAndSystemCheck(in));
    // The time stored is the one passed in, not the real clock, which lets the test move a day
    // ahead without waiting.
    EXPECT_EQ(Setting("LastCrashCheck"), std::to_string(in.now));
    // Within 28 days of that check a young build does not look again.
    WriteSettingString(kSettingsCurrentUser, "Settings", "VersionCheckAfterCrash", "1");
    in.now += 86400;
    EXPECT_TRUE(RunVersionAndSystemCheck(in));
    // Serve ran once, so this count covers both runs: one request from the first and none from the
    // second.
    EXPECT_EQ(server_->Requests().size(), 1u);
}

TEST_F(DelegateVersionCheckRun, ACancelledUpdateCheckEndsTheLaunch)
{
    // The user pressed Cancel in the progress window.
    SetUpdateCheckRunner([](LUpdateCheckTask*, const char* caption) {
        // The runner takes the place of the download and its progress window, which is why this
        // test needs no server.
        EXPECT_STREQ(caption, "Checking for Updates");
        return int(kUpdateCheckCancelled);
    });
    VersionCheckInput in;
    in.buildDate = GetVersionCheckBuildDate();
    in.now = AddMonths(in.buildDate, 19);
    in.systemMajor = 14;
    bool result = RunVersionAndSystemCheck(in);
    // The runner is shared by the whole process and would otherwise answer for later tests.
    SetUpdateCheckRunner(nullptr);
    EXPECT_FALSE(result);
    // Nothing is recorded on cancel, so the next launch checks again.
    EXPECT_EQ(Setting("OSCheck"), "<none>");
    EXPECT_TRUE(questions_.empty());
}

} // namespace
