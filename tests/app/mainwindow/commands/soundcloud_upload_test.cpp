// The main window's SoundCloud upload end to end on the headless main window:
// command 1058, the real SoundCloud client against a loopback stand-in (plain
// HTTP, as its address says), a copy of the active file in the cache folder,
// the records and the message bar. Only the save dialog is the test's.

#include "app/mainwindow/main_dialog.h"
#include "tests/app/mainwindow/editor_tools_over.h"
#include "app/mainwindow/commands/shown_command_groups_dialogs.h"

#include "app/shell/shell_sandbox_helper.h"
#include "audio/storage/cache_ids.h"
#include "core/files/app_folders.h"
#include "core/files/process.h"
#include "core/net/browser_redirect.h"
#include "core/net/net_test_helper.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "net/cloud/cloud_service.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The count of pending posts is read again before each step, so a post made by a handler while the
// loop runs is delivered too. The function returns only when nothing is queued.
void DeliverPosted()
{
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
}

std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
    return value;
}

// The window is its own provider of command dialogs: it overrides the two dialogs the upload asks
// for and inherits the rest from ShownCommandGroupsDialogs. The other overrides give fixed answers
// or do nothing.
class SoundCloudWindow : public MainDialog, public ShownCommandGroupsDialogs
{
public:
    // MainDialog must stay the first base. Its filesFacet is handed to the second base's
    // constructor, and commandGroupsFacet is used in the body, so both have to exist by then.
    SoundCloudWindow() : ShownCommandGroupsDialogs(*this, filesFacet, *this) { commandGroupsFacet.SetDialogs(this); }
    // The pointer is taken back before the bases go. ShownCommandGroupsDialogs is destroyed ahead
    // of MainDialog, so the facet would otherwise hold a pointer to a dead object for a while.
    ~SoundCloudWindow() override { commandGroupsFacet.SetDialogs(nullptr); }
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
    // Notes the direction and the service the command has preselected, and leaves *service as it
    // came. The upload therefore goes to the service the command itself chose.
    bool RunCloudTransferDialog(bool upload, int32_t* service, uint32_t* what) override
    {
        transferDialogs.push_back(std::string(upload ? "upload " : "download ") + std::to_string(*service));
        *what = 1; // the project: SoundCloud takes the audio file all the same
        return true;
    }
    // Stands in for the user. It first notes everything the window proposes, then writes the
    // test's prepared answers into the output arguments.
    bool RunSoundCloudSaveDialog(KRCloudService* client, const char* title,
                                 const std::vector<const char*>& types, const char* defaultName,
                                 std::string* remote, bool* isPublic, bool* downloadable) override
    {
        dialogKind = client ? client->kind : 0;
        dialogTitle = title;
        dialogTypes.assign(types.begin(), types.end());
        dialogDefault = defaultName;
        // The two flags are both input and output, so the offered values must be read before the
        // answers overwrite them. With both offered as true this gives "public downloadable", even
        // when the answer is private.
        dialogOptions =
            std::string(*isPublic ? "public" : "private") + (*downloadable ? " downloadable" : "");
        *remote = answer;
        *isPublic = answerPublic;
        *downloadable = answerDownloadable;
        // An empty answer plays the part of a dialog closed without a name.
        return !answer.empty();
    }
    std::vector<std::string> transferDialogs, dialogTypes;
    uint32_t dialogKind = 0;
    std::string dialogTitle, dialogDefault, dialogOptions, answer;
    bool answerPublic = true, answerDownloadable = true;
};

// Sets up the whole route of an upload: settings that lead the client to the loopback server, a
// stored token, a window and a cache folder. Handle plays the service and keeps the bodies it
// receives for the tests to examine.
class SoundCloudUpload : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Each alert is answered at once, so no test waits for a user. The text is kept as
        // "message|details" for comparison.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        soundCaches = folder_ + "/sounds";
        ASSERT_EQ(mkdir(soundCaches.c_str(), 0700), 0);
        SetCacheFolder(soundCaches.c_str());
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveFormatPrompt", "2");
        // With kHeadOnly the handler gets the request once its head is in and reads the rest of
        // the body itself. The null argument is the place of the TLS context, so this server
        // speaks plain HTTP.
        server = std::make_unique<nettest::TestServer>(
            [this](nettest::TestPeer& peer, const nettest::TestRequest& request) { Handle(peer, request); },
            nullptr, nettest::TestServer::kHeadOnly);
        const std::string base = "http://" + server->HostPort();
        WriteSettingString(kSettingsCurrentUser, "Servers", "SoundCloudApi", base.c_str());
        // This is the token Handle accepts. A test that wants a refusal overwrites it.
        WriteEncipheredSetting("SoundCloud", "Token", "1-tok");
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window, true);
        RegisterWindowEventHandler(&window, &window); // what the creation step binds
        ASSERT_TRUE(GetCachesFolder(caches));
    }
    // The order matters: the handler is unregistered while the window still exists, and the posts
    // left over run while the server and the fixture are still there. The alert presenter captures
    // this fixture and so must not stay behind.
    void TearDown() override
    {
        UnregisterWindowEventHandler(&window);
        window.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        server.reset();
        platform::SetAlertPresenter(nullptr);
        SetCacheFolder("");
        ShellSandbox::TearDown();
    }
    // Answers in the order the checks stand: a wrong token gets 401 whatever the target, then
    // "/me" names the account, and then a POST to "/tracks.json" is taken as an upload. Another
    // request gets no answer from here.
    void Handle(nettest::TestPeer& peer, const nettest::TestRequest& request)
    {
        // A missing header reads as an empty string. A request without authorization is thus
        // refused just like one with the wrong token.
        auto header = [&](const char* name) {
            auto it = request.headers.find(name);
            return it == request.headers.end() ? std::string() : it->second;
        };
        if (header("authorization") != "OAuth 1-tok") {
            peer.Write("HTTP/1.1 401 X\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        if (request.target == "/me") {
            const std::string me = R"({"id":7,"username":"ann"})";
            peer.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(me.size()) + "\r\n\r\n" + me);
            return;
        }
        if (request.method != "POST" || request.target != "/tracks.json")
            return;
        // A client that sent "Expect: 100-continue" may hold its body back until this interim
        // answer arrives, so it has to be written before the reading starts.
        peer.Write("HTTP/1.1 100 Continue\r\n\r\n");
        // Part of the body may have come in together with the head. The loop starts from that part
        // and reads on until Content-Length bytes are there.
        std::string body = request.body;
        const size_t length = size_t(std::strtoull(header("content-length").c_str(), nullptr, 10));
        char buffer[65536];
        while (body.size() < length) {
            int n = peer.Read(buffer, sizeof buffer);
            // A closed connection or a failed read ends the loop. What has arrived is recorded as
            // it is, and the field checks then show the gap.
            if (n <= 0)
                break;
            body.append(buffer, size_t(n));
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            uploads.push_back(body);
        }
        // The answer goes out after the body is stored, so a client that has its reply can rely on
        // the upload being in the list. The test picks the answer through finalAnswer.
        peer.Write(finalAnswer);
    }
    // Makes a 16-bit mono sine of 440 Hz at 44100 Hz; "0.3" seconds gives 13230 samples. The path
    // is quoted in the command because a name may hold a space, as "My Song.wav" does.
    std::string MakeWav(const char* name, const char* seconds)
    {
        const std::string path = folder_ + "/" + name;
        const std::string command =
            "sox -n -r 44100 -c 1 -b 16 '" + path + "' synth " + seconds + " sine 440 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }
    // Lists the names in the cache folder without "." and "..". A folder that cannot be opened
    // gives an empty list as well.
    std::vector<std::string> CacheEntries()
    {
        std::vector<std::string> out;
        if (DIR* d = opendir(caches.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    out.push_back(e->d_name);
            closedir(d);
        }
        return out;
    }
    // Takes a form field out of a multipart body: the value begins after the blank line that
    // follows the name and ends at the next line break. From name="track[title]", a blank line and
    // take.wav it returns "take.wav". A part with a further header line after the name counts as
    // missing.
    static std::string Field(const std::string& body, const std::string& name)
    {
        const std::string key = "name=\"" + name + "\"\r\n\r\n";
        size_t at = body.find(key);
        if (at == std::string::npos)
            return "<missing>";
        at += key.size();
        return body.substr(at, body.find("\r\n", at) - at);
    }

    SoundCloudWindow window;
    std::unique_ptr<nettest::TestServer> server;
    std::mutex mutex;
    std::vector<std::string> uploads;
    // The length of 9 is that of {"id":99}. A test that changes the body must change the number
    // with it.
    std::string finalAnswer = "HTTP/1.1 201 Created\r\nContent-Length: 9\r\n\r\n{\"id\":99}";
    std::string soundCaches, caches;
    std::vector<std::string> alerts;
};

TEST_F(SoundCloudUpload, CommandUploadsACopyOfTheActiveFileAsATrack)
{
    const std::string wav = MakeWav("My Song.wav", "0.3");
    ASSERT_TRUE(window.filesFacet.OpenFile(wav.c_str()));
    // The remote name differs from the local "My Song.wav", so the title checked below can only
    // come from the dialog's answer, with its leading slash taken off.
    window.answer = "/take.wav";
    // Public is what the window offers. Answering private shows that the track follows the user's
    // choice and not the proposal.
    window.answerPublic = false;
    window.OnCommand(1058, 0);
    // The transfer runs from the posted event.
    DeliverPosted();
    EXPECT_EQ(window.transferDialogs, std::vector<std::string>{"upload 1"});
    EXPECT_EQ(window.dialogKind, uint32_t(kCloudSoundCloud));
    EXPECT_EQ(window.dialogTitle, "SoundCloud: Save File As");
    EXPECT_EQ(window.dialogDefault, "My Song.wav");
    EXPECT_EQ(window.dialogOptions, "public downloadable");
    EXPECT_EQ(window.dialogTypes,
              (std::vector<std::string>{".wav", ".mp3", ".aac", ".flac", ".ogg", ".aiff"}));
    // An assertion that stops the test, because the next line takes the first element.
    ASSERT_EQ(uploads.size(), 1u);
    const std::string& body = uploads[0];
    EXPECT_EQ(Field(body, "track[title]"), "take.wav");
    EXPECT_EQ(Field(body, "oauth_token"), "1-tok");
    EXPECT_EQ(Field(body, "track[sharing]"), "private");
    EXPECT_EQ(Field(body, "track[downloadable]"), "true");
    EXPECT_NE(Field(body, "track[description]").find("Klangor"), std::string::npos);
    // The file part is the saved copy: a WAVE file of 0.3 s of 16-bit mono.
    const size_t riff = body.find("RIFF");
    ASSERT_NE(riff, std::string::npos);
    // A RIFF header has four letters and a four-byte size before its form type, so "WAVE" stands
    // at offset 8.
    EXPECT_EQ(body.compare(riff + 8, 4, "WAVE"), 0);
    // The part's file name lies in the cache folder, not beside the original. That is how the test
    // knows a copy was sent.
    EXPECT_NE(body.find("filename=\"" + caches + "/"), std::string::npos);
    // The copy is gone again once the upload is over.
    EXPECT_TRUE(CacheEntries().empty());
    EXPECT_EQ(window.dispatchFacet.lastMessageBarText,
              "Your file has been successfully uploaded to SoundCloud.");
    EXPECT_EQ(window.notificationsFacet.messageBarKind, 9);
    EXPECT_EQ(Setting("UsageStats", "Up2SndCld"), "1");
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "<none>");
    EXPECT_TRUE(alerts.empty());
}

TEST_F(SoundCloudUpload, FailuresAreRecordedWithTheirReasons)
{
    const std::string wav = MakeWav("a.wav", "0.2");
    ASSERT_TRUE(window.filesFacet.OpenFile(wav.c_str()));
    // The dialog closed without a name.
    window.answer.clear();
    // Called directly instead of through the command, so that the result can be checked and no
    // post has to be delivered.
    EXPECT_FALSE(window.commandGroupsFacet.UploadToSoundCloud());
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "Up2SndCld");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "Explorer");
    EXPECT_TRUE(uploads.empty());

    // A refusal of the service is a failed upload, not a finished one.
    window.answer = "/a.wav";
    // The token is still good, so the request passes the check in Handle and is turned down only
    // after its body was read.
    finalAnswer = "HTTP/1.1 422 Unprocessable\r\nContent-Length: 2\r\n\r\n{}";
    EXPECT_FALSE(window.commandGroupsFacet.UploadToSoundCloud());
    // One body did reach the server although the upload counts as failed. The count also shows
    // that the first, cancelled attempt sent nothing.
    EXPECT_EQ(uploads.size(), 1u);
    EXPECT_EQ(alerts,
              std::vector<std::string>{"Upload Failed.|Upload to SoundCloud did not complete successfully."});
    // The later reason replaces "Explorer" from the first attempt, while the success counter was
    // never written.
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "UploadFailed");
    EXPECT_EQ(Setting("UsageStats", "Up2SndCld"), "<none>");
    EXPECT_TRUE(window.dispatchFacet.lastMessageBarText.empty());
    EXPECT_TRUE(CacheEntries().empty());
}

// The browser: the user turned the sign-in down.
bool RefuseSignIn(const char*)
{
    // The redirect comes from a thread of its own, as it would from a separate browser. A direct
    // call would deliver the refusal before the opener had even returned.
    std::thread([] { HandleRedirectURL("orvo.klangor://authsoundcloud#error=access_denied"); }).detach();
    return true;
}

TEST_F(SoundCloudUpload, RefusedAuthorizationRecordsAuthFailedAndUploadsNothing)
{
    const std::string wav = MakeWav("a.wav", "0.2");
    ASSERT_TRUE(window.filesFacet.OpenFile(wav.c_str()));
    // The stored token is refused: the browser sign-in is asked for, and refused.
    WriteEncipheredSetting("SoundCloud", "Token", "stale");
    // Set only after the stale token is stored, and taken back right after the call, so that no
    // other test gets this browser.
    SetURLOpener(RefuseSignIn);
    window.answer = "/a.wav";
    // Enters through the window's event handler and not through command 1058. The checks follow
    // without delivering posts, so the attempt must be finished when this returns.
    window.OnEvent(701, 0, 1);
    SetURLOpener(nullptr);
    // The title is filled in by the save dialog alone. Its being empty proves that the sign-in
    // comes first and that its refusal ends the upload before a name is asked for.
    EXPECT_TRUE(window.dialogTitle.empty());
    EXPECT_TRUE(uploads.empty());
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "Up2SndCld");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "AuthFailed");
    EXPECT_EQ(Setting("UsageStats", "Up2SndCld"), "<none>");
    EXPECT_TRUE(CacheEntries().empty());
}

} // namespace
