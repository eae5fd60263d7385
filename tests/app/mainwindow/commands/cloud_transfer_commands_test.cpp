// Opening from and saving to a cloud service on the headless main window,
// over a scripted cloud client and scripted browser and save dialogs: what
// is downloaded where, what is opened, what is uploaded, the messages and
// the usage records.

#include "app/mainwindow/main_dialog.h"
#include "tests/app/mainwindow/editor_transport_over.h"
#include "tests/app/mainwindow/editor_tools_over.h"
#include "app/mainwindow/commands/shown_command_groups_dialogs.h"

#include "app/shell/shell_sandbox_helper.h"
#include "audio/io/open/openable_extensions.h"
#include "audio/io/wave/wave_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "net/cloud/cloud_browser_dialog.h"
#include "net/cloud/cloud_service.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/commands/effects/operation_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog_services.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs posted work until none is left, including what a step posts itself. Needed only after
// OnCommand, which posts the transfer; the tests that call OpenFromCloud or SaveToCloud directly
// read their results right after the call.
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

// Reads the whole file as bytes. A file that cannot be opened gives an empty string and no error,
// so a check for content must compare with text that is not empty.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// lstat looks at the name itself, so a link whose target is missing still counts as existing.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Every file below root with its size and hash; folders as "<dir>".
void Snapshot(const std::string& root, std::map<std::string, std::string>* out)
{
    DIR* d = opendir(root.c_str());
    // A folder that is missing or cannot be opened adds nothing, so it looks the same as an empty
    // one apart from its own "<dir>" entry.
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = root + "/" + name;
        struct stat st;
        // lstat keeps the walk inside the root: a link to a folder is not seen as a folder and so
        // is not entered, which also rules out endless loops through links.
        if (lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            (*out)[path] = "<dir>";
            Snapshot(path, out);
        } else {
            // Size and hash: a changed file shows without its bytes.
            const std::string text = FileText(path);
            (*out)[path] = std::to_string(text.size()) + " bytes, hash " +
                           std::to_string(std::hash<std::string>{}(text));
        }
    }
    closedir(d);
}

// A cloud service whose answers the test writes. Downloads copy the content
// of a local file named for the remote path; uploads keep a copy of what
// they were handed.
class ScriptedCloud : public KRCloudService
{
public:
    // The sink is for clients the command makes and destroys itself. It must outlive the client; a
    // test that holds its own client leaves it null and reads the log directly.
    explicit ScriptedCloud(uint32_t kind, std::vector<std::string>* sink = nullptr)
        : KRCloudService(kind), sink(sink)
    {
    }
    ~ScriptedCloud() override
    {
        // Appends instead of replacing, so the calls of several clients add up in the order in
        // which the clients were destroyed.
        if (sink)
            sink->insert(sink->end(), log.begin(), log.end());
    }

    // Sets the status whatever the result is. The commands look at both: a failed check with
    // status 2 leads on to Authorize, one with status 1 ends the connection, as the table in the
    // connecting test shows.
    int CheckAuthorization(LTaskContext*, uint32_t* status, uint32_t scope) override
    {
        log.push_back("check " + std::to_string(scope));
        *status = checkStatus;
        return checkResult;
    }
    int Authorize(LTaskContext*, uint32_t scope) override
    {
        log.push_back("authorize " + std::to_string(scope));
        return authorizeResult;
    }
    void ClearAuthorization() override {}
    // Logs the remote path and adds a word for each option in use, so a plain overwriting upload
    // reads "upload /b.wav overwrite".
    int UploadFile(LTaskContext*, const char* remote, const char* local, char* link, bool overwrite,
                   const char* revision) override
    {
        log.push_back(std::string("upload ") + remote + (overwrite ? " overwrite" : "") +
                      (link ? " link" : "") + (revision ? " revision" : ""));
        uploadedFrom = local;
        // The bytes are read during the call because the command removes its local copy
        // afterwards; the path alone would lead nowhere by the time the test looks.
        uploadedBytes = FileText(local);
        struct stat st;
        const std::string folder = std::string(local).substr(0, std::string(local).rfind('/'));
        // Takes the permission bits of the folder that holds the local file, for "/c/p/take.wav"
        // those of "/c/p". This too must happen now, before the folder is removed; 0 means that it
        // could not be read.
        folderMode = stat(folder.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
        return uploadResult;
    }
    // A scripted failure comes first, then the content map; a remote path found in neither is a
    // failed download. The content is copied from a local file, so what gets opened is real audio.
    int DownloadFile(LTaskContext*, const char* remote, const char* local, uint32_t serial,
                     const char* revision, uint64_t) override
    {
        log.push_back(std::string("download ") + remote + " #" + std::to_string(serial) +
                      (revision ? " revision" : ""));
        // Recorded before the outcome is known, so downloadedTo counts attempts, failed and
        // cancelled ones included.
        downloadedTo.push_back(local);
        struct stat st;
        const std::string folder = std::string(local).substr(0, std::string(local).rfind('/'));
        folderMode = stat(folder.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
        const auto answer = downloadResults.find(remote);
        // An entry of kCloudDone does not end the call; the file must still come from contents.
        if (answer != downloadResults.end() && answer->second != kCloudDone)
            return answer->second;
        const auto source = contents.find(remote);
        if (source == contents.end())
            return kCloudFailed;
        std::ofstream out(local, std::ios::binary);
        out << FileText(source->second);
        return out ? kCloudDone : kCloudFailed;
    }
    // This and RemoteFileExists fail without writing to the log, so the log comparisons say
    // nothing about calls to them.
    int DeleteItem(LTaskContext*, const char*) override { return kCloudFailed; }
    int RemoteFileExists(LTaskContext*, const char*) override { return kCloudFailed; }
    // Used by the program's own dialogs; the scripted browser answer never asks for a listing. A
    // folder that the test did not name fails.
    int ListFolder(LTaskContext*, const char* folder, CloudFileEntry** list) override
    {
        log.push_back(std::string("list ") + folder);
        const auto names = folders.find(folder);
        if (names == folders.end())
            return kCloudFailed;
        for (const std::string& name : names->second) {
            CloudFileEntry* e = CloudFileEntry::Create();
            e->name = name;
            // The root already ends in a slash: "/" and "take.wav" give "/take.wav", while
            // "/Music" and "take.wav" give "/Music/take.wav".
            e->path = std::string(folder) + (std::string(folder) == "/" ? "" : "/") + name;
            e->size = 2048;
            InsertCloudFileEntry(list, e);
        }
        return kCloudDone;
    }

    std::map<std::string, std::vector<std::string>> folders; // what the browser dialogs list
    int checkResult = kCloudDone;
    uint32_t checkStatus = 0;
    int authorizeResult = kCloudDone;
    int uploadResult = kCloudDone;
    std::map<std::string, std::string> contents; // remote path -> local source
    std::map<std::string, int> downloadResults;
    std::vector<std::string> log, downloadedTo;
    std::string uploadedFrom, uploadedBytes;
    uint32_t folderMode = 0;
    std::vector<std::string>* sink; // takes the log when the client goes
};

// The main window with the cloud browser and save dialogs answered by the test.
class CloudDialog : public MainDialog, public ShownCommandGroupsDialogs
{
public:
    // Makes the command facet ask this object for its dialogs and its cloud client; the destructor
    // takes the pointer back before the base classes go.
    CloudDialog() : ShownCommandGroupsDialogs(*this, filesFacet, *this) { commandGroupsFacet.SetDialogs(this); }
    ~CloudDialog() override { commandGroupsFacet.SetDialogs(nullptr); }
    bool IsPlayerPlaying() override { return false; }
    int32_t RecorderState() override { return 0; }
    // With transportStops false the stop is refused without reaching the real one, as when a
    // recording is kept running.
    bool StopTransport(bool userRequest) override
    {
        return transportStops && MainDialog::StopTransport(userRequest);
    }
    // The stop an edit or a command asks of the editor frame reaches the one above.
    StopThroughWindow stopOver{*this};
    KREditorTransport& EditorTransport() override { return stopOver; }
    bool transportStops = true;
    void CascadeFileWindows() override {}
    // No silence analysis of the opened downloads.
    struct Tools : EditorToolsOver
    {
        using EditorToolsOver::EditorToolsOver;
        void RunSilenceDetection() override {}
    } tools{activeRefreshFacet};
    KREditorTools& EditorTools() override { return tools; }
    bool RunCloudBrowserDialog(KRCloudService* client, const char* title, const char* folder,
                               CloudFileEntry** listed, std::vector<uint32_t>* chosen) override
    {
        // Passes on to the program's own dialog before anything is recorded, so browserCalls holds
        // scripted answers only.
        if (realDialogs)
            return ShownCommandGroupsDialogs::RunCloudBrowserDialog(client, title, folder, listed, chosen);
        browserCalls.push_back(std::string(title) + "|" + folder);
        // The listing as the dialog would keep it: "/" + name in the root.
        std::vector<CloudFileEntry*> entries;
        serials.clear();
        for (size_t i = 0; i < listing.size(); ++i) {
            CloudFileEntry* e = CloudFileEntry::Create();
            e->name = listing[i];
            // A given path replaces "/" + name for the item at the same position. This lets a test
            // give an item a name and a path that do not agree, as ".." with "/x.wav".
            e->path = i < paths.size() ? paths[i] : "/" + listing[i];
            // Each entry goes in front, so the linked list runs in reverse order of listing. The
            // entries and serials vectors keep the test's order, and choose refers to that.
            e->next = *listed;
            *listed = e;
            entries.push_back(e);
            serials.push_back(e->serial);
        }
        // A position past the listing is turned into a serial that is meant to match no entry,
        // which is how a test chooses something the listing does not hold.
        for (size_t i : choose)
            chosen->push_back(i < entries.size() ? entries[i]->serial : 0xFFFFFFFF);
        return browserAnswers;
    }
    bool RunCloudSaveDialog(KRCloudService* client, const char* title, const std::vector<const char*>& types,
                            const char* defaultName, std::string* remote) override
    {
        if (realDialogs)
            return ShownCommandGroupsDialogs::RunCloudSaveDialog(client, title, types, defaultName, remote);
        saveTitle = title;
        saveTypes.assign(types.begin(), types.end());
        saveDefault = defaultName;
        *remote = saveAnswer;
        // As with a cancelled dialog, an empty answer returns false.
        return !saveAnswer.empty();
    }
    void BringForwardAfterSignIn() override
    {
        // Counted in both modes; the windows themselves are touched only when a test sets
        // realForward.
        ++broughtForward;
        if (realForward)
            ShownCommandGroupsDialogs::BringForwardAfterSignIn();
    }
    bool RunCloudTransferDialog(bool upload, int32_t* service, uint32_t* what) override
    {
        // Noted before the answer is written, since *service comes in holding the service that the
        // command proposes: "upload 3" means that the upload dialog opened on service 3.
        transferDialogs.push_back(std::string(upload ? "upload " : "download ") + std::to_string(*service));
        *service = chosenService;
        *what = chosenWhat;
        // A negative service stands for a dismissed dialog, and it is the default, so a test must
        // choose a service to get any transfer.
        return chosenService >= 0;
    }
    // The caller owns the client and destroys it when the transfer ends, so its calls reach the
    // test through clientLog. The kind is one above the service number: service 2 makes a client
    // of kind 3.
    std::unique_ptr<KRCloudService> MakeCloudClient(int32_t service) override
    {
        madeClients.push_back(service);
        auto client = std::make_unique<ScriptedCloud>(uint32_t(service + 1), &clientLog);
        client->checkResult = clientCheck;
        return client;
    }
    bool realForward = false;
    bool realDialogs = false; // the program's own browser and save dialogs
    int32_t chosenService = -1;
    uint32_t chosenWhat = 0;
    int clientCheck = kCloudDone;
    std::vector<std::string> transferDialogs, clientLog;
    std::vector<int32_t> madeClients;

    std::vector<std::string> listing; // names, root folder
    std::vector<std::string> paths;   // when given: the paths of the names
    std::vector<uint32_t> serials;    // of the last listing
    std::vector<size_t> choose;       // positions in listing
    bool browserAnswers = true;
    std::vector<std::string> browserCalls;
    std::string saveAnswer, saveTitle, saveDefault;
    std::vector<std::string> saveTypes;
    int broughtForward = 0;
};

// Holds the main window, a sandbox and the alerts. Tests mostly hand their own ScriptedCloud to
// the command facet; those that go through OnCommand get theirs from MakeCloudClient.
class CloudTransferCommands : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Answers each alert at once with its first button and keeps it as "message|details", so
        // tests compare the full list, and an alert that nobody expected shows up too.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        // The sound caches lie apart from the program's cache folder.
        soundCaches = folder_ + "/sounds";
        ASSERT_EQ(mkdir(soundCaches.c_str(), 0700), 0);
        SetCacheFolder(soundCaches.c_str());
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveFormatPrompt", "2");
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window, true);
        RegisterWindowEventHandler(&window, &window); // what the creation step binds
        // The program's own cache folder, in which the tests look for the private download and
        // upload folders.
        ASSERT_TRUE(GetCachesFolder(caches));
    }
    void TearDown() override
    {
        // The handler goes before the window does, and the posts are drained while the window
        // object still exists, so nothing left over runs in a later test.
        UnregisterWindowEventHandler(&window);
        window.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        // The presenter's lambda points to this fixture and must not outlive it.
        platform::SetAlertPresenter(nullptr);
        SetCacheFolder("");
        ShellSandbox::TearDown();
    }
    // A 16-bit mono sine at 44100 Hz; the sample counts expected later follow from it, 22050 for
    // "0.5" and 13230 for "0.3". The name must not hold a single quote, as the shell command puts
    // the path between them.
    std::string MakeWav(const char* name, const char* seconds)
    {
        const std::string path = folder_ + "/" + name;
        const std::string command =
            "sox -n -r 44100 -c 1 -b 16 '" + path + "' synth " + seconds + " sine 440 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }
    // The folders the program made in its cache folder.
    std::vector<std::string> CacheEntries()
    {
        // Looks one level deep. A cache folder that does not exist gives an empty list as well, so
        // "nothing left" holds whether the program cleaned up or never made a folder.
        std::vector<std::string> out;
        if (DIR* d = opendir(caches.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    out.push_back(e->d_name);
            closedir(d);
        }
        return out;
    }

    // Runs fn on the browser dialog once it is the modal window and has
    // listed its folder.
    template <class Dialog> static void OnDialog(std::function<void(Dialog&)> fn, int tries = 0)
    {
        // The dialog blocks the command that opens it, so this must be called before the command;
        // the timer then fires inside the modal loop. Each try that comes too early sets a new
        // timer with a copy of fn, up to 500 times at 20 ms, about ten seconds.
        platform::RunLoop::AddTimer(20, [fn, tries] {
            platform::Window* modal = platform::Application::Shared().ModalWindow();
            auto* d = modal ? dynamic_cast<Dialog*>(GetBoundWindow(modal->ContentView())) : nullptr;
            // Waits out a missing or different modal window and a listing still under way. An
            // empty listing is not told apart from one that has not arrived, so the scripted
            // folder needs at least one entry.
            if (!d || d->revealing || d->revealProgress || !d->items) {
                if (tries < 500)
                    OnDialog<Dialog>(fn, tries + 1);
                else
                    ADD_FAILURE() << "no browser dialog came";
                return;
            }
            fn(*d);
        });
    }

    CloudDialog window;
    std::string soundCaches, caches;
    std::vector<std::string> alerts;
};

// Pins content and order of the table that decides which cloud items can be opened.
TEST_F(CloudTransferCommands, OpeningTheSameListAsTheOpener)
{
    // The audio extensions a cloud item is opened by: 63 entries, ".mpc" twice.
    const char* const listed[] = {
        ".wav", ".w64", ".rf64", ".mp3",  ".flac", ".mp1", ".mp2", ".mpga", ".aif",  ".aiff", ".aifc",
        ".au",  ".aup", ".gsm",  ".vox",  ".qcp",  ".raw", ".dct", ".amr",  ".dart", ".mpg",  ".mpeg",
        ".avi", ".m4r", ".voc",  ".aac",  ".m4a",  ".mp4", ".wma", ".ra",   ".ram",  ".rm",   ".rmj",
        ".caf", ".ds2", ".act",  ".rcd",  ".rec",  ".shn", ".mpc", ".wmv",  ".asf",  ".ape",  ".spx",
        ".cda", ".wv",  ".mid",  ".midi", ".smf",  ".moh", ".mov", ".opus", ".dss",  ".oga",  ".ogg",
        ".mpc", ".3gp", ".3g2",  ".3gpp", ".mod",  ".flv", ".mkv", ".aud"};
    // Both counts are asserted first, so the loop stays inside both arrays.
    ASSERT_EQ(sizeof listed / sizeof listed[0], 63u);
    ASSERT_EQ(kOpenableAudioExtensionCount, 63u);
    for (size_t i = 0; i < 63; ++i)
        EXPECT_STREQ(kOpenableAudioExtensions[i], listed[i]) << i;
}

// Confirming the browser with nothing chosen is a success: the download is counted, no failure is
// recorded and no private folder is left behind.
TEST_F(CloudTransferCommands, ChoosingNothingReturnsTrueAndCountsOnlyTheDownload)
{
    ScriptedCloud cloud(kCloudGoogleDrive);
    window.listing = {"a.wav", "b.mp3"};
    EXPECT_TRUE(window.commandGroupsFacet.OpenFromCloud(&cloud, "Google Drive", kCloudScopeReadAll));
    EXPECT_EQ(cloud.log, (std::vector<std::string>{"check 1"}));
    EXPECT_EQ(window.browserCalls, (std::vector<std::string>{"Google Drive: Select File to Open|/"}));
    EXPECT_EQ(Setting("UsageStats", "DownldCld"), "1");
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "<none>");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "<none>");
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(window.dispatchFacet.lastMessageBarText.empty());
    EXPECT_EQ(window.Documents().GetActiveFileWindow(), nullptr);
    EXPECT_TRUE(CacheEntries().empty());
}

// The transport is asked before the service is contacted. A refusal returns false with no
// authorization check, no browser and no usage record, neither a count nor a failure.
TEST_F(CloudTransferCommands, ARecordingThatCannotStopEndsOpeningBeforeConnecting)
{
    ScriptedCloud cloud(kCloudDropbox);
    window.transportStops = false;
    EXPECT_FALSE(window.commandGroupsFacet.OpenFromCloud(&cloud, "DropBox", 0));
    EXPECT_TRUE(cloud.log.empty());
    EXPECT_TRUE(window.browserCalls.empty());
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "<none>");
    EXPECT_EQ(Setting("UsageStats", "DownldCld"), "<none>");
}

// A remote name with "../" in it must not decide where the download lands. The test puts files
// where the name would lead, takes a snapshot of the sandbox around the call and compares.
TEST_F(CloudTransferCommands, ATraversingNameIsDownloadedIntoThePrivateFolderOpenedAndRemoved)
{
    const std::string wav = MakeWav("source.wav", "0.5");
    // What the name would reach from a folder in the cache folder, and from the cache folder itself.
    const std::string decoyAbove = folder_ + "/cache/x.wav";
    const std::string decoyTwoUp = folder_ + "/x.wav";
    // Made ahead so that the first decoy's folder exists and the first snapshot already holds the
    // cache folder; otherwise its creation would show as a difference.
    ASSERT_EQ(system(("mkdir -p '" + caches + "'").c_str()), 0);
    for (const std::string& decoy : {decoyAbove, decoyTwoUp})
        std::ofstream(decoy) << "keep me";
    std::map<std::string, std::string> before;
    Snapshot(folder_, &before);

    ScriptedCloud cloud(kCloudOneDrive);
    // The remote path keeps the name as the service gave it; only the local name is reduced.
    cloud.contents["/../../x.wav"] = wav;
    window.listing = {"../../x.wav"};
    window.choose = {0};
    ASSERT_TRUE(window.commandGroupsFacet.OpenFromCloud(&cloud, "OneDrive", 0));

    // Downloaded under its safe name into a 0700 folder of the cache folder.
    ASSERT_EQ(cloud.downloadedTo.size(), 1u);
    const std::string local = cloud.downloadedTo[0];
    EXPECT_EQ(local.substr(local.rfind('/') + 1), "x.wav");
    const std::string folder = local.substr(0, local.rfind('/'));
    // The private folder must lie directly in the cache folder, not merely somewhere below it.
    EXPECT_EQ(folder.substr(0, folder.rfind('/')), caches);
    EXPECT_EQ(cloud.folderMode, 0700u);
    // The folder is gone once the call returns, which is why its mode was noted by the client
    // during the download.
    EXPECT_FALSE(Exists(folder));

    // Opened, and what it shows outlives the removed file.
    KRFileWindow* opened = window.Documents().GetActiveFileWindow();
    ASSERT_NE(opened, nullptr);
    // 0.5 s at 44100 samples a second.
    EXPECT_EQ(opened->Document()->sound.GetLength(), 22050);
    // The document counts as modified straight after opening, though nothing was edited; the file
    // it was read from no longer exists.
    EXPECT_EQ(opened->Document()->modified, 1);
    // Renders the source independently and compares the samples. As the downloaded file is already
    // removed, this also shows that the document does not depend on it.
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    LCutListAudio expected;
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &expected), 0);
    EXPECT_EQ(operationtest::Samples(opened->Document()->sound), operationtest::Samples(expected));

    // Nothing outside the private folder changed but the settings and the sound caches.
    std::map<std::string, std::string> after;
    Snapshot(folder_, &after);
    // Drops from both snapshots what is expected to change, by path prefix. erase returns the next
    // entry, so the loop steps forward only when it keeps one.
    for (auto* snapshot : {&before, &after})
        for (auto it = snapshot->begin(); it != snapshot->end();)
            if (it->first.rfind(soundCaches, 0) == 0 || it->first.rfind(folder_ + "/config", 0) == 0)
                it = snapshot->erase(it);
            else
                ++it;
    EXPECT_EQ(before, after);
    EXPECT_EQ(FileText(decoyAbove), "keep me");
    EXPECT_EQ(FileText(decoyTwoUp), "keep me");
    EXPECT_EQ(Setting("UsageStats", "DownldCld"), "1");
    EXPECT_TRUE(alerts.empty());
}

// Name and path are used for different things: "/x.wav" passes the type check, but the name ".."
// leaves nothing to call the local file. That item gets an alert and no download, and the next one
// still opens.
TEST_F(CloudTransferCommands, ANameThatLeavesNothingLocalIsRefusedAndTheRestGoesOn)
{
    const std::string wav = MakeWav("source.wav", "0.2");
    ScriptedCloud cloud(kCloudDropbox);
    cloud.contents["/x.wav"] = wav;
    cloud.contents["/ok.wav"] = wav;
    // The type comes from the path, the local name from the item's name.
    window.listing = {"..", "ok.wav"};
    window.paths = {"/x.wav", "/ok.wav"};
    window.choose = {0, 1};
    EXPECT_TRUE(window.commandGroupsFacet.OpenFromCloud(&cloud, "DropBox", 0));
    // Only the second item reaches the client, with the serial it was given in the listing.
    EXPECT_EQ(cloud.log, (std::vector<std::string>{"check 0", "download /ok.wav #" +
                                                                  std::to_string(window.serials[1])}));
    EXPECT_EQ(alerts, (std::vector<std::string>{
                          "Download failed|The name .. cannot be used for a file on this computer."}));
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "DownloadFailed");
    EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 1);
    EXPECT_TRUE(CacheEntries().empty());
}

// Of four chosen items one can be opened. "notes.txt" has an unsupported type, "no extension" has
// none, and "upper.KRP" does not match the project's lower-case ".krp".
TEST_F(CloudTransferCommands, UnsupportedTypesAreSkippedWithOneBarMessage)
{
    const std::string wav = MakeWav("source.wav", "0.2");
    ScriptedCloud cloud(kCloudDropbox);
    cloud.contents["/A.WAV"] = wav;
    window.listing = {"notes.txt", "A.WAV", "upper.KRP", "no extension"};
    window.choose = {0, 1, 2, 3};
    EXPECT_TRUE(window.commandGroupsFacet.OpenFromCloud(&cloud, "DropBox", 0));
    // Audio extensions compare without case, the project's byte for byte.
    ASSERT_EQ(cloud.downloadedTo.size(), 1u);
    // The first 15 characters are "download /A.WAV"; the serial after them differs from run to
    // run.
    EXPECT_EQ(cloud.log.back().substr(0, 15), "download /A.WAV");
    EXPECT_EQ(window.dispatchFacet.lastMessageBarText,
              "Some file(s) cannot be loaded because the format is not supported by Klangor.");
    EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 1);
    EXPECT_TRUE(window.messageBar.shown);
    EXPECT_EQ(window.messageBar.style, 2);
    EXPECT_EQ(window.messageBar.closeButton.command, 11001);
    EXPECT_EQ(Setting("UsageStats", "DownldCld"), "1");
    // Skipping a type is not recorded as a failure, and the download still counts.
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "<none>");
}

// Three ways for a chosen item not to arrive, in blocks that share the window and the usage
// settings, so the later counts build on the first block.
TEST_F(CloudTransferCommands, AFailedDownloadNamesTheServiceTypeAndGoesOnACancelStopsAll)
{
    const std::string wav = MakeWav("source.wav", "0.2");
    {
        ScriptedCloud cloud(kCloudGoogleDrive);
        cloud.downloadResults["/busy.wav"] = kCloudFailed;
        cloud.contents["/fine.wav"] = wav;
        window.listing = {"busy.wav", "fine.wav"};
        window.choose = {0, 1};
        // A failed item does not make the whole call fail: the second file is still fetched and
        // opened, and the result is true.
        EXPECT_TRUE(window.commandGroupsFacet.OpenFromCloud(&cloud, "Google Drive", 1));
        EXPECT_EQ(alerts,
                  (std::vector<std::string>{
                      "Download failed|GoogleDrive is still busy with the file: busy.wav as it is not yet "
                      "available for download. Please try again after 5 minutes"}));
        // Both attempts are listed, the failed one too.
        EXPECT_EQ(cloud.downloadedTo.size(), 2u);
        EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 1);
        EXPECT_EQ(Setting("UsageStats", "LastFailed"), "DownldCld");
        EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "DownloadFailed");
        EXPECT_EQ(Setting("UsageStats", "DownldCld"), "1");
    }
    {
        alerts.clear();
        ScriptedCloud cloud(kCloudOneDrive);
        cloud.downloadResults["/first.wav"] = kCloudCancelled;
        cloud.contents["/second.wav"] = wav;
        window.listing = {"first.wav", "second.wav"};
        window.choose = {0, 1};
        // A cancel, unlike a failure, returns false and leaves the remaining items alone.
        EXPECT_FALSE(window.commandGroupsFacet.OpenFromCloud(&cloud, "OneDrive", 0));
        EXPECT_EQ(cloud.downloadedTo.size(), 1u);
        EXPECT_TRUE(alerts.empty());
        EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "UserCancelledDownload");
        // Still the 1 from the first block, so the cancelled run added nothing; the open window
        // counted below is also the first block's.
        EXPECT_EQ(Setting("UsageStats", "DownldCld"), "1");
        EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 1);
    }
    // A serial the listing does not hold ends the choice.
    {
        ScriptedCloud cloud(kCloudOneDrive);
        cloud.contents["/third.wav"] = wav;
        window.listing = {"third.wav"};
        // Position 7 does not exist and becomes an unknown serial. Item 0 is valid but stands
        // after it and is not downloaded, yet the result is true and no failure is raised.
        window.choose = {7, 0};
        EXPECT_TRUE(window.commandGroupsFacet.OpenFromCloud(&cloud, "OneDrive", 0));
        EXPECT_TRUE(cloud.downloadedTo.empty());
    }
    EXPECT_TRUE(CacheEntries().empty());
}

TEST_F(CloudTransferCommands, ConnectingAuthorizesOnlyWhenAskedAndRecordsTheOutcome)
{
    // One row is one connection: what the check and the sign-in answer, then the calls, the
    // failure reason, the alert and the number of times the window is brought forward. The rows
    // show that a sign-in follows only a failed check with status 2.
    struct Case
    {
        int check;
        uint32_t status;
        int authorize;
        bool opening;
        std::vector<std::string> log;
        const char* reason; // null: connected
        bool alert;
        int forward;
    } cases[] = {
        {kCloudDone, 0, kCloudFailed, true, {"check 1"}, nullptr, false, 0},
        {kCloudFailed, 2, kCloudDone, true, {"check 1", "authorize 1"}, nullptr, false, 1},
        {kCloudFailed, 2, kCloudFailed, true, {"check 1", "authorize 1"}, "AuthFailed", true, 0},
        {kCloudFailed, 2, kCloudCancelled, true, {"check 1", "authorize 1"}, "AuthCancelled", false, 0},
        {kCloudFailed, 1, kCloudDone, true, {"check 1"}, "AuthFailed", true, 0},
        {kCloudCancelled, 0, kCloudDone, true, {"check 1"}, "AuthCancelled", false, 0},
        {kCloudFailed, 2, kCloudFailed, false, {"check 0", "authorize 0"}, "AuthFailed", false, 0},
        {kCloudFailed, 2, kCloudDone, false, {"check 0", "authorize 0"}, nullptr, false, 1},
    };
    // Saving needs an active file window, so one is opened for the rows that save.
    const std::string wav = MakeWav("up.wav", "0.2");
    ASSERT_TRUE(window.filesFacet.OpenFile(wav.c_str()));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        alerts.clear();
        window.browserCalls.clear();
        window.saveTitle.clear();
        window.broughtForward = 0;
        // Reset for each row, so a reason left by the row before cannot satisfy this one.
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "none");
        ScriptedCloud cloud(kCloudGoogleDrive);
        cloud.checkResult = c.check;
        cloud.checkStatus = c.status;
        cloud.authorizeResult = c.authorize;
        // Opening is asked for with scope 1 here and saving uses scope 0, which is the number in
        // the expected log. saveAnswer stays empty, so a save that connects ends at its dialog
        // without an upload.
        if (c.opening)
            window.commandGroupsFacet.OpenFromCloud(&cloud, "Google Drive", 1);
        else
            window.commandGroupsFacet.SaveToCloud(&cloud, 0, "Google Drive");
        EXPECT_EQ(cloud.log, c.log);
        // The window comes forward only after a successful sign-in, not when the stored
        // authorization is enough.
        EXPECT_EQ(window.broughtForward, c.forward);
        // Getting as far as the browser or the save dialog is the sign that the connection was
        // made.
        const bool reached = c.opening ? !window.browserCalls.empty() : !window.saveTitle.empty();
        EXPECT_EQ(reached, c.reason == nullptr);
        if (c.reason) {
            EXPECT_EQ(Setting("UsageStats", "LastFailed"), c.opening ? "DownldCld" : "Upld2Cloud");
            EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), c.reason);
        }
        // A refused authorization alerts the user when opening; the same refusal when saving is
        // only recorded, and a cancel alerts in neither case.
        EXPECT_EQ(alerts,
                  c.alert ? std::vector<std::string>{"Authorization failed|Failed to authorize application "
                                                     "with Cloud service."}
                          : std::vector<std::string>{});
    }
}

// Follows a save from the dialog through the private copy to the upload, then checks that the open
// document was left as it was.
TEST_F(CloudTransferCommands, SavingUploadsACopyUnderTheChosenNameAndRemovesIt)
{
    const std::string wav = MakeWav("My Song.wav", "0.3");
    ASSERT_TRUE(window.filesFacet.OpenFile(wav.c_str()));
    const std::string before = FileText(wav);
    ScriptedCloud cloud(kCloudOneDrive);
    // The remote path is passed on unchanged, while the local copy takes just the last part,
    // "take.wav".
    window.saveAnswer = "/Music/../../take.wav";
    EXPECT_TRUE(window.commandGroupsFacet.SaveToCloud(&cloud, 0, "OneDrive"));
    EXPECT_EQ(window.saveTitle, "OneDrive: Save File As");
    // The proposed name is the file's name without folder and extension.
    EXPECT_EQ(window.saveDefault, "My Song");
    EXPECT_EQ(window.saveTypes,
              (std::vector<std::string>{".flac", ".wav", ".mov", ".aifc", ".caf", ".aac", ".m4a", ".m4r",
                                        ".mp3",  ".amr", ".ogg", ".opus", ".mpc", ".spx", ".wma", ".aiff",
                                        ".aif",  ".au",  ".gsm", ".raw",  ".rss", ".vox", ".dct"}));
    // The exact entry also shows that no link and no revision were passed.
    EXPECT_EQ(cloud.log, (std::vector<std::string>{"check 0", "upload /Music/../../take.wav overwrite"}));
    // The copy lay in a private folder of the cache folder and is gone.
    EXPECT_EQ(cloud.uploadedFrom.substr(cloud.uploadedFrom.rfind('/') + 1), "take.wav");
    const std::string folder = cloud.uploadedFrom.substr(0, cloud.uploadedFrom.rfind('/'));
    EXPECT_EQ(folder.substr(0, folder.rfind('/')), caches);
    EXPECT_EQ(cloud.folderMode, 0700u);
    EXPECT_TRUE(CacheEntries().empty());
    // The copy is the sound: sox reads as many samples from it as from the source.
    const std::string copy = folder_ + "/uploaded.wav";
    // Written from the bytes that the client kept during the upload, as the program's copy no
    // longer exists.
    std::ofstream(copy, std::ios::binary) << cloud.uploadedBytes;
    FILE* p = popen(("soxi -s '" + copy + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[64] = {};
    ASSERT_NE(fgets(line, sizeof line, p), nullptr);
    pclose(p);
    // 0.3 s at 44100 samples a second, the same length as the source.
    EXPECT_EQ(atoi(line), 13230);
    // The open file keeps its own file and name.
    EXPECT_EQ(FileText(wav), before);
    EXPECT_EQ(std::string(window.Documents().GetActiveFileWindow()->Document()->Path()), wav);
    EXPECT_EQ(window.dispatchFacet.lastMessageBarText,
              "Your file has been successfully uploaded to OneDrive.");
    EXPECT_EQ(window.notificationsFacet.messageBarKind, 8);
    EXPECT_EQ(window.messageBar.style, 1);
    EXPECT_EQ(window.messageBar.closeButton.command, 11001);
    EXPECT_EQ(Setting("UsageStats", "Upld2Cloud"), "1");
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "<none>");
}

// Each way for a save to stop has its own reason. The rows share the settings, but as their
// reasons differ, one left from the row before would be noticed.
TEST_F(CloudTransferCommands, SaveFailuresAreRecordedAndLeaveNoCopy)
{
    const std::string wav = MakeWav("a.wav", "0.2");
    // Without a file window nothing starts.
    {
        ScriptedCloud cloud(kCloudDropbox);
        // Refused before the service is contacted, so there is not even an authorization check.
        EXPECT_FALSE(window.commandGroupsFacet.SaveToCloud(&cloud, 0, "DropBox"));
        EXPECT_TRUE(cloud.log.empty());
    }
    ASSERT_TRUE(window.filesFacet.OpenFile(wav.c_str()));
    // The answer of the save dialog, the result of the upload, and the reason and alerts that must
    // follow. In the last row the path ends in "..", which leaves no name for the local copy, so
    // the save fails although the upload would have succeeded.
    struct Case
    {
        std::string answer;
        int upload;
        const char* reason;
        std::vector<std::string> alerts;
    } cases[] = {
        {"", kCloudDone, "ExplorerFailed", {}},
        {"/b.wav",
         kCloudFailed,
         "UploadFailed",
         {"Upload Failed.|Upload to DropBox did not complete successfully."}},
        {"/b.wav", kCloudCancelled, "UploadCancelled", {}},
        {"/folder/..",
         kCloudDone,
         "SaveLocalFailed",
         {"Klangor Audio Editor|Unable to upload the file to DropBox"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        alerts.clear();
        ScriptedCloud cloud(kCloudDropbox);
        cloud.uploadResult = c.upload;
        window.saveAnswer = c.answer;
        EXPECT_FALSE(window.commandGroupsFacet.SaveToCloud(&cloud, 0, "DropBox"));
        EXPECT_EQ(Setting("UsageStats", "LastFailed"), "Upld2Cloud");
        EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), c.reason);
        EXPECT_EQ(alerts, c.alerts);
        EXPECT_TRUE(CacheEntries().empty());
    }
    // Four failed saves in a row and still no count: only a finished upload adds one.
    EXPECT_EQ(Setting("UsageStats", "Upld2Cloud"), "<none>");
}

// The second argument, 1, saves the project instead of the sound, even though a sound file is
// open.
TEST_F(CloudTransferCommands, SavingTheProjectOffersOnlyItsTypeAndNamesAnUnsavedOneUntitled)
{
    const std::string wav = MakeWav("a.wav", "0.2");
    ASSERT_TRUE(window.filesFacet.OpenFile(wav.c_str()));
    ScriptedCloud cloud(kCloudOneDrive);
    window.saveAnswer = "/projects/mix.krp";
    EXPECT_TRUE(window.commandGroupsFacet.SaveToCloud(&cloud, 1, "OneDrive"));
    EXPECT_EQ(window.saveTypes, (std::vector<std::string>{".krp"}));
    EXPECT_EQ(window.saveDefault, "Untitled");
    // The project writer's file: its chunk file begins with "lsdf".
    EXPECT_EQ(cloud.uploadedBytes.substr(0, 4), "lsdf");
    EXPECT_EQ(cloud.uploadedFrom.substr(cloud.uploadedFrom.rfind('/') + 1), "mix.krp");
    // Saving to the cloud does not give the project a path, so it stays unsaved as far as the
    // program is concerned.
    EXPECT_TRUE(window.filesFacet.project.path.empty());
    EXPECT_TRUE(CacheEntries().empty());

    // Only the path is set and no file is written; it is enough for the proposed name, again
    // without the extension.
    window.filesFacet.project.path = folder_ + "/Live Set.krp";
    EXPECT_TRUE(window.commandGroupsFacet.SaveToCloud(&cloud, 1, "OneDrive"));
    EXPECT_EQ(window.saveDefault, "Live Set");
}

// Goes through OnCommand and the transfer dialog, where the other tests here call the facet
// directly, and checks which client is made and which usage code the transfer is booked under.
TEST_F(CloudTransferCommands, TheTransferCommandsRunTheChosenServiceAndCountForIt)
{
    const std::string wav = MakeWav("a.wav", "0.2");
    ASSERT_TRUE(window.filesFacet.OpenFile(wav.c_str()));
    // A row holds either a counter that goes up or a code that is written as failed; a dismissed
    // dialog and an unavailable service have neither.
    struct Case
    {
        int32_t command, service;
        uint32_t what;
        int check;
        std::string dialog;
        std::vector<int32_t> made;
        std::vector<std::string> log;
        const char* counter; // incremented, or
        const char* failed;  // written to "LastFailed" with an empty reason
        const char* alert;
    } cases[] = {
        // Downloads: Google Drive asks to read every file, the others their own.
        {1026, 2, 0, kCloudDone, "download 0", {2}, {"check 1"}, "DwldGDrv", nullptr, nullptr},
        {1026,
         0,
         0,
         kCloudFailed,
         "download 0",
         {0},
         {"check 0"},
         nullptr,
         "DownldDrBx",
         "Authorization failed|Failed to authorize application with Cloud service."},
        {1026, 3, 0, kCloudDone, "download 0", {3}, {"check 0"}, "DownldOnDr", nullptr, nullptr},
        {1026, -1, 0, kCloudDone, "download 0", {}, {}, nullptr, nullptr, nullptr},
        // Uploads through the generic command: Dropbox and OneDrive, the project when asked.
        {1061,
         3,
         1,
         kCloudDone,
         "upload 3",
         {3},
         {"check 0", "upload /x.krp overwrite"},
         "Upld2OnDr",
         nullptr,
         nullptr},
        {1059, 0, 0, kCloudCancelled, "upload 0", {0}, {"check 0"}, nullptr, "Upld2DpBx", nullptr},
        // SoundCloud and Google Drive uploads are not the generic command's;
        // SoundCloud's own upload needs the SoundCloud client, which the
        // scripted one is not. Google Drive's counts for itself.
        {1058,
         1,
         0,
         kCloudDone,
         "upload 1",
         {1},
         {},
         nullptr,
         nullptr,
         "Cloud Upload|Uploading to SoundCloud is not available in this version."},
        {1025,
         2,
         1,
         kCloudDone,
         "upload 0",
         {2},
         {"check 0", "upload /x.krp overwrite"},
         "Upld2GDrv",
         nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog + " " + std::to_string(c.service));
        alerts.clear();
        // The window is shared by the rows, so what it recorded is cleared before each command.
        window.transferDialogs.clear();
        window.madeClients.clear();
        window.clientLog.clear();
        window.chosenService = c.service;
        window.chosenWhat = c.what;
        window.clientCheck = c.check;
        window.saveAnswer = "/x.krp";
        // "before" marks a value nobody touched. It sets apart a transfer that leaves the record
        // alone from one that writes an empty reason.
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "before");
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "before");
        // Starting from "0", a "1" afterwards means that the transfer was counted once.
        for (const char* code : {"DwldGDrv", "DownldOnDr", "Upld2OnDr", "Upld2GDrv"})
            WriteSettingString(kSettingsCurrentUser, "UsageStats", code, "0");
        window.OnCommand(c.command, 0);
        // The transfer runs from the posted event.
        DeliverPosted();
        // Shows the service that the command proposes, which need not be the one chosen: command
        // 1025 proposes 0, and the row picks 2.
        EXPECT_EQ(window.transferDialogs, std::vector<std::string>{c.dialog});
        EXPECT_EQ(window.madeClients, c.made);
        // Filled by the client's destructor, so the comparison also relies on the command having
        // destroyed its client by now. For SoundCloud a client is made but never asked anything.
        EXPECT_EQ(window.clientLog, c.log);
        if (c.counter) {
            EXPECT_EQ(Setting("UsageStats", c.counter), "1");
        }
        if (c.failed) {
            // These commands write the service's own code with an empty reason, in place of the
            // general code and reason that the direct calls leave.
            EXPECT_EQ(Setting("UsageStats", "LastFailed"), c.failed);
            EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "");
        } else if (c.counter || c.alert || c.service < 0) {
            EXPECT_EQ(Setting("UsageStats", "LastFailed"), "before");
        }
        EXPECT_EQ(alerts, c.alert ? std::vector<std::string>{c.alert} : std::vector<std::string>{});
    }
}

// Uses the real bring-forward step, with one window folded and another holding the focus.
TEST_F(CloudTransferCommands, AfterASignInTheWindowsComeBackAndTheMainWindowIsInFront)
{
    window.realForward = true;
    RecordingWindow folded, browser;
    folded.Open();
    folded.nsWindow->Miniaturize();
    browser.Open(); // stands for the browser that had the focus
    ASSERT_FALSE(window.nsWindow->IsKeyWindow());
    ScriptedCloud cloud(kCloudOneDrive);
    // Failed with status 2, so each of the two openings below goes through a sign-in, which
    // succeeds by default.
    cloud.checkResult = kCloudFailed;
    cloud.checkStatus = 2;
    EXPECT_TRUE(window.commandGroupsFacet.OpenFromCloud(&cloud, "OneDrive", 0));
    EXPECT_EQ(window.broughtForward, 1);
    // The main window was not key, so the folded window is unfolded and the main window takes the
    // focus.
    EXPECT_FALSE(folded.nsWindow->IsMiniaturized());
    EXPECT_TRUE(window.nsWindow->IsKeyWindow());
    EXPECT_TRUE(window.nsWindow->IsMainWindow());

    // Already main and key: the other windows stay as they are.
    folded.nsWindow->Miniaturize();
    window.nsWindow->MakeKeyAndOrderFront();
    ASSERT_TRUE(window.nsWindow->IsKeyWindow());
    EXPECT_TRUE(window.commandGroupsFacet.OpenFromCloud(&cloud, "OneDrive", 0));
    // The step was called again, so the window that stays folded below is its own decision and not
    // a sign-in that was left out.
    EXPECT_EQ(window.broughtForward, 2);
    EXPECT_TRUE(folded.nsWindow->IsMiniaturized());
}

// The program's own dialogs: the browser lists the service's root, the
// chosen row is downloaded and opened; the save dialog proposes the file's
// name and the first type and its choice is uploaded.
TEST_F(CloudTransferCommands, TheBrowserDialogsChooseWhatIsDownloadedAndWhereTheUploadGoes)
{
    const std::string wav = MakeWav("source.wav", "0.5");
    window.realDialogs = true;
    {
        ScriptedCloud cloud(kCloudGoogleDrive);
        cloud.folders["/"] = {"notes.txt", "take.wav"};
        cloud.contents["/take.wav"] = wav;
        std::string title, ok;
        uint32_t serial = 0;
        // Set up before OpenFromCloud, which returns only once the dialog is closed. That also
        // makes it fine to capture the local variables by reference.
        OnDialog<KRCloudDownloadDlg>([&](KRCloudDownloadDlg& d) {
            char text[260];
            GetWindowTitle(d.view.get(), text);
            title = text;
            LControl::GetText(&d, kCmdOK, text);
            ok = text;
            ASSERT_EQ(LListView::GetRowCount(d.view.get(), kCloudFileListId), 2);
            // Rows count from 0, so this is "take.wav", the second of the two.
            LListView::SelectRow(d.view.get(), kCloudFileListId, 1);
            // The serial is given when the dialog's entry is made, so the test has to look it up
            // there to know what the download must name.
            for (CloudFileEntry* e = d.items; e; e = e->next)
                if (std::string(e->name) == "take.wav")
                    serial = e->serial;
            // Closes the dialog and lets the blocked OpenFromCloud go on to the download.
            d.OnCommand(kCmdOK, 0);
        });
        ASSERT_TRUE(window.commandGroupsFacet.OpenFromCloud(&cloud, "Google Drive", kCloudScopeReadAll));
        EXPECT_EQ(title, "Google Drive: Select File to Open");
        EXPECT_EQ(ok, "Load File(s)");
        EXPECT_EQ(cloud.log, (std::vector<std::string>{"check 1", "list /",
                                                       "download /take.wav #" + std::to_string(serial)}));
        KRFileWindow* opened = window.Documents().GetActiveFileWindow();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->Document()->sound.GetLength(), 22050);
    }
    {
        ScriptedCloud cloud(kCloudOneDrive);
        cloud.folders["/"] = {"old.wav"};
        std::string name, format, renamed;
        OnDialog<KRCloudUploadDlg>([&](KRCloudUploadDlg& d) {
            char text[260] = {};
            LTextField::GetText(&d, kCloudNameFieldId, text, sizeof text);
            name = text;
            format = d.SelectedFormat();
            LPullDownList::SelectItemWithText(d.view.get(), kCloudFormatListId, ".wav");
            // The test sends the change command itself after selecting the item; handling it puts
            // the new extension on the name, so "take" becomes "take.wav".
            d.OnCommand(kCloudFormatChanged, 0);
            LTextField::GetText(&d, kCloudNameFieldId, text, sizeof text);
            renamed = text;
            // Typed without an extension; the upload goes to "/mix.wav", so the chosen format
            // supplies it.
            LTextField::SetText(&d, kCloudNameFieldId, "mix");
            d.OnCommand(kCmdOK, 0);
        });
        EXPECT_TRUE(window.commandGroupsFacet.SaveToCloud(&cloud, 0, "OneDrive"));
        // The active file is the one just opened; the first type is proposed.
        EXPECT_EQ(name, "take");
        EXPECT_EQ(format, ".flac");
        EXPECT_EQ(renamed, "take.wav");
        EXPECT_EQ(cloud.log, (std::vector<std::string>{"check 0", "list /", "upload /mix.wav overwrite"}));
        // The chosen format is kept in the settings, not the ".flac" that was first proposed.
        EXPECT_EQ(Setting("Cloud", "FileFormat"), ".wav");
    }
    EXPECT_TRUE(alerts.empty()) << alerts[0];
}

} // namespace
