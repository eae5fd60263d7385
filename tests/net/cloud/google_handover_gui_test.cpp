// Under X (xvfb-run): the whole Google, Microsoft and Dropbox sign-ins through real processes. The
// browser stand-in fetches the authorization page from the loopback server
// and, like the desktop for our URL scheme, starts a second klangor with the
// redirect it was sent to; that process hands the argument over the
// single-instance socket to this one, whose receiver passes it to the
// redirect registry as the main window does.

#include "net/cloud/dropbox.h"
#include "net/cloud/google_drive.h"

#include "core/files/process.h"
#include "core/net/browser_redirect.h"
#include "core/net/http_request.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/threads/single_instance.h"
#include "net/cloud/google_auth.h"
#include "net/cloud/microsoft_auth.h"
#include "net/cloud/onedrive.h"
#include "platform/runloop/run_loop.h"
#include "tests/net/cloud/drive_server_helper.h"
#include "tests/net/cloud/dropbox_server_helper.h"
#include "tests/net/cloud/onedrive_server_helper.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace {

using drivetest::DriveFixture;
using drivetest::RecordingContext;

std::string KlangorBinary()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    return std::filesystem::path(self).parent_path() / "klangor";
}

// The main window's part: a two-word command line of our scheme goes to the
// redirect registry.
class RedirectReceiver : public LSingleInstanceReceiver
{
public:
    void OnSingleInstanceMessage(const SingleInstanceMessage& message) override
    {
        if (message.count == 2 && std::strncmp(message.args[1], "orvo.klangor:", 13) == 0) {
            received = message.args[1];
            HandleRedirectURL(message.args[1]);
        }
    }
    std::string received;
};

std::atomic<int> g_secondExit{-100};
std::string g_redirect;

// The browser: the authorization page answers with a redirect to our
// scheme, which the desktop hands to a new klangor process.
bool BrowseAndStartSecondInstance(const char* url)
{
    std::string page = url;
    std::thread([page] {
        g_redirect = drivetest::FetchRedirect(page);
        if (g_redirect.empty())
            return;
        std::string binary = KlangorBinary();
        char* argv[] = {binary.data(), g_redirect.data(), nullptr};
        pid_t pid = -1;
        if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv, environ) != 0)
            return;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        g_secondExit = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }).detach();
    return true;
}

void StepRunLoop()
{
    while (platform::RunLoop::Step(false)) {
    }
}

// The receiving side of the hand-over: this process as the running
// instance, with its own home and the browser that starts a second one.
class Handover
{
public:
    void Start(const std::string& home)
    {
        for (const char* v : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "HOME"})
            setenv(v, home.c_str(), 1);
        // Installed and current: the second start goes straight to the hand-over.
        WriteSettingString(kSettingsCurrentUser, "Settings", "InstallDate",
                           std::to_string(time(nullptr) + 86400).c_str());
        WriteSettingString(kSettingsCurrentUser, "Settings", "CurrentVersion", kProgramVersion);
        char socket[260];
        ASSERT_TRUE(GetSingleInstanceSocketPath(socket));
        SetSingleInstanceReceiver(&receiver);
        listener_.SetPath(socket);
        listener_.Start(kThreadPriorityNormal);
        SetURLOpener(BrowseAndStartSecondInstance);
        started_ = true;
    }
    void Stop()
    {
        if (!started_)
            return;
        SetURLOpener(nullptr);
        listener_.StopAndWait();
        StepRunLoop();
        SetSingleInstanceReceiver(nullptr);
    }
    // The code arrives before the second process has finished exiting (a
    // sanitized one checks for leaks on the way out): wait for its end.
    static void WaitForSecondProcess()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (g_secondExit.load() == -100 && std::chrono::steady_clock::now() < deadline) {
            StepRunLoop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // fixed wait: poll step of the wait for its end
        }
    }

    RedirectReceiver receiver;

private:
    bool started_ = false;
    LPipeListenerWithThreads<LMainWindowPipeListenerThread> listener_;
};

class GoogleHandover : public DriveFixture
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        DriveFixture::SetUp();
        g_secondExit = -100;
        handover_.Start(home_.path());
    }
    void TearDown() override
    {
        handover_.Stop();
        DriveFixture::TearDown();
    }

    nettest::TempFolder home_;
    Handover handover_;
    RedirectReceiver& receiver_ = handover_.receiver;
};

TEST_F(GoogleHandover, SecondProcessDeliversTheCodeAndTokensAreStoredEnciphered)
{
    GoogleDriveService service;
    service.ClearAuthorization();
    RecordingContext ctx;
    ctx.pump = StepRunLoop;
    ASSERT_EQ(service.Authorize(&ctx, 0), 0) << (ctx.messages.empty() ? "" : ctx.messages[0]);
    Handover::WaitForSecondProcess();
    EXPECT_EQ(g_secondExit.load(), 0); // handed over and ended
    EXPECT_EQ(receiver_.received, g_redirect);
    EXPECT_EQ(receiver_.received.compare(0, 35, "orvo.klangor:googleauth?code=auth-c"), 0);

    LStringLongTemplate<char> access, refresh;
    ReadEncipheredLongSetting(kGoogleDriveAuthSection, "AccessToken", &access);
    ReadEncipheredLongSetting(kGoogleDriveAuthSection, "RefreshToken", &refresh);
    EXPECT_STREQ(access.Text(), "access-1");
    EXPECT_STREQ(refresh.Text(), "refresh-1");
    char scopes[260];
    ReadSettingString(kSettingsCurrentUser, kGoogleDriveAuthSection, "Scopes", "", scopes);
    EXPECT_EQ(std::string(scopes), GoogleScopeText(0));

    // The settings file holds the tokens only enciphered, and only its owner may read it.
    bool found = false;
    for (auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
        if (!entry.is_regular_file())
            continue;
        std::string text = nettest::ReadWholeFile(entry.path());
        if (text.find("__AccessToken") == std::string::npos)
            continue;
        found = true;
        EXPECT_EQ(text.find("access-1"), std::string::npos);
        EXPECT_EQ(text.find("refresh-1"), std::string::npos);
        struct stat info;
        ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
    }
    EXPECT_TRUE(found);
}

class MicrosoftHandover : public onedrivetest::OneDriveFixture
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        OneDriveFixture::SetUp();
        g_secondExit = -100;
        handover_.Start(home_.path());
    }
    void TearDown() override
    {
        handover_.Stop();
        OneDriveFixture::TearDown();
    }

    nettest::TempFolder home_;
    Handover handover_;
};

TEST_F(MicrosoftHandover, SecondProcessDeliversTheCodeWithItsSlash)
{
    service->slashBeforeQuery = true;
    OneDriveService drive;
    RecordingContext ctx;
    ctx.pump = StepRunLoop;
    ASSERT_EQ(drive.Authorize(&ctx, 0), 0) << (ctx.messages.empty() ? "" : ctx.messages[0]);
    Handover::WaitForSecondProcess();
    EXPECT_EQ(g_secondExit.load(), 0);
    EXPECT_EQ(handover_.receiver.received, g_redirect);
    EXPECT_EQ(handover_.receiver.received.compare(0, 37, "orvo.klangor://msauth/?code=ms-code-5"), 0);
    EXPECT_EQ(ReadMicrosoftAccessToken(), "access-1");
    LStringLongTemplate<char> refresh;
    ReadEncipheredLongSetting(kMicrosoftAuthSection, "RefreshToken", &refresh);
    EXPECT_STREQ(refresh.Text(), "refresh-1");
    // The next check exchanges the refresh token for a new access token.
    uint32_t status = 9;
    EXPECT_EQ(drive.CheckAuthorization(&ctx, &status, 0), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(ReadMicrosoftAccessToken(), "access-2");
}

class DropboxHandover : public dropboxtest::DropboxFixture
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        DropboxFixture::SetUp();
        g_secondExit = -100;
        handover_.Start(home_.path());
    }
    void TearDown() override
    {
        handover_.Stop();
        DropboxFixture::TearDown();
    }

    nettest::TempFolder home_;
    Handover handover_;
};

TEST_F(DropboxHandover, SecondProcessDeliversTheFragmentWithTheSignInsState)
{
    DropboxService client;
    RecordingContext ctx;
    ctx.pump = StepRunLoop;
    ASSERT_EQ(client.Authorize(&ctx, 0), 0) << (ctx.messages.empty() ? "" : ctx.messages[0]);
    Handover::WaitForSecondProcess();
    EXPECT_EQ(g_secondExit.load(), 0);
    EXPECT_EQ(handover_.receiver.received, g_redirect);
    const std::string expected =
        "orvo.klangor:dropboxauth#access_token=token-2&token_type=bearer&uid=12&state=";
    EXPECT_EQ(handover_.receiver.received.compare(0, expected.size(), expected), 0)
        << handover_.receiver.received;
    EXPECT_EQ(StoredToken(), "token-2");
    EXPECT_EQ(PlainToken(), "");
    EXPECT_FALSE(SettingsFilesHold("token-2"));
    // A late copy of the same redirect finds no waiter.
    EXPECT_FALSE(HandleRedirectURL(g_redirect.c_str()));
}

} // namespace
