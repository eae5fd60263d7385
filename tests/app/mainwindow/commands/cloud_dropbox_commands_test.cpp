// The main window's cloud commands with the real Dropbox client against the
// stand-in on 127.0.0.1: sign-in when the stored token is refused, the
// listing the browser shows, the download that is opened and the upload of
// the open sound. Only the browser and save dialogs are answered by the test.

#include "app/mainwindow/main_dialog.h"
#include "tests/app/mainwindow/editor_tools_over.h"
#include "app/mainwindow/commands/shown_command_groups_dialogs.h"

#include "app/shell/shell_sandbox_helper.h"
#include "audio/storage/cache_ids.h"
#include "core/files/app_folders.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "net/cloud/dropbox.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/net/cloud/dropbox_server_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Steps the run loop until nothing posted is pending, so work that a step posts in its turn runs
// too. OnCommand returns before the transfer has run, and both tests call this between the command
// and their expectations.
void DeliverPosted()
{
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
}

using dropboxtest::FakeDropbox;
using dropboxtest::Seen;
using dropboxtest::TestBrowser;

// The main window with the transfer choice, the browser and the save dialog
// answered here; the client is the program's own.
class DropboxWindow : public MainDialog, public ShownCommandGroupsDialogs
{
public:
    // The facet asks for its dialogs through the pointer set here, which is how the overrides
    // below come to answer for the real ones.
    DropboxWindow() : ShownCommandGroupsDialogs(*this, filesFacet, *this) { commandGroupsFacet.SetDialogs(this); }
    // This body runs before the bases are destroyed, so the facet lets go of its pointer while the
    // dialogs object still stands.
    ~DropboxWindow() override { commandGroupsFacet.SetDialogs(nullptr); }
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
    void BringForwardAfterSignIn() override {}
    // Answers as a user who confirms service 0 and item 0. With these values the commands reach
    // the Dropbox client, and an upload takes the open sound instead of the project.
    bool RunCloudTransferDialog(bool, int32_t* service, uint32_t* what) override
    {
        *service = 0;
        *what = 0;
        return true;
    }
    // Lists the root through the client, as the browser does, and picks by name.
    bool RunCloudBrowserDialog(KRCloudService* client, const char*, const char* folder,
                               CloudFileEntry** listed, std::vector<uint32_t>* chosen) override
    {
        // The client wants a task context for its request; this one lives just for the listing.
        RecordingTask task;
        listResult = client->ListFolder(&task, folder, listed);
        // Records the path of each entry, folders included, but chooses by name. Two entries with
        // the picked name would both be chosen, and a pick that matches nothing leaves the choice
        // empty.
        for (CloudFileEntry* e = *listed; e; e = e->next) {
            listedNames.push_back(e->path);
            if (pick == e->name)
                chosen->push_back(e->serial);
        }
        // A listing that fails is reported like a browser closed without a choice; listResult
        // keeps the client's own code for the test.
        return listResult == kCloudDone;
    }
    bool RunCloudSaveDialog(KRCloudService*, const char*, const std::vector<const char*>&, const char*,
                            std::string* remote) override
    {
        *remote = saveAnswer;
        // An empty saveAnswer stands for a dialog that was cancelled.
        return !saveAnswer.empty();
    }

    // Adds nothing to the null task context; despite its name it keeps no record.
    class RecordingTask : public LNullTaskContext
    {
    };
    std::string pick, saveAnswer;
    std::vector<std::string> listedNames;
    // Starts at -1, so the download test's check for 0 also fails when the browser was never asked
    // to list.
    int listResult = -1;
};

// Sets up a settled order: sandbox, alert presenter, folders, settings, server, browser, window.
// The settings must be in place before a command makes the client, since they decide which host it
// talks to. TearDown undoes this with the window first, so nothing of the window runs against a
// server that has gone.
class DropboxCommands : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Alerts are answered at once with their first button, so none waits for a user, and are
        // kept as "message|details" for the tests to compare.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        soundCaches = folder_ + "/sounds";
        ASSERT_EQ(mkdir(soundCaches.c_str(), 0700), 0);
        SetCacheFolder(soundCaches.c_str());
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveFormatPrompt", "2");
        // The server comes first because its host and port are what the three settings below hold.
        // The web, API and content hosts all lead to this one server, so its request list shows
        // the order of calls across them.
        service = std::make_unique<FakeDropbox>();
        for (const char* name : {"DropboxWeb", "DropboxApi", "DropboxContent"})
            WriteSettingString(kSettingsCurrentUser, "Servers", name, service->hostPort().c_str());
        // A sign-in page is handled by the test browser from here until TearDown uninstalls it.
        TestBrowser::Install();
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window, true);
        RegisterWindowEventHandler(&window, &window); // what the creation step binds
    }
    void TearDown() override
    {
        // The handler is unregistered before the window is destroyed, the reverse of SetUp.
        UnregisterWindowEventHandler(&window);
        window.DestroyWindow();
        // Work left over from the test or from closing the window runs now, while the window
        // object and the server still exist, and not in the next test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        TestBrowser::Uninstall();
        service.reset();
        // The presenter's lambda holds this fixture's pointer, so it must be gone before the
        // fixture is.
        platform::SetAlertPresenter(nullptr);
        SetCacheFolder("");
        ShellSandbox::TearDown();
    }
    // Writes a 16-bit mono sine at 44100 Hz into the sandbox, so "0.3" seconds gives 13230
    // samples. The path stands in single quotes for the shell: spaces are fine, a single quote in
    // the name is not.
    std::string MakeWav(const char* name, const char* seconds)
    {
        const std::string path = folder_ + "/" + name;
        const std::string command =
            "sox -n -r 44100 -c 1 -b 16 '" + path + "' synth " + seconds + " sine 440 2>/dev/null";
        // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }
    // Reads the token back through the enciphered settings, the way it was written; a token
    // without text comes back as "".
    std::string StoredToken()
    {
        LStringLongTemplate<char> token;
        ReadEncipheredLongSetting("DropboxV2", "Token", &token);
        return token.Text() ? token.Text() : "";
    }

    std::unique_ptr<FakeDropbox> service;
    DropboxWindow window;
    std::string soundCaches;
    std::vector<std::string> alerts;
};

// Follows one upload through a refused token: account check, sign-in, upload with the new token,
// with no further prompt or alert on the way.
TEST_F(DropboxCommands, RefusedTokenSignsInThenTheUploadCarriesTheSound)
{
    const std::string wav = MakeWav("My Song.wav", "0.3");
    ASSERT_TRUE(window.filesFacet.OpenFile(wav.c_str()));
    // A stale token: the account check answers 401 and the browser signs in again.
    WriteEncipheredSetting("DropboxV2", "Token", "stale");
    // The server now takes only this token, so the stored "stale" is refused, and finding
    // "token-2" in the settings later proves that the sign-in stored it.
    service->validToken = "token-2";
    // Given without a leading slash; the upload request below carries "/Music/take.wav".
    window.saveAnswer = "Music/take.wav";
    window.OnCommand(1059, 0);
    // The transfer runs from the posted event.
    DeliverPosted();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_EQ(StoredToken(), "token-2");
    std::vector<Seen> seen = service->Requests();
    std::vector<std::string> paths;
    // Path and authorization header are joined by a space. The sign-in page is asked for without a
    // header, which is why its expected entry ends in a space.
    for (const Seen& s : seen)
        paths.push_back(s.path + " " + s.authorization);
    // The whole list is compared, so a second account check after the sign-in or a repeated upload
    // would fail here.
    EXPECT_EQ(paths, (std::vector<std::string>{"/2/users/get_current_account Bearer stale",
                                               "/oauth2/authorize ", "/2/files/upload Bearer token-2"}));
    const Seen& upload = seen.back();
    EXPECT_EQ(upload.arg, R"({"path":"/Music/take.wav","mode":"overwrite"})");
    // The body is the open sound saved as a wave file: 0.3 s of 16-bit mono.
    EXPECT_EQ(upload.received, upload.length);
    EXPECT_EQ(upload.body.substr(0, 4), "RIFF");
    const std::string copy = folder_ + "/uploaded.wav";
    std::ofstream(copy, std::ios::binary) << upload.body;
    // soxi -s prints the number of samples, so a reader apart from the program judges whether the
    // uploaded bytes are a whole wave file.
    FILE* p = popen(("soxi -s '" + copy + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[64] = {};
    ASSERT_NE(fgets(line, sizeof line, p), nullptr);
    pclose(p);
    // 0.3 s at 44100 samples a second is 13230.
    EXPECT_EQ(atoi(line), 13230);
    EXPECT_EQ(window.dispatchFacet.lastMessageBarText,
              "Your file has been successfully uploaded to DropBox.");
}

// Takes a file from a scripted listing to an open window with a token that is accepted at once.
TEST_F(DropboxCommands, DownloadOpensTheChosenFileFromTheListing)
{
    const std::string wav = MakeWav("source.wav", "0.2");
    service->files["/Music/a.wav"] = nettest::ReadWholeFile(wav);
    // The size fits the real file: 0.2 s is 8820 samples of two bytes, 17640, plus a 44-byte
    // header. "has_more" false ends the listing after this one answer.
    service->Script("/2/files/list_folder", 200, R"({"entries": [
        {".tag": "folder", "name": "Music", "path_display": "/Music"},
        {".tag": "file", "name": "a.wav", "path_display": "/Music/a.wav", "size": 17684}], "has_more": false})");
    WriteEncipheredSetting("DropboxV2", "Token", "token-1");
    window.pick = "a.wav";
    window.OnCommand(1026, 0);
    // The transfer runs from the posted event.
    DeliverPosted();
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_EQ(window.listResult, 0);
    EXPECT_EQ(window.listedNames, (std::vector<std::string>{"/Music", "/Music/a.wav"}));
    // An ASSERT, since the next line indexes the first request.
    ASSERT_EQ(service->RequestsTo("/2/files/download").size(), 1u);
    EXPECT_EQ(service->RequestsTo("/2/files/download")[0].arg, R"({"path":"/Music/a.wav"})");
    // Dropbox names its root by an empty path, not by "/".
    EXPECT_EQ(service->RequestsTo("/2/files/list_folder")[0].body, R"({"path":""})");
    EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 1);
    // No browser was needed for a token the service takes.
    EXPECT_TRUE(service->RequestsTo("/oauth2/authorize").empty());
}

} // namespace
