// "Check for Updates" against a loopback HTTPS server serving the version
// file: no information, the program current (with the feature flag "YZwa" on
// and off) and a newer version (with "PromptUpdateDisabled" set and not),
// each answered by scripted message boxes and task dialogs; the check runs
// in the progress window "Checking for Updates".

#include "app/shell/update_check_dialogs.h"

#include "app/shell/application_commands.h"
#include "app/shell/scripted_dialogs_helper.h"
#include "app/shell/shell_sandbox_helper.h"
#include "app/shell/update_check.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "platform/net/tls_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;

// Holds just the start of the newsletter link, which goes on with more query fields after the
// software name, so it is matched as a prefix.
constexpr const char* kNewsletterStart = "https://www.orvo.com/software/newsletter.html?software=Klangor";
constexpr const char* kFacebook = "https://www.facebook.com/OrvoSoftware";
constexpr const char* kTwitter = "https://twitter.com/OrvoSoftware";

// A test serves a version file, queues its answers in a ScriptedDialogs, runs the command, and
// then reads back the boxes shown and the addresses opened. The answers must be queued first,
// because the dialogs take them while the command runs.
class UpdateCheckDialogs : public ShellSandbox
{
protected:
    void SetUp() override
    {
        // folder_ comes from the base class and receives the certificate file below, so the base
        // is set up first.
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        authority_ = std::make_unique<TestAuthority>("Update Dialogs CA");
        // The authority is new for each test, so the client has to be told of it. Without this the
        // handshake with the loopback server fails and the check ends without version information.
        platform::SetTlsExtraTrustFile(authority_->WritePem(folder_, "ca.pem").c_str());
        // With a null runner the check runs without a window, and the progress title looked for in
        // the flag-on test would not turn up.
        SetUpdateCheckRunner(RunUpdateCheckWithProgress);
    }
    void TearDown() override
    {
        // The runner and the extra trust file are set through free functions, not members, so they
        // would stay in force for the next test if they were not set back to null.
        SetUpdateCheckRunner(nullptr);
        server_.reset();
        platform::SetTlsExtraTrustFile(nullptr);
        ShellSandbox::TearDown();
    }
    // The download server answers with this version file after a pause
    // long enough for the progress window to be seen.
    void Serve(const std::string& file)
    {
        // The head gives no length, so the end of the connection ends the body.
        std::string response = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + file;
        server_ = std::make_unique<TestServer>(
            [response](TestPeer& peer, const TestRequest&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                peer.Write(response);
            },
            authority_->MakeServerContext("IP:127.0.0.1"));
        // Written last, because the port is known once the server exists.
        WriteSettingString(kSettingsCurrentUser, "Servers", "DownloadServer", server_->HostPort().c_str());
    }
    static bool Opened(const std::string& start)
    {
        // An address shorter than the prefix compares unequal, so no length check is needed. Text
        // after the prefix, such as a query, does not matter.
        for (const std::string& url : OpenedShellUrls())
            if (url.compare(0, start.size(), start) == 0)
                return true;
        return false;
    }
    std::unique_ptr<TestAuthority> authority_;
    std::unique_ptr<TestServer> server_;
};

TEST_F(UpdateCheckDialogs, NoServerGivesNoVersionInformation)
{
    // Started just to get a loopback port that can be named and then left without a listener.
    Serve("");
    std::string host = server_->HostPort();
    server_.reset(); // nothing listens there any more
    WriteSettingString(kSettingsCurrentUser, "Servers", "DownloadServer", host.c_str());
    ScriptedDialogs script;
    // Message box answers are button numbers counted from 1, so 1 presses OK.
    script.alertAnswers = {1};
    CheckForUpdatesCommand(nullptr);
    // ASSERT rather than EXPECT, because the lines below index the first box and must not run on
    // an empty list.
    ASSERT_EQ(script.alerts.size(), 1u);
    EXPECT_EQ(script.alerts[0].message, "No Version Information");
    EXPECT_EQ(script.alerts[0].informative,
              "Online version information for Klangor is not currently available.");
    EXPECT_EQ(script.alerts[0].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_TRUE(script.taskDialogs.empty());
    EXPECT_TRUE(OpenedShellUrls().empty());
}

TEST_F(UpdateCheckDialogs, CurrentVersionWithTheFlagOnOffersThreeWaysToFollow)
{
    // The same version counts as current; the second choice is Facebook.
    Serve("version=24.62&info=https://www.example.test/new.html&download=https://www.example.test/k.deb");
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "YZwa");
    ScriptedDialogs script;
    // Choices count from 0, unlike message box buttons: 1 takes id 5001, the Facebook entry.
    script.taskAnswers.push_back({TaskDialogAnswer::kChoose, 1});
    CheckForUpdatesCommand(nullptr);
    EXPECT_TRUE(script.alerts.empty());
    ASSERT_EQ(script.taskDialogs.size(), 1u);
    const ShownTaskDialog& d = script.taskDialogs[0];
    EXPECT_EQ(d.title, "Version Current");
    EXPECT_EQ(d.heading, "Excellent, you are using the most up-to-date version.");
    EXPECT_EQ(d.content,
              "For automatic and instant notifications of new version, sign up or follow us using the "
              "options below.");
    EXPECT_EQ(d.ids, (std::vector<int>{5000, 5001, 5002}));
    EXPECT_EQ(d.captions, (std::vector<std::string>{"Sign up to our ORVO version update newsletter",
                                                    "Follow version updates on Facebook",
                                                    "Follow version updates on X"}));
    EXPECT_EQ(d.descriptions, (std::vector<std::string>{"Select to be notified of future releases",
                                                        "Select if you have a Facebook account",
                                                        "Select if you have a X account"}));
    // The whole list is compared, so a second page or a query added to the address would fail
    // here.
    EXPECT_EQ(OpenedShellUrls(), (std::vector<std::string>{kFacebook}));
    // The check ran in its progress window.
    EXPECT_NE(std::find(script.windowTitles.begin(), script.windowTitles.end(), "Checking for Updates"),
              script.windowTitles.end());
}

// The newsletter question and the follow dialog are separate steps: the dialog comes after either
// button.
TEST_F(UpdateCheckDialogs, CurrentVersionWithTheFlagOffAsksThenOffersTwoWays)
{
    // In the first row Sign Up opens the newsletter and index 1 then opens Twitter, two addresses
    // in that order. In the last row Maybe Later followed by Escape opens none.
    struct Case
    {
        int alertAnswer; // 1 "Sign Up", 2 "Maybe Later"
        TaskDialogAnswer follow;
        std::vector<std::string> opened; // starts of the addresses opened
    } cases[] = {
        {1, {TaskDialogAnswer::kChoose, 1}, {kNewsletterStart, kTwitter}},
        {2, {TaskDialogAnswer::kChoose, 0}, {kFacebook}},
        {2, {TaskDialogAnswer::kEscape, 0}, {}},
    };
    // An older online version is current as well.
    Serve("version=24.5&info=https://www.example.test/new.html&download=https://www.example.test/k.deb");
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "YZwm");
    for (const Case& c : cases) {
        // The list is returned by reference and would still hold the addresses of the previous
        // row.
        OpenedShellUrls().clear();
        ScriptedDialogs script;
        script.alertAnswers = {c.alertAnswer};
        script.taskAnswers.push_back(c.follow);
        CheckForUpdatesCommand(nullptr);
        ASSERT_EQ(script.alerts.size(), 1u);
        EXPECT_EQ(script.alerts[0].message, "Version Current");
        EXPECT_EQ(
            script.alerts[0].informative,
            "You are using the current version.\r\n\r\nSign up to the ORVO Version Update Newsletter today "
            "to be notified of future releases.");
        EXPECT_EQ(script.alerts[0].buttons, (std::vector<std::string>{"Sign Up", "Maybe Later"}));
        ASSERT_EQ(script.taskDialogs.size(), 1u);
        const ShownTaskDialog& d = script.taskDialogs[0];
        EXPECT_EQ(d.title, "Follow Orvo Software Releases");
        EXPECT_EQ(d.heading, "Sign up to follow Orvo Software for automatic, instant program release "
                             "notifications of new versions.");
        EXPECT_EQ(d.content, "");
        // Without the newsletter entry the indexes shift: 0 is id 5001 here, while it is 5000 in
        // the flag-on dialog.
        EXPECT_EQ(d.ids, (std::vector<int>{5001, 5002}));
        EXPECT_EQ(d.captions, (std::vector<std::string>{"Follow version updates on Facebook",
                                                        "Follow version updates on Twitter"}));
        EXPECT_EQ(d.descriptions, (std::vector<std::string>{"Select if you have a Facebook account",
                                                            "Select if you have a Twitter account"}));
        ASSERT_EQ(OpenedShellUrls().size(), c.opened.size()) << c.alertAnswer;
        for (size_t i = 0; i < c.opened.size(); ++i)
            EXPECT_EQ(OpenedShellUrls()[i].compare(0, c.opened[i].size(), c.opened[i]), 0)
                << OpenedShellUrls()[i];
    }
}

TEST_F(UpdateCheckDialogs, NewerVersionOffersItsPageUnlessThePromptIsDisabled)
{
    // Unset and "0" leave the prompt on; "1" turns it off, and so does "yes", which is not a
    // number. In the last two rows View is queued but no box takes it, and the page must stay
    // closed.
    struct Case
    {
        const char* disabled; // null: not set
        int answer;           // 1 "View", 2 "Cancel"
        bool asked;
        bool opened;
    } cases[] = {
        {nullptr, 1, true, true}, {nullptr, 2, true, false}, {"0", 1, true, true},
        {"1", 1, false, false},   {"yes", 1, false, false},
    };
    // 24.70 is above the program's own 24.62, so this file counts as newer.
    Serve("version=24.70&info=https://www.example.test/new.html&download=https://www.example.test/k.deb");
    for (const Case& c : cases) {
        OpenedShellUrls().clear();
        // Settings last across the rows. Deleting the value makes an unset row independent of the
        // rows before it.
        if (c.disabled)
            WriteSettingString(kSettingsCurrentUser, "Settings", "PromptUpdateDisabled", c.disabled);
        else
            DeleteSetting("Settings", "PromptUpdateDisabled");
        ScriptedDialogs script;
        script.alertAnswers = {c.answer};
        CheckForUpdatesCommand(nullptr);
        EXPECT_TRUE(script.taskDialogs.empty());
        ASSERT_EQ(script.alerts.size(), c.asked ? 1u : 0u) << (c.disabled ? c.disabled : "unset");
        if (c.asked) {
            EXPECT_EQ(script.alerts[0].message, "Updated Version Available");
            EXPECT_EQ(
                script.alerts[0].informative,
                "An updated version of Klangor is now available for download online. Do you want to see "
                "more information about the new version?");
            EXPECT_EQ(script.alerts[0].buttons, (std::vector<std::string>{"View", "Cancel"}));
        }
        EXPECT_EQ(Opened("https://www.example.test/new.html"), c.opened);
    }
}

// "PromptUpdateDisabled" silences only the newer-version box.
TEST_F(UpdateCheckDialogs, DisabledPromptStillShowsVersionCurrent)
{
    // The download field has to be present and not empty for the file to be accepted, but it need
    // not be an address, so one letter will do.
    Serve("version=24.62&info=https://www.example.test/new.html&download=d");
    WriteSettingString(kSettingsCurrentUser, "Settings", "PromptUpdateDisabled", "1");
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "YZwa");
    ScriptedDialogs script;
    script.taskAnswers.push_back({TaskDialogAnswer::kEscape, 0});
    // Goes through the command dispatcher, so the test also covers the way from
    // kCmdCheckForUpdates to the check.
    HandleApplicationCommand(nullptr, kCmdCheckForUpdates, 0);
    ASSERT_EQ(script.taskDialogs.size(), 1u);
    EXPECT_EQ(script.taskDialogs[0].title, "Version Current");
    EXPECT_TRUE(OpenedShellUrls().empty());
}

} // namespace
