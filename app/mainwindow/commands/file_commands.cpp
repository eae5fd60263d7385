// The file and window commands with logic of their own: Save, Send File,
// Save Waveform as Image, Update BPM, the cloud transfers and the theme
// tutorial.

#include "app/mainwindow/commands/main_dialog_command_groups_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_file_commands_facet.h"
#include "app/mainwindow/commands/shown_command_groups_dialogs.h"
#include "app/mainwindow/dispatch/active_file_refresh.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"
#include "app/mainwindow/dispatch/command_state.h"
#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/commands/send_file_dialog.h"
#include "app/startup/process_state.h"

#include "editor/commands/editor_frame.h"
#include "editor/files/file_command_window.h"
#include "editor/files/save_commands.h"
#include "toolkit/window/frames/main_window.h"
#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/dialogs/bpm_dialog.h"
#include "editor/filewindow/file_window.h"
#include "platform/graphics/raster.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Both values are overwritten on every call, so only the latest failure is kept; an empty reason
// clears the one left by an earlier failure.
void RecordFailure(const char* code, const char* reason)
{
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", code);
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", reason);
}

// A fresh private folder under the caches folder; empty when it cannot be made.
std::string MakeSendFolder()
{
    std::string caches;
    if (!GetCachesFolder(caches) || caches.empty())
        return {};
    std::string path = caches + "/0XXXXXX";
    // mkdtemp replaces the six X's in place, so it needs a writable, null-terminated copy. The
    // folder it makes is open to the current user only, and the name returned is the rewritten
    // one.
    std::vector<char> name(path.begin(), path.end());
    name.push_back(0);
    if (!mkdtemp(name.data()))
        return {};
    return name.data();
}

} // namespace

// True only when a save went through. An unchanged document ends with a callout on the toolbar
// button, one without a file on disk goes to Save As, and the rest are saved in place.
bool MainDialogCommandGroupsFacet::SaveActiveFileCommand()
{
    if (!documents_.RequireOpenFile(false, 1004))
        return false;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!window || !window->Document() || !window->Document()->modified) {
        host_.ShowToolbarButtonCallout(1004, 1, "No changes detected to Save");
        return false;
    }
    // The result of Save As is passed on as it is; the failure record below covers only the save
    // in place.
    if (!HasSavedFile(window->Document()))
        return save_.SaveAsCommand("");
    if (!save_.SaveCommand()) {
        RecordFailure("CmSave", "");
        return false;
    }
    return true;
}

// Sends the active file through a private folder that is made for this one send. The checks run
// from cheap to costly, and the folder is created only after the user has settled unsaved changes,
// so the early returns leave nothing on disk to remove.
bool MainDialogCommandGroupsFacet::SendFileCommand()
{
    if (!documents_.RequireOpenFile(true, 1010) || !frame_.StopTransport(true))
        return false;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!window || !window->Document() || !documents_.HasActiveAudioFile())
        return false;
    if (!fileCommands_.ConfirmSaveChanges(window))
        return false;
    // A Save As puts a new window in place of the old one.
    window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!window || !window->Document())
        return false;
    const std::string folder = MakeSendFolder();
    if (folder.empty()) {
        // Sound form: without its folder the dialog has nowhere to write.
        frameFacet_.ShowMessageBarNotice("The file cannot be sent because a temporary folder could not be created.",
                             nullptr, 11001, 2);
        RecordFailure("CmSend", "NoTempFolder");
        return false;
    }
    lastSendFolder = folder;
    KRSendFileRequest request;
    // A preview that could not be made leaves it empty; the file still goes.
    fileCommands_.PrepareSendFileRequest(window, folder, &request);
    // Cleared before the dialog runs, so that a true left by an earlier send cannot make this
    // folder count as handed over.
    SetLastSendWentToMailProgram(false);
    const bool sent = dialogs_->RunSendFileDialog(request);
    // The mail program reads the attachment after it has been handed over:
    // its folder stays until the program exits. The other methods have sent
    // it; their folder and what the dialog left in it go now, whatever their
    // names hold (no shell sees the path).
    const bool handedOver = sent && LastSendWentToMailProgram();
    // A cancelled or failed send also takes the second branch, because handedOver needs sent to be
    // true; its folder is deleted at once.
    if (handedOver)
        AddTemporaryFileToDelete(folder.c_str());
    else
        DeleteDirectoryTree(folder.c_str());
    if (sent) {
        char address[kSettingTextSize];
        // The address is read after the dialog has closed, so the notice names what the settings
        // hold at that point.
        ReadSettingString(kSettingsCurrentUser, "SendEmail", "Address", "", address);
        char text[600];
        if (handedOver)
            snprintf(text, sizeof text, "Your file has been handed to your mail program for %s", address);
        else
            snprintf(text, sizeof text, "Your file has been successfully sent to %s", address);
        frameFacet_.ShowMessageBarNotice(text, nullptr, 11001, 1);
        creation_.infoBarSuggestion = 19;
        IncrementUsageCounter("CmSend");
        return true;
    }
    // The dialog returns a plain false, which does not tell a cancel from a failed send; the
    // question mark in the reason reflects that.
    RecordFailure("CmSend", "UserCancelled?");
    return false;
}

// Draws the waveform into an off-screen buffer at the view's current size, then asks where to put
// it and writes a PNG. Drawing comes first, so a buffer or canvas that cannot be made ends the
// command before the user is asked anything. True only when the file was written.
bool MainDialogCommandGroupsFacet::SaveWaveformImage()
{
    if (!documents_.RequireOpenFile(true, -1))
        return false;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!window || !window->Document())
        return false;
    KRWaveformView& waveform = window->mainView;
    const int width = waveform.width, height = waveform.height;
    if (width <= 0 || height <= 0)
        return false;
    LImageBuffer buffer;
    LImageFormat format;
    format.pixelFormat = kPixelFormatBGRA32;
    format.width = width;
    format.height = height;
    if (!buffer.Create(format))
        return false;
    {
        // The paint context is confined to this block and flushed at its end, so drawing is
        // finished before the buffer's pixels are copied further down.
        LImageBufferPaintContext surface(&buffer);
        if (!surface.paint.canvas)
            return false;
        waveform.RenderToImage(surface.paint, 0, 0, width, height, -1);
        surface.Flush();
    }
    std::string documents;
    GetUserFolder(documents, LUserFolderKind::Documents, "Documents");
    char stored[kSettingTextSize];
    // The Documents folder is only the fallback for when no folder has been stored yet.
    ReadSettingString(kSettingsCurrentUser, "Settings", "WformSaveFolder", documents.c_str(), stored);
    std::string folder = stored;
    std::string path;
    int32_t group = 0;
    // The filter is a list of null-separated pairs, label then pattern. The literal's own
    // terminator supplies the second null that ends the list.
    if (!ShowSaveFileDialog(files_.CommandView(), &path, "Save Waveform To An Image", &folder,
                            "Portable Network Graphics (*.png)\0*.png\0", "png", &group))
        return false;
    // The copy is told the buffer's row stride rather than width * 4, since rows may be padded.
    auto raster = platform::Raster::Copy(width, height, platform::PixelLayout::PremultipliedBGRA(),
                                         size_t(buffer.format.rowStride), buffer.Pixels());
    if (!raster || !platform::WritePng(*raster, path))
        return false;
    // Reached only after the PNG was written, so a cancelled panel or a failed write leaves the
    // remembered folder as it was.
    WriteSettingString(kSettingsCurrentUser, "Settings", "WformSaveFolder", folder.c_str());
    IncrementUsageCounter("ExptWform");
    return true;
}

// Asks for a new tempo, starting from the file's BPM tag. False when there is no audio file, when
// a prompt is cancelled, or when the text is unchanged; in those cases neither the tempo nor the
// usage count is touched.
bool MainDialogCommandGroupsFacet::UpdateBpmCommand()
{
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!window || !window->Document() || !documents_.HasActiveAudioFile())
        return false;
    const char* old = window->Document()->tags.Get("BPM");
    // The tag may be missing, and a null pointer must not reach std::string, so a missing tag is
    // treated as empty text.
    const std::string before = old ? old : "";
    std::string text = before;
    if (!dialogs_->AskLineOfText("Update BPM for the metadata on the file", &text))
        return false;
    if (strcasecmp(text.c_str(), before.c_str()) == 0)
        return false;
    // strtod takes the leading number: "120.5 bpm" gives 120.5, and text without a number gives 0.
    // The tag below receives the text as typed, not this value.
    const double bpm = strtod(text.c_str(), nullptr);
    // Behind the variant the file's tag changes only on "Update".
    if (IsVariantVTtiOn()) {
        if (!effectCommands_.Dialogs().RunBpmUpdatedPrompt(text.c_str()))
            return false;
        activeFile_.StoreBpmTag(bpm);
        window->Document()->tags.Set("BPM", text.c_str());
    }
    IncrementUsageCounter("EditTempo");
    SetBpm(bpm);
    return true;
}

// The string is both the first text and the result. It is written only after the user confirms, so
// the caller's text survives a cancel.
bool ShownCommandGroupsDialogs::AskLineOfText(const char* prompt, std::string* text)
{
    // The prompt's buffer holds 260 bytes; a longer first text is cut there.
    char buffer[260] = {};
    // The text goes through "%s" so that percent signs in it are not read as formats; at most 259
    // bytes and the terminator fit.
    std::snprintf(buffer, sizeof buffer, "%s", text->c_str());
    if (!AskForText(buffer, prompt, window_.view.get(), nullptr, nullptr, "OK"))
        return false;
    *text = buffer;
    return true;
}

// The result says whether the command number belongs to this group, not whether the command
// succeeded. A cancelled save still returns true, and false tells the caller that the number was
// not handled here.
bool MainDialogCommandGroupsFacet::HandleFileWindowCommand(int command)
{
    switch (command) {
    case 1004:
        SaveActiveFileCommand();
        return true;
    case 1010:
        SendFileCommand();
        return true;
    case 1011:
        save_.ShowOpenDialog("Open Project", true, false);
        // The flag limits the settings write to the first use during this object's life. It is set
        // once the open dialog has returned, whatever the user did there.
        if (!projectOpenedOnce) {
            projectOpenedOnce = true;
            WriteSettingString(kSettingsCurrentUser, "HelpOverlay", "IsProjectOpenedSinceInstall", "1");
        }
        return true;
    case 1025:
    case 1058:
    case 1059:
    case 1060:
    case 1061: {
        // Without an open file the command still counts as handled, so the caller does not look
        // for another handler.
        if (!documents_.RequireOpenFile(true, command))
            return true;
        static const int32_t kServices[] = {0, 1, 0, 2, 3}; // 1025, then 1058-1061
        // The table is indexed by command - 1057: 1058 reads entry 1 and gives 1, 1059 gives 0,
        // 1060 gives 2 and 1061 gives 3. 1025 must be tested first, since its index would be -32.
        RunCloudDialog(command == 1025 ? 0 : kServices[command - 1057]);
        return true;
    }
    case 1026:
        RunCloudDialog(-1);
        return true;
    case 1032:
        SaveWaveformImage();
        return true;
    case 1033:
        UpdateBpmCommand();
        return true;
    case 1092:
        // A theme that has no tutorial section opens nothing, but the command is still handled.
        if (const char* section = TutorialSectionForTheme(ClassifyInstallTheme()))
            OpenTutorialPage(section);
        return true;
    default:
        return false;
    }
}
