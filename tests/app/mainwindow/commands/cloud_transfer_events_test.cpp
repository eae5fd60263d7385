// The main window's cloud transfer events (701 upload, 702 download) with the
// real Google Drive client against the Drive stand-in on 127.0.0.1 over TLS:
// the Google Drive upload of the active file and of the project, its records
// and message bar, the download opened in a file window, and the events'
// service checks. Only the save and browser dialogs are answered by the test.

#include "app/mainwindow/main_dialog.h"
#include "tests/app/mainwindow/editor_tools_over.h"
#include "app/mainwindow/commands/shown_command_groups_dialogs.h"

#include "app/shell/shell_sandbox_helper.h"
#include "audio/storage/cache_ids.h"
#include "core/files/app_folders.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/filewindow/file_window.h"
#include "net/cloud/cloud_service.h"
#include "net/cloud/google_auth.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/net/cloud/drive_server_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Fires transfer events and commands at a main window whose dialogs answer from plain fields, then
// compares what reached the server with the counters, alerts and cache folder left behind. The
// fixture starts the server first, writes its address and a token cache into the settings, and
// only then creates the window on screen. A test sets the answers before it fires anything.
// OnEvent runs the transfer before it returns, while a menu command posts it, so the posts have to
// be run before the results are checked. The loop goes on until none are pending, which includes
// posts made by other posts.
void DeliverPosted()
{
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
}

using drivetest::FakeDrive;

std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
    return value;
}

class DriveWindow : public MainDialog, public ShownCommandGroupsDialogs
{
public:
    // The window acts as its own dialogs. MainDialog is the first base, so it and its filesFacet
    // are complete when the second base receives them.
    DriveWindow() : ShownCommandGroupsDialogs(*this, filesFacet, *this) { commandGroupsFacet.SetDialogs(this); }
    // Unregistered in the destructor body, while both bases still exist, so the facet is not left
    // with a pointer to a half-destroyed object.
    ~DriveWindow() override { commandGroupsFacet.SetDialogs(nullptr); }
    bool IsPlayerPlaying() override { return false; }
    int32_t RecorderState() override { return 0; }
    void CascadeFileWindows() override {}
    // No silence analysis of the opened downloads.
    struct Tools : EditorToolsOver
    {
        using EditorToolsOver::EditorToolsOver;
        void RunSilenceDetection() override {}
    } tools{activeRefreshFacet};
    KREditorTools& EditorTools() override { return tools; }
    void BringForwardAfterSignIn() override { ++broughtForward; }
    bool RunCloudTransferDialog(bool upload, int32_t* service, uint32_t* what) override
    {
        // Records the direction and the service the dialog would open on, such as "upload 2". The
        // service is left as it came, so the transfer goes where the command pointed.
        transferDialogs.push_back(std::string(upload ? "upload " : "download ") + std::to_string(*service));
        *what = answerWhat;
        return true;
    }
    bool RunCloudSaveDialog(KRCloudService* client, const char* title, const std::vector<const char*>& types,
                            const char* defaultName, std::string* remote) override
    {
        dialogKind = client ? client->kind : 0;
        dialogTitle = title;
        // Copied into strings, because the test reads them after the call, when the caller's array
        // may be gone.
        dialogTypes.assign(types.begin(), types.end());
        dialogDefault = defaultName;
        *remote = saveAnswer;
        // An empty saveAnswer plays the user closing the dialog without a name.
        return !saveAnswer.empty();
    }
    // Lists the root through the client, as the browser does, and picks by name.
    bool RunCloudBrowserDialog(KRCloudService* client, const char*, const char* folder,
                               CloudFileEntry** listed, std::vector<uint32_t>* chosen) override
    {
        LNullTaskContext task;
        // A real request through the client, so the entries and their serials come from the server
        // and not from the test.
        const int listed_ = client->ListFolder(&task, folder, listed);
        for (CloudFileEntry* e = *listed; e; e = e->next)
            if (pick == e->name)
                chosen->push_back(e->serial);
        // True needs both a finished listing and a match. A pick that is not in the folder
        // therefore ends like a cancelled browser.
        return listed_ == kCloudDone && !chosen->empty();
    }

    std::vector<std::string> transferDialogs, dialogTypes;
    uint32_t dialogKind = 0, answerWhat = 0;
    std::string dialogTitle, dialogDefault, saveAnswer, pick;
    int broughtForward = 0;
};

class CloudTransferEvents : public ShellSandbox
{
protected:
    void SetUp() override
    {
        // The base comes first: the folder and the settings used below belong to its sandbox.
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Alerts are answered at once with their first button so that none waits for a user. Title
        // and detail are kept as "title|detail" for the tests to compare.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        // The sound caches of opened files get a folder of their own. CacheEntries looks at the
        // caches folder, which the tests expect to be empty after a transfer.
        soundCaches = folder_ + "/sounds";
        ASSERT_EQ(mkdir(soundCaches.c_str(), 0700), 0);
        SetCacheFolder(soundCaches.c_str());
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveFormatPrompt", "2");
        // Needed before the next steps, which take the host and port and the refresh token from
        // it.
        drive = std::make_unique<FakeDrive>();
        // The accounts, token and API addresses all lead to the one server.
        for (const char* name : {"GoogleAccounts", "GoogleToken", "GoogleApi"})
            WriteSettingString(kSettingsCurrentUser, "Servers", name, drive->hostPort().c_str());
        StoreTokens(GoogleScopeText(0));
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window, true);
        RegisterWindowEventHandler(&window, &window); // what the creation step binds
        ASSERT_TRUE(GetCachesFolder(caches));
    }
    void TearDown() override
    {
        // The window is unbound and destroyed and its remaining posts are run before the server
        // goes, so late work still finds both the fixture and the server.
        UnregisterWindowEventHandler(&window);
        window.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        drive.reset();
        // The presenter captured this fixture and must not outlive it.
        platform::SetAlertPresenter(nullptr);
        SetCacheFolder("");
        ShellSandbox::TearDown();
    }
    // A signed-in token cache granting the scopes.
    void StoreTokens(const std::string& scopes)
    {
        WriteEncipheredSetting(kGoogleDriveAuthSection, "AccessToken", "access-0");
        WriteEncipheredSetting(kGoogleDriveAuthSection, "RefreshToken", drive->refreshToken.c_str());
        WriteSettingString(kSettingsCurrentUser, kGoogleDriveAuthSection, "Scopes", scopes.c_str());
        // The expiry lies ahead of the present, so the cached access token starts out as a current
        // one.
        SetAccessTokenExpiry(kGoogleDriveAuthSection, GoogleAuthNow() + 3600);
    }
    // The seconds are text because they go straight into the sox command. The path stands in
    // single quotes, so a name may hold a space, as "My Song.wav" does, but no single quote.
    std::string MakeWav(const char* name, const char* seconds)
    {
        const std::string path = folder_ + "/" + name;
        const std::string command =
            "sox -n -r 44100 -c 1 -b 16 '" + path + "' synth " + seconds + " sine 440 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }
    std::vector<std::string> CacheEntries()
    {
        // A folder that can't be opened gives the same empty list as one without entries.
        std::vector<std::string> out;
        if (DIR* d = opendir(caches.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    out.push_back(e->d_name);
            closedir(d);
        }
        return out;
    }
    // Samples per channel of a WAVE file's bytes, by soxi.
    long Samples(const std::string& bytes)
    {
        const std::string copy = folder_ + "/received.wav";
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before soxi opens it.
        std::ofstream(copy, std::ios::binary) << bytes;
        FILE* p = popen(("soxi -s '" + copy + "' 2>/dev/null").c_str(), "r");
        if (!p)
            return -1;
        char line[64] = {};
        const bool read = fgets(line, sizeof line, p) != nullptr;
        pclose(p);
        // -1 stands for no answer from soxi, which no expected length equals. atol stops at the
        // line break.
        return read ? atol(line) : -1;
    }
    // The result points into the vector passed in, so callers keep Items() in a local for as long
    // as they use the item.
    const drivetest::Item* Find(const std::vector<drivetest::Item>& items, const std::string& title)
    {
        for (const drivetest::Item& item : items)
            if (item.title == title)
                return &item;
        return nullptr;
    }

    DriveWindow window;
    std::unique_ptr<FakeDrive> drive;
    std::string soundCaches, caches;
    std::vector<std::string> alerts;
};

TEST_F(CloudTransferEvents, GoogleDriveUploadSendsACopyOfTheActiveFile)
{
    const std::string wav = MakeWav("My Song.wav", "0.3");
    ASSERT_TRUE(window.filesFacet.OpenFile(wav.c_str()));
    window.saveAnswer = "/Music/take.wav";
    // For 701 the first value says what to send, 0 being the active file, and the second is the
    // service, 2 being Google Drive.
    window.OnEvent(701, 0, 2);
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_EQ(window.dialogKind, uint32_t(kCloudGoogleDrive));
    EXPECT_EQ(window.dialogTitle, "Google Drive: Save File As");
    // The proposed name is the file's own without folder or extension.
    EXPECT_EQ(window.dialogDefault, "My Song");
    EXPECT_EQ(window.dialogTypes,
              (std::vector<std::string>{".wav", ".mp3", ".aac", ".flac", ".ogg", ".aiff"}));
    // The stored refresh token was enough: no browser sign-in.
    EXPECT_TRUE(OpenedShellUrls().empty());
    EXPECT_EQ(window.broughtForward, 0);
    const std::vector<drivetest::Item> items = drive->Items();
    const drivetest::Item* music = Find(items, "Music");
    const drivetest::Item* take = Find(items, "take.wav");
    ASSERT_NE(music, nullptr);
    ASSERT_NE(take, nullptr);
    // The folder part of "/Music/take.wav" became an item of its own, and the file refers to it by
    // id.
    EXPECT_EQ(take->parent, music->id);
    EXPECT_EQ(take->content.substr(0, 4), "RIFF");
    EXPECT_EQ(Samples(take->content), 13230); // 0.3 s at 44100 Hz
    EXPECT_TRUE(CacheEntries().empty());
    EXPECT_EQ(window.dispatchFacet.lastMessageBarText,
              "Your file has been successfully uploaded to Google Drive.");
    EXPECT_EQ(window.notificationsFacet.messageBarKind, 10);
    EXPECT_EQ(Setting("UsageStats", "Upld2GDrv"), "1");
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "<none>");
}

TEST_F(CloudTransferEvents, GoogleDriveProjectUploadProposesUntitled)
{
    const std::string wav = MakeWav("a.wav", "0.2");
    ASSERT_TRUE(window.filesFacet.OpenFile(wav.c_str()));
    // The proposed name "Untitled" depends on a project that has not been saved yet.
    ASSERT_TRUE(window.filesFacet.project.path.empty());
    window.answerWhat = 1;
    window.saveAnswer = "/Untitled.krp";
    window.OnCommand(1060, 0);
    // The transfer runs from the posted event.
    DeliverPosted();
    EXPECT_EQ(window.transferDialogs, std::vector<std::string>{"upload 2"});
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_EQ(window.dialogDefault, "Untitled");
    EXPECT_EQ(window.dialogTypes, std::vector<std::string>{".krp"});
    const std::vector<drivetest::Item> items = drive->Items();
    const drivetest::Item* project = Find(items, "Untitled.krp");
    ASSERT_NE(project, nullptr);
    EXPECT_FALSE(project->content.empty());
    // A WAVE file starts with RIFF; its absence shows that the project was sent and not the open
    // audio file.
    EXPECT_NE(project->content.substr(0, 4), "RIFF");
    // The project keeps no path of the copy.
    EXPECT_TRUE(window.filesFacet.project.path.empty());
    EXPECT_TRUE(CacheEntries().empty());
    EXPECT_EQ(Setting("UsageStats", "Upld2GDrv"), "1");
}

TEST_F(CloudTransferEvents, GoogleDriveUploadFailuresAreRecorded)
{
    const std::string wav = MakeWav("a.wav", "0.2");
    ASSERT_TRUE(window.filesFacet.OpenFile(wav.c_str()));
    // The save dialog closed without a name.
    window.saveAnswer.clear();
    // Called directly instead of through event 701, because the return value is checked here.
    EXPECT_FALSE(window.commandGroupsFacet.UploadToGoogleDrive(0));
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "Upld2GDrv");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "Explorer");
    // The refusal comes before any upload request is sent.
    EXPECT_TRUE(drive->RequestsTo("POST", "/upload/").empty());

    // An answer without the uploaded file's link is a failed upload.
    window.saveAnswer = "/a.wav";
    drive->uploadAnswerOverride = "{}";
    EXPECT_FALSE(window.commandGroupsFacet.UploadToGoogleDrive(0));
    // Exactly one request: the bad answer is not followed by a second try.
    EXPECT_EQ(drive->RequestsTo("POST", "/upload/").size(), 1u);
    EXPECT_EQ(alerts, std::vector<std::string>{
                          "Upload Failed.|Upload to Google Drive did not complete successfully."});
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "UploadFailed");
    EXPECT_EQ(Setting("UsageStats", "Upld2GDrv"), "<none>");
    EXPECT_TRUE(window.dispatchFacet.lastMessageBarText.empty());
    EXPECT_TRUE(CacheEntries().empty());

    // No active file window: nothing is asked, sent or recorded.
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "none");
    // A second window without files, on the same settings. LastFailed was overwritten with "none"
    // above because the earlier failure had left its name there, so an unchanged value shows that
    // nothing was recorded.
    DriveWindow empty;
    EXPECT_FALSE(empty.commandGroupsFacet.UploadToGoogleDrive(0));
    EXPECT_TRUE(empty.dialogTitle.empty());
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "none");
}

TEST_F(CloudTransferEvents, GoogleDriveDownloadOpensTheFileAndCounts)
{
    const std::string wav = MakeWav("source.wav", "0.25");
    const std::string id = drive->AddFile("song.wav", "root", nettest::ReadWholeFile(wav));
    ASSERT_FALSE(id.empty());
    // Downloads read every file: the read-only scope.
    StoreTokens(GoogleScopeText(1));
    // The token answer names the same read-only scope as the stored cache, so a refresh would not
    // change what is granted.
    drive->tokenAnswer =
        R"({"access_token":"access-2","expires_in":3599,"scope":")" + GoogleScopeText(1) + "\"}";
    window.pick = "song.wav";
    // For 702 the service is the first value.
    window.OnEvent(702, 2, 0);
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_TRUE(OpenedShellUrls().empty());
    // The test opened no file itself, so the one window is the download's.
    ASSERT_EQ(window.creationFacet.GetOpenFileCount(), 1);
    KRFileWindow* opened = window.Documents().GetActiveFileWindow();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Document()->sound.GetLength(), LSoundTime(11025)) << "0.25 s at 44100 Hz";
    EXPECT_EQ(Setting("UsageStats", "DwldGDrv"), "1");
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "<none>");
    // The caches folder is empty again although the downloaded file is still open.
    EXPECT_TRUE(CacheEntries().empty());
}

TEST_F(CloudTransferEvents, ServiceOutsideTheFourWritesNothing)
{
    const std::string wav = MakeWav("a.wav", "0.2");
    // With a file open and a save answer ready, the refusals below can only come from the service
    // number.
    ASSERT_TRUE(window.filesFacet.OpenFile(wav.c_str()));
    window.saveAnswer = "/a.wav";
    const struct
    {
        // The service is p2 for 701 and p1 for 702. Valid ones are 0 to 3, so -1 and 4 lie just
        // outside, and 1000 is far off with the project asked for.
        int32_t code;
        int64_t p1, p2;
    } cases[] = {{701, 0, 4}, {701, 0, -1}, {701, 1, 1000}, {702, -1, 0}, {702, 4, 0}};
    for (const auto& c : cases) {
        window.OnEvent(c.code, c.p1, c.p2);
        EXPECT_TRUE(window.dialogTitle.empty()) << c.code << " " << c.p1 << " " << c.p2;
    }
    EXPECT_TRUE(drive->Requests().empty());
    EXPECT_TRUE(alerts.empty());
    // Both failure values and the upload and download counters of all four services have to be
    // absent, not merely 0.
    for (const char* name : {"LastFailed", "LastFailedReason", "Upld2GDrv", "Upld2DpBx", "Up2SndCld",
                             "Upld2OnDr", "DownldDrBx", "DwldSndCld", "DwldGDrv", "DownldOnDr"})
        EXPECT_EQ(Setting("UsageStats", name), "<none>") << name;
    // Still only the file opened above; neither download code added one.
    EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 1);
}

} // namespace
