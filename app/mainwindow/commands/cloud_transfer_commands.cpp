// Opening files from and saving them to a cloud storage service through any
// cloud client: the connecting step both share, the download of the items
// chosen in the cloud browser, the upload of the active file or the project,
// and the transfer commands of the main window.
//
// Transfers keep their local copies in a private folder of the program's
// cache folder (0700, made for the command and removed on every way out)
// under a sanitised name: a remote name never becomes a path of its own.

#include "app/mainwindow/commands/main_dialog_command_groups_facet.h"
#include "app/mainwindow/commands/main_dialog_file_commands_facet.h"
#include "app/mainwindow/events/message_bar_kind.h"
#include "app/mainwindow/commands/shown_command_groups_dialogs.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"

#include "app/mainwindow/commands/cloud_transfer_dialogs.h"
#include "app/mainwindow/documents/project_save_task.h"
#include "audio/io/open/openable_extensions.h"
#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/editor_frame.h"
#include "editor/files/file_command_window.h"
#include "editor/files/file_names.h"
#include "editor/files/save_commands.h"
#include "editor/files/save_sound.h"
#include "editor/filewindow/file_window.h"
#include "net/cloud/cloud_browser_dialog.h"
#include "net/cloud/cloud_service.h"
#include "net/cloud/cloud_services.h"
#include "net/cloud/soundcloud.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/frames/main_window.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each code serves twice: as the usage counter after a success and as the failure code in
// RecordFailure. RunCloudTransfer adds a code for the single service on top.
constexpr char kOpenCode[] = "DownldCld";
constexpr char kSaveCode[] = "Upld2Cloud";
constexpr char kProductCaption[] = "Klangor Audio Editor";

// The file types offered when the active file is saved to a service.
const char* const kCloudSaveFileTypes[] = {".flac", ".wav", ".mov", ".aifc", ".caf", ".aac", ".m4a", ".m4r",
                                           ".mp3",  ".amr", ".ogg", ".opus", ".mpc", ".spx", ".wma", ".aiff",
                                           ".aif",  ".au",  ".gsm", ".raw",  ".rss", ".vox", ".dct"};

void RecordFailure(const char* code, const char* reason)
{
    // Only the latest failure is kept, since both settings are overwritten each time. Code and
    // reason are written together so that they belong to the same event.
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", code);
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", reason);
}

std::string Format(const char* format, const char* a, const char* b = "")
{
    // Longer results are cut to 1199 characters. A format with a single %s simply ignores the
    // second argument, which is why b can default to an empty text.
    char text[1200];
    snprintf(text, sizeof text, format, a, b);
    return text;
}

// The extension of a remote path as written, dot included: from the last
// '.' after the last '/' or '\'.
std::string RemoteExtension(const char* path)
{
    // "/a.b/take" has its last dot before the last slash and gives nothing, while "/a/take.WAV"
    // gives ".WAV" with its case kept. A name with two dots, such as "mix.tar.gz", gives only
    // ".gz".
    const std::string p = path;
    const size_t slash = p.find_last_of("/\\");
    const size_t dot = p.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return p.substr(dot);
}

// A local name for a remote one: nothing that leaves the folder, no hidden
// file; empty when nothing usable is left ("." and ".." included).
std::string LocalNameFor(const char* remoteName)
{
    // Callers must test for an empty result before joining it to the folder, or the path would
    // name the folder itself.
    std::string name = SanitizeFileName(remoteName);
    if (name == "." || name == "..")
        name.clear();
    return name;
}

// The transfer's private folder, made when first needed and removed with
// everything in it when the command ends, however it ends.
class TransferFolder
{
public:
    // The commands keep this object as a local, so each return after its declaration runs the
    // clean-up, including returns after a failed save or upload. An empty path means no folder was
    // made, and nothing is deleted.
    ~TransferFolder()
    {
        if (!path_.empty())
            DeleteDirectoryTree(path_.c_str());
    }
    // Empty when the folder cannot be made.
    const std::string& Get()
    {
        // The folder is made by the first call and reused by later ones. After a failure the path
        // stays empty, so the next call tries again.
        if (path_.empty())
            path_ = MakePrivateCacheFolder("cloud-");
        return path_;
    }

private:
    std::string path_;
};

} // namespace

// The two outputs follow different rules: listed is filled even when the user cancels, chosen only
// after a choice. The caller therefore has a list to free in both cases.
bool ShownCommandGroupsDialogs::RunCloudBrowserDialog(KRCloudService* client, const char* title, const char* folder,
                                       CloudFileEntry** listed, std::vector<uint32_t>* chosen)
{
    KRCloudDownloadDlg dialog;
    dialog.service = client;
    dialog.caption = title;
    dialog.revealPath = folder && folder[0] ? folder : "/";
    dialog.multiSelect = true;
    const bool picked = dialog.DoModal(files_.CommandView(), "Settings");
    // The listing is the caller's either way: the choices refer to it.
    if (listed)
        *listed = dialog.TakeItems();
    if (!picked)
        return false;
    if (chosen)
        *chosen = dialog.selectedSerials;
    return true;
}

bool ShownCommandGroupsDialogs::RunCloudSaveDialog(KRCloudService* client, const char* title,
                                    const std::vector<const char*>& types, const char* defaultName,
                                    std::string* remotePath)
{
    // The dialog takes a plain array that ends in a null pointer, so the types are copied and the
    // end mark added. The copy has to live until DoModal returns, because the dialog only holds a
    // pointer to it.
    std::vector<const char*> formats(types.begin(), types.end());
    formats.push_back(nullptr);
    KRCloudUploadDlg dialog;
    dialog.service = client;
    dialog.caption = title;
    dialog.formats = formats.data();
    dialog.initialName = defaultName;
    if (!dialog.DoModal(files_.CommandView(), "Settings"))
        return false;
    if (remotePath)
        *remotePath = dialog.resultPath;
    return true;
}

// The result can be null, and the commands test it and tell the user that the service is not
// available.
std::unique_ptr<KRCloudService> ShownCommandGroupsDialogs::MakeCloudClient(int32_t service)
{
    return MakeCloudService(service);
}

bool ShownCommandGroupsDialogs::RunCloudTransferDialog(bool upload, int32_t* service, uint32_t* what)
{
    return RunCloudTransferChoice(files_.CommandView(), upload, service, what);
}

void ShownCommandGroupsDialogs::BringForwardAfterSignIn()
{
    platform::Window* own = window_.nsWindow.get();
    // Nothing has to move when the program's own window is already both the main and the key
    // window, for example when the focus never left it.
    if (!own || (own->IsMainWindow() && own->IsKeyWindow()))
        return;
    // The browser had the focus: the program's windows come back first.
    const std::vector<platform::Window*> windows = platform::Application::Shared().Windows();
    for (platform::Window* w : windows)
        if (w && w->IsMiniaturized())
            w->Deminiaturize();
    // This comes after the loop so that the main window takes the front and the keyboard last,
    // over the windows just restored.
    own->MakeKeyAndOrderFront();
    platform::Application::Shared().SetActive(true);
}

// Checks the stored authorization inside a progress window and asks for a sign-in when the check
// calls for one. The result is kCloudDone, kCloudCancelled or kCloudFailed. Failures and cancels
// are recorded here under the given code, so the callers just stop on anything but kCloudDone.
int MainDialogCommandGroupsFacet::ConnectToCloud(KRCloudService* client, const char* title, const char* name, uint32_t scope,
                               bool opening, const char* code)
{
    const std::string connecting = Format("Connecting to %s...", name);
    // The task only notes that a sign-in took place; moving the windows waits until the progress
    // run is over.
    bool signedIn = false;
    const int result = RunFunctionWithProgress(
        &window_, files_.CommandView(), title,
        [&](LTaskContext* task) {
            task->SetStatusText(connecting.c_str(), 0);
            uint32_t status = 0;
            int r = client->CheckAuthorization(task, &status, scope);
            // Status 2 is the one answer that leads to a sign-in. Any other failure of the check
            // goes back unchanged, and a check that succeeds skips the sign-in altogether.
            if (r != kCloudDone && status == 2) {
                r = client->Authorize(task, scope);
                signedIn = r == kCloudDone;
            }
            if (r == kCloudDone) {
                task->SetStatusText(opening ? "Waiting for file selection..." : connecting.c_str(), 0);
                task->SetStatusText("Connected successfully.", 1);
            }
            return r;
        },
        kCloudFailed);
    if (signedIn)
        dialogs_->BringForwardAfterSignIn();
    // A cancel is recorded but shows no message, as the user already knows of it.
    if (result == kCloudCancelled) {
        RecordFailure(code, "AuthCancelled");
        return result;
    }
    if (result != kCloudDone) {
        // The message box belongs to opening; when saving, a failed authorization is only recorded
        // here.
        if (opening)
            ShowCriticalMessage(files_.CommandView(), "Failed to authorize application with Cloud service.",
                                "Authorization failed");
        RecordFailure(code, "AuthFailed");
        return kCloudFailed;
    }
    return kCloudDone;
}

// Connects, lets the user choose items, then downloads and opens them one at a time through a
// local copy. A problem with one item moves on to the next, while a cancelled download ends the
// whole command. Files opened before a cancel stay open.
bool MainDialogCommandGroupsFacet::OpenFromCloud(KRCloudService* client, const char* name, uint32_t scope)
{
    // The tests run from left to right, so the transport is not touched without a client, and the
    // file limit is looked at only once playback has stopped.
    if (!client || !frame_.StopTransport(true) || !documents_.CheckOpenFileLimit())
        return false;
    const std::string title = Format("Downloading from %s", name);
    if (ConnectToCloud(client, title.c_str(), name, scope, true, kOpenCode) != kCloudDone)
        return false;

    // The browser hands over its linked list here, and the chosen serials refer to entries in it,
    // so the list must live until the loop is done.
    CloudFileEntry* listed = nullptr;
    std::vector<uint32_t> chosen;
    const std::string browserTitle = Format("%s: Select File to Open", name);
    const bool picked = dialogs_->RunCloudBrowserDialog(client, browserTitle.c_str(), "/", &listed, &chosen);
    // Frees the list on every way out from here, the cancelled browser included. It keeps the
    // address of listed because FreeCloudFileList takes a pointer to the pointer.
    struct ListOwner
    {
        CloudFileEntry** list;
        ~ListOwner() { FreeCloudFileList(list); }
    } owner{&listed};
    if (!picked) {
        RecordFailure(kOpenCode, "ExplorerFailed");
        return false;
    }

    TransferFolder folder;
    bool unsupported = false;
    const std::string downloading = Format("Downloading From %s", name);
    // The folder is asked for inside the loop, so choosing nothing but unsupported files never
    // creates one.
    for (uint32_t serial : chosen) {
        CloudFileEntry* entry = listed;
        // Finds the chosen entry by walking the list. A serial that isn't in the list ends the
        // loop, and the remaining choices are not tried.
        while (entry && entry->serial != serial)
            entry = entry->next;
        if (!entry)
            break;
        const std::string extension = RemoteExtension(entry->path.c_str());
        const bool audio = IsOpenableAudioExtension(extension);
        // The project extension is compared exactly as written, case included. Unsupported items
        // are only noted here, so that one notice after the loop covers all of them.
        if (!audio && extension != ".krp") {
            unsupported = true;
            continue;
        }
        const std::string localName = LocalNameFor(entry->name.c_str());
        const std::string& where = folder.Get();
        // Both failures share this branch, and the missing folder takes precedence in the message.
        // The text made by Format lives until the end of the call, so passing its c_str() is
        // valid.
        if (localName.empty() || where.empty()) {
            ShowCriticalMessage(
                files_.CommandView(),
                where.empty()
                    ? "A temporary folder for the download could not be created."
                    : Format("The name %s cannot be used for a file on this computer.", entry->name.c_str()).c_str(),
                "Download failed");
            RecordFailure(kOpenCode, "DownloadFailed");
            continue;
        }
        const std::string local = where + "/" + localName;
        const int result = RunFunctionWithProgress(
            &window_, files_.CommandView(), title.c_str(),
            [&](LTaskContext* task) {
                task->SetStatusText("Waiting for file selection...", 0);
                task->SetStatusText("Connected successfully.", 1);
                task->SetStatusText(downloading.c_str(), 0);
                // An entry size below zero is passed as 0. Cast directly, -1 would become
                // 18446744073709551615 and give the download an absurd expected length.
                return client->DownloadFile(task, entry->path.c_str(), local.c_str(), entry->serial, nullptr,
                                           uint64_t(std::max<int64_t>(entry->size, 0)));
            },
            kCloudFailed);
        // Leaves without counting the use. Whatever was written of this copy goes with the folder.
        if (result == kCloudCancelled) {
            RecordFailure(kOpenCode, "UserCancelledDownload");
            return false;
        }
        if (result != kCloudDone) {
            // A failed download may have left part of the file, so it is removed before the loop
            // goes on.
            unlink(local.c_str());
            ShowCriticalMessage(files_.CommandView(),
                                Format("%s is still busy with the file: %s as it is not yet available for "
                                       "download. Please try again after 5 minutes",
                                       CloudServiceTypeName(client->kind), entry->name.c_str())
                                    .c_str(),
                                "Download failed");
            RecordFailure(kOpenCode, "DownloadFailed");
            continue;
        }
        // The project path is cleared only when it equals the local copy, so a project that was
        // loaded but points elsewhere keeps its own path.
        if (audio)
            opens_.OpenFile(local.c_str(), true, false, false); // the file-dependent views follow inside
        else if (files_.LoadProject(local.c_str()) && frame_.EditorProject().GetProject()->path == local) {
            // The copy goes with its folder: Save Project asks for a place.
            frame_.EditorProject().GetProject()->path.clear();
            fileCommands_.UpdateProjectTitle();
        }
        // Removing each copy at once also keeps the path free for a later item whose name turns
        // into the same local name.
        unlink(local.c_str());
        // The window's file is gone: what it shows has to be saved anew.
        KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
        // The window is looked up again after the open, since that is what may have changed the
        // active one.
        if (IsUsableFileWindow(window)) {
            window->Document()->modified = 1;
            host_.OnEvent(kEventDocumentModified, int64_t(intptr_t(window)), 0);
        }
    }
    if (unsupported)
        host_.ShowMessageBarLinks("Some file(s) cannot be loaded because the format is not supported by Klangor.",
                            nullptr, -1, nullptr, -1, nullptr, -1, 2);
    // Reached even when single items failed. If one of three downloads fails, the other two are
    // opened, the failure has had its own message, and the command still counts as used.
    IncrementUsageCounter(kOpenCode);
    return true;
}

// Writes a local copy first and uploads that, so the document or project keeps its own file. Mode
// 1 sends the project; the other modes send the active sound, and mode 0 also proposes its name in
// the save dialog.
bool MainDialogCommandGroupsFacet::SaveToCloud(KRCloudService* client, uint32_t mode, const char* name)
{
    // An open, usable file window is required even when the project is what gets uploaded.
    if (!client || !IsUsableFileWindow(frame_.EditorDocuments().GetActiveFileWindow()))
        return false;
    const std::string title = Format("Uploading to %s", name);
    if (ConnectToCloud(client, title.c_str(), name, 0, false, kSaveCode) != kCloudDone)
        return false;

    std::string defaultName;
    if (mode == 0) {
        // The window is fetched again because the connecting step has run in between. If it is no
        // longer usable, the dialog simply starts without a proposed name.
        if (KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow(); IsUsableFileWindow(window))
            defaultName = CloudPathTitle(window->Document()->Path());
    } else if (mode == 1) {
        // A project that was never saved has no path to take a name from.
        defaultName = frame_.EditorProject().GetProject()->path.empty() ? "Untitled" : CloudPathTitle(frame_.EditorProject().GetProject()->path.c_str());
    }
    std::vector<const char*> types;
    // The dialog offers a single type for a project and the whole table for a sound.
    if (mode == 1)
        types.push_back(".krp");
    else
        types.assign(std::begin(kCloudSaveFileTypes), std::end(kCloudSaveFileTypes));
    const std::string saveTitle = Format("%s: Save File As", name);
    std::string remote;
    if (!dialogs_->RunCloudSaveDialog(client, saveTitle.c_str(), types, defaultName.c_str(), &remote)) {
        RecordFailure(kSaveCode, "ExplorerFailed");
        return false;
    }

    TransferFolder folder;
    // Just the name part of the chosen remote path is used for the copy. The full remote path goes
    // to UploadFile as it was chosen.
    const std::string localName = LocalNameFor(SplitCloudPath(remote.c_str()).name.c_str());
    const std::string& where = folder.Get();
    const std::string unable = Format("Unable to upload the file to %s", name);
    if (localName.empty() || where.empty()) {
        ShowErrorBox(files_.CommandView(), unable.c_str(), kProductCaption);
        RecordFailure(kSaveCode, "SaveLocalFailed");
        return false;
    }
    const std::string local = where + "/" + localName;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    // Tested once more before writing, since the save dialog has been open since the last test.
    if (!IsUsableFileWindow(window))
        return false;

    if (mode == 1) {
        // The project's own writer, into the copy; the project keeps its file.
        KRContainerWalk walk(&documents_);
        KRProjectSaveRequest request;
        request.path = local;
        request.project = frame_.EditorProject().GetProject();
        request.windows = &walk;
        request.autoSave = false;
        // The request holds pointers to walk and to the project, so both have to outlive the task.
        std::unique_ptr<KRProjectSaveTask> task = save_.ProjectTasks().MakeProjectSaveTask(request);
        task->RunWithProgress(files_.CommandView());
        // The result is read before the reset destroys the task. The task is then gone by the time
        // a message box opens.
        const int result = task->result;
        task.reset();
        // Any result but a written project shows the message, yet only a real failure is recorded.
        if (result != kProjectWritten) {
            ShowErrorBox(files_.CommandView(), "Klangor Audio Editor could not save the project.", kProductCaption);
            if (result == kProjectFailed)
                RecordFailure(kSaveCode, "SaveLocalFailed");
            return false;
        }
    } else {
        const int result = SaveActiveSoundCopy(title.c_str(), local);
        // A failed save shows a message. The test after this one takes the remaining results as a
        // cancel, which is recorded without a message.
        if (result == kSaveSoundFailed) {
            ShowErrorBox(files_.CommandView(), unable.c_str(), kProductCaption);
            RecordFailure(kSaveCode, "SaveLocalFailed");
            return false;
        }
        if (result != kSaveSoundDone) {
            RecordFailure(kSaveCode, "SaveLocalCancelled");
            return false;
        }
    }

    const int result = RunFunctionWithProgress(
        &window_, files_.CommandView(), title.c_str(),
        [&](LTaskContext* task) {
            task->SetStatusText(title.c_str(), 0);
            return client->UploadFile(task, remote.c_str(), local.c_str(), nullptr, true, nullptr);
        },
        kCloudFailed);
    // A cancelled upload is recorded quietly; the message below is for uploads that went wrong.
    if (result == kCloudCancelled) {
        RecordFailure(kSaveCode, "UploadCancelled");
        return false;
    }
    if (result != kCloudDone) {
        ShowInfoMessage(files_.CommandView(), Format("Upload to %s did not complete successfully.", name).c_str(),
                        "Upload Failed.");
        RecordFailure(kSaveCode, "UploadFailed");
        return false;
    }
    // The upload has succeeded by now, so a copy that can't be deleted is only recorded and the
    // command still returns true. The folder's destructor makes another attempt when it removes
    // the whole tree.
    if (unlink(local.c_str()) != 0)
        RecordFailure(kSaveCode, "DeleteTempFailed");
    host_.ShowMessageBarLinks(Format("Your file has been successfully uploaded to %s.", name).c_str(), nullptr, -1,
                        nullptr, -1, nullptr, -1, 1);
    messageBar_.SetMessageBarKind(8);
    IncrementUsageCounter(kSaveCode);
    return true;
}

bool MainDialogCommandGroupsFacet::RunCloudDialog(int32_t service)
{
    const bool upload = service >= 0;
    // A service of 0 or more means an upload with that service preselected, while a negative one
    // means a download that starts at the first service. For example, 2 opens the upload dialog on
    // index 2, and -1 the download dialog on index 0.
    int32_t index = upload ? service : 0;
    // Which upload choice starts selected is a variant, drawn once and kept.
    uint32_t what =
        upload && ChooseFeatureVariant("KLANGORClouddlgdefprojmacon", "KLANGORClouddlgdefprojmacoff") ? 1 : 0;
    // The dialog changes index and what in place, and a cancel posts nothing. The posted commands
    // order their values differently: 701 carries what and then the service, 702 has the service
    // first.
    if (!dialogs_->RunCloudTransferDialog(upload, &index, &what))
        return false;
    // The transfer runs from the event, once the dialog has gone: posted,
    // never waited for.
    if (upload)
        PostCommandToViewWindow(window_.view.get(), 701, what, index);
    else
        PostCommandToViewWindow(window_.view.get(), 702, index, 0);
    // True says that the transfer was posted, not that it has succeeded.
    return true;
}

bool MainDialogCommandGroupsFacet::RunCloudTransfer(bool upload, int32_t service, uint32_t what)
{
    // Service order of the transfer dialogs, with the names the commands
    // show and the usage codes of each service.
    static const char* const kNames[4] = {"DropBox", "SoundCloud", "Google Drive", "OneDrive"};
    // These tables share one index, so a service has to keep the same position in all of them and
    // in the dispatch below. Index 3 reads "OneDrive", "DownldOnDr" and "Upld2OnDr".
    static const char* const kDownloadCodes[4] = {"DownldDrBx", "DwldSndCld", "DwldGDrv", "DownldOnDr"};
    static const char* const kUploadCodes[4] = {"Upld2DpBx", "Up2SndCld", "Upld2GDrv", "Upld2OnDr"};
    // This range test has to stay ahead of the table lookups, which use service as an index
    // without testing it again.
    if (service < 0 || service > 3)
        return false;
    // SoundCloud and Google Drive uploads take paths of their own, with their
    // own records; SoundCloud always takes the audio file.
    if (upload && service == 1)
        return UploadToSoundCloud();
    // Only the Google Drive path gets what, because it can send either the project or the sound.
    if (upload && service == 2)
        return UploadToGoogleDrive(what);
    std::unique_ptr<KRCloudService> client = dialogs_->MakeCloudClient(service);
    // No client could be made for this service, so the user is told and the command ends without a
    // failure record.
    if (!client) {
        ShowInfoMessage(files_.CommandView(),
                        Format(upload ? "Uploading to %s is not available in this version."
                                      : "Downloading from %s is not available in this version.",
                               kCloudServiceListNames[service])
                            .c_str(),
                        upload ? "Cloud Upload" : "Cloud Download");
        return false;
    }
    // Only downloads from Google Drive ask for the scope that reads all files; downloads from the
    // other services ask for the program's own files.
    const bool done = upload ? SaveToCloud(client.get(), what, kNames[service])
                             : OpenFromCloud(client.get(), kNames[service],
                                             service == 2 ? kCloudScopeReadAll : kCloudScopeOwnFiles);
    // This is counted besides the shared code. A finished Dropbox upload raises both "Upld2Cloud"
    // in SaveToCloud and "Upld2DpBx" here.
    const char* code = upload ? kUploadCodes[service] : kDownloadCodes[service];
    if (done)
        IncrementUsageCounter(code);
    else
        RecordFailure(code, "");
    return done;
}

// Follows the same path as SaveToCloud, namely connect, choose a name, write a copy and upload it,
// but with its own connecting step and its own failure reasons. A what of 1 sends the project,
// other values the active sound.
bool MainDialogCommandGroupsFacet::UploadToGoogleDrive(uint32_t what)
{
    constexpr char kCode[] = "Upld2GDrv";
    constexpr char kTitle[] = "Uploading to Google Drive...";
    constexpr char kUnable[] = "Unable to upload the file to Google Drive";
    if (!IsUsableFileWindow(frame_.EditorDocuments().GetActiveFileWindow()))
        return false;
    std::unique_ptr<KRCloudService> client = dialogs_->MakeCloudClient(2);
    if (!client) {
        ShowInfoMessage(files_.CommandView(), "Uploading to Google Drive is not available in this version.",
                        "Cloud Upload");
        return false;
    }

    // Only files the program made (access level 0). A refused refresh asks
    // for a browser sign-in; a cancelled one, or a failure that a sign-in
    // would not mend, ends without a record.
    int authorized = -1; // the sign-in's result when one was asked for
    const int connected = RunFunctionWithProgress(
        &window_, files_.CommandView(), kTitle,
        [&](LTaskContext* task) {
            task->SetStatusText("Connecting to Google Drive...", 0);
            uint32_t status = 0;
            int r = client->CheckAuthorization(task, &status, kCloudScopeOwnFiles);
            // Both conditions are needed: a cancelled check must not open a sign-in, and a failure
            // with another status is returned as it is.
            if (r == kCloudFailed && status == 2) {
                r = client->Authorize(task, kCloudScopeOwnFiles);
                authorized = r;
            }
            if (r == kCloudDone) {
                task->SetStatusText("Connecting to Google Drive...", 0);
                task->SetStatusText("Connected successfully.", 1);
            }
            return r;
        },
        kCloudFailed);
    if (authorized == kCloudDone)
        dialogs_->BringForwardAfterSignIn();
    if (connected != kCloudDone) {
        // If the check is refused and the sign-in then fails, "AuthFailed" is recorded. If the
        // check itself is cancelled, authorized is still -1 and nothing is written.
        if (authorized == kCloudFailed)
            RecordFailure(kCode, "AuthFailed");
        return false;
    }

    std::string proposed;
    std::vector<const char*> types;
    if (what == 1) {
        proposed = frame_.EditorProject().GetProject()->path.empty() ? "Untitled" : CloudPathTitle(frame_.EditorProject().GetProject()->path.c_str());
        types.push_back(".krp");
    } else {
        KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
        // The sign-in may have taken a while, so the window is tested again before its path is
        // read.
        if (!IsUsableFileWindow(window))
            return false;
        proposed = CloudPathTitle(window->Document()->Path());
        // A shorter choice than kCloudSaveFileTypes, and the same six types that
        // UploadToSoundCloud offers.
        static const char* const kTypes[] = {".wav", ".mp3", ".aac", ".flac", ".ogg", ".aiff"};
        types.assign(std::begin(kTypes), std::end(kTypes));
    }
    std::string remote;
    if (!dialogs_->RunCloudSaveDialog(client.get(), "Google Drive: Save File As", types, proposed.c_str(), &remote)) {
        RecordFailure(kCode, "Explorer");
        return false;
    }

    TransferFolder folder;
    const std::string localName = LocalNameFor(SplitCloudPath(remote.c_str()).name.c_str());
    const std::string& where = folder.Get();
    // An unusable name and a missing folder both mean that no local copy can be written, so they
    // share one message and one reason.
    if (localName.empty() || where.empty()) {
        ShowErrorBox(files_.CommandView(), kUnable, kProductCaption);
        RecordFailure(kCode, "CreateTempFailed");
        return false;
    }
    const std::string local = where + "/" + localName;
    if (what == 1) {
        // The project's own writer, into the copy; the project keeps its file.
        KRContainerWalk walk(&documents_);
        KRProjectSaveRequest request;
        request.path = local;
        request.project = frame_.EditorProject().GetProject();
        request.windows = &walk;
        request.autoSave = false;
        // As in SaveToCloud, walk must outlive the task, and the result is taken before the task
        // is destroyed.
        std::unique_ptr<KRProjectSaveTask> task = save_.ProjectTasks().MakeProjectSaveTask(request);
        task->RunWithProgress(files_.CommandView());
        const int result = task->result;
        task.reset();
        if (result == kProjectFailed) {
            ShowErrorBox(files_.CommandView(), kUnable, kProductCaption);
            RecordFailure(kCode, "CreateTempFailed");
            return false;
        }
        // What remains besides a failure ends quietly, without a message or a record.
        if (result != kProjectWritten)
            return false;
    } else {
        if (!IsUsableFileWindow(frame_.EditorDocuments().GetActiveFileWindow()))
            return false;
        const int result = SaveActiveSoundCopy(kTitle, local);
        if (result == kSaveSoundFailed) {
            ShowErrorBox(files_.CommandView(), kUnable, kProductCaption);
            RecordFailure(kCode, "CreateTempFailed");
            return false;
        }
        // Unlike a stopped project save, a stopped sound save leaves a record.
        if (result != kSaveSoundDone) {
            RecordFailure(kCode, "CreateTempCancelled");
            return false;
        }
    }

    const int result = RunFunctionWithProgress(
        &window_, files_.CommandView(), kTitle,
        [&](LTaskContext* task) {
            task->SetStatusText("Uploading to Google Drive", 0);
            return client->UploadFile(task, remote.c_str(), local.c_str(), nullptr, true, nullptr);
        },
        kCloudFailed);
    // A cancel is not told apart here: every result but kCloudDone shows the message and is
    // recorded as "UploadFailed".
    if (result != kCloudDone) {
        ShowInfoMessage(files_.CommandView(), "Upload to Google Drive did not complete successfully.",
                        "Upload Failed.");
        RecordFailure(kCode, "UploadFailed");
        return false;
    }
    if (unlink(local.c_str()) != 0)
        RecordFailure(kCode, "DeleteTempFailed");
    host_.ShowMessageBarLinks("Your file has been successfully uploaded to Google Drive.", nullptr, -1, nullptr, -1,
                        nullptr, -1, 1);
    // Each upload path sets its own kind: 8 in SaveToCloud, 9 for SoundCloud and 10 here.
    messageBar_.SetMessageBarKind(10);
    IncrementUsageCounter(kCode);
    return true;
}

// Writes the active sound to the given local path and returns a kSaveSound result. The three
// upload paths use it to make the copy they send, and they tell a failure from a cancel by that
// result.
int MainDialogCommandGroupsFacet::SaveActiveSoundCopy(const char* title, const std::string& local)
{
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    // The callers treat this like a failed write and show their own message.
    if (!IsUsableFileWindow(window))
        return kSaveSoundFailed;
    // The request points to this local object and not to the document's member, so it has to stay
    // alive until the progress run returns.
    const LCutListAudio sound = window->Document()->sound;
    SaveRequest request;
    request.sound = &sound;
    request.path = local;
    request.sourcePath = window->Document()->Path();
    request.sourceFormat = window->Document()->sampleFormat;
    const int prompt = ReadSaveFormatPromptSetting();
    // A setting of 0 always shows the format options and 2 never does. Any other value shows them
    // only for a window that WasSaved doesn't know yet, so with 1 a window saved before goes
    // straight to writing.
    request.showFormatOptions = prompt == 0 ? 1 : prompt == 2 ? 0 : !save_.saveState.WasSaved(window);
    request.owner = files_.CommandView();
    // No low-disk prompt: it could move the copy out of the private folder.
    return RunFunctionWithProgress(
        &window_, files_.CommandView(), title, [&](LTaskContext* task) { return SaveSoundAsFile(task, &request); },
        kSaveSoundFailed);
}

// Works like RunCloudSaveDialog with two more answers. Each output may be null, and none is
// written on a cancel, so the caller's starting values survive it.
bool ShownCommandGroupsDialogs::RunSoundCloudSaveDialog(KRCloudService* client, const char* title,
                                         const std::vector<const char*>& types, const char* defaultName,
                                         std::string* remotePath, bool* isPublic, bool* downloadable)
{
    std::vector<const char*> formats(types.begin(), types.end());
    formats.push_back(nullptr);
    KRCloudUploadAsDlg dialog;
    dialog.service = client;
    dialog.caption = title;
    dialog.formats = formats.data();
    dialog.initialName = defaultName;
    if (!dialog.DoModal(files_.CommandView(), "Settings"))
        return false;
    if (remotePath)
        *remotePath = dialog.resultPath;
    if (isPublic)
        *isPublic = dialog.isPublic;
    if (downloadable)
        *downloadable = dialog.downloadable;
    return true;
}

bool MainDialogCommandGroupsFacet::UploadToSoundCloud()
{
    constexpr char kCode[] = "Up2SndCld";
    constexpr char kTitle[] = "Uploading to SoundCloud";
    if (!IsUsableFileWindow(frame_.EditorDocuments().GetActiveFileWindow()))
        return false;
    std::unique_ptr<KRCloudService> made = dialogs_->MakeCloudClient(1);
    // UploadTrack belongs to the SoundCloud class, so the general client is cast to it. A null
    // client and a client of another type both end in the message below. Ownership stays with
    // made, which must live as long as the cast pointer is used.
    auto* client = dynamic_cast<SoundCloudService*>(made.get());
    if (!client) {
        ShowInfoMessage(files_.CommandView(), "Uploading to SoundCloud is not available in this version.",
                        "Cloud Upload");
        return false;
    }
    if (ConnectToCloud(client, kTitle, "SoundCloud", 0, false, kCode) != kCloudDone)
        return false;

    std::string proposed;
    // Without a usable window the proposed name stays empty; the test before the copy is written
    // then stops the command.
    if (KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow(); IsUsableFileWindow(window))
        proposed = SplitCloudPath(window->Document()->Path()).name;
    static const char* const kTypes[] = {".wav", ".mp3", ".aac", ".flac", ".ogg", ".aiff"};
    const std::vector<const char*> types(std::begin(kTypes), std::end(kTypes));
    std::string remote;
    // Starting values only; after an OK the dialog's own two answers replace them.
    bool isPublic = true, downloadable = true;
    if (!dialogs_->RunSoundCloudSaveDialog(client, "SoundCloud: Save File As", types, proposed.c_str(), &remote,
                                 &isPublic, &downloadable)) {
        RecordFailure(kCode, "Explorer");
        return false;
    }

    TransferFolder folder;
    const std::string localName = LocalNameFor(SplitCloudPath(remote.c_str()).name.c_str());
    const std::string& where = folder.Get();
    // The window is tested together with the name and the folder, since the dialog was open in
    // between, and all three cases end in the same message.
    if (localName.empty() || where.empty() || !IsUsableFileWindow(frame_.EditorDocuments().GetActiveFileWindow())) {
        ShowErrorBox(files_.CommandView(), "Unable to upload the file to SoundCloud", kProductCaption);
        RecordFailure(kCode, "CreateTempFailed");
        return false;
    }
    const std::string local = where + "/" + localName;
    const int saved = SaveActiveSoundCopy(kTitle, local);
    if (saved == kSaveSoundFailed) {
        ShowErrorBox(files_.CommandView(), "Unable to upload the file to SoundCloud", kProductCaption);
        RecordFailure(kCode, "CreateTempFailed");
        return false;
    }
    // Only a cancel is left at this point, because the failed case has already returned.
    if (saved != kSaveSoundDone) {
        RecordFailure(kCode, "CreateTempCancelled");
        return false;
    }

    uint32_t rejected = 0;
    const int result = RunFunctionWithProgress(
        &window_, files_.CommandView(), kTitle,
        [&](LTaskContext* task) {
            task->SetStatusText(kTitle, 0);
            // The user's two choices from the dialog, public and downloadable, travel with the
            // track.
            return client->UploadTrack(task, remote.c_str(), local.c_str(), isPublic, downloadable,
                                       "Created with Klangor (https://www.orvosoftware.com)", &rejected);
        },
        kCloudFailed);
    // A refused upload (4xx) is a failure like any other: the track is not there.
    if (result == kCloudFailed) {
        ShowInfoMessage(files_.CommandView(), "Upload to SoundCloud did not complete successfully.",
                        "Upload Failed.");
        RecordFailure(kCode, "UploadFailed");
        return false;
    }
    // Failures have returned above, so what is left besides success is recorded as a cancel,
    // without a message.
    if (result != kCloudDone) {
        RecordFailure(kCode, "UploadCancelled");
        return false;
    }
    // The track is already online, so a copy that can't be removed doesn't turn the result into a
    // failure.
    if (unlink(local.c_str()) != 0)
        RecordFailure(kCode, "DeleteTempFailed");
    host_.ShowMessageBarLinks("Your file has been successfully uploaded to SoundCloud.", nullptr, -1, nullptr, -1,
                        nullptr, -1, 1);
    messageBar_.SetMessageBarKind(9);
    IncrementUsageCounter(kCode);
    return true;
}
