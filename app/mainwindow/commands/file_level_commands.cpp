// Whole-file commands of the main window: Save All, loading CD tracks,
// handing the open files to a disc burner, the tag editor and the surround
// layout a channel conversion prepares; the prompts of key detection and of
// a changed BPM; the recent effects the selection tool bars offer.

#include "app/mainwindow/commands/live_effect_engines.h"
#include "app/mainwindow/commands/main_dialog_file_commands_facet.h"
#include "app/mainwindow/commands/shown_effect_dialogs.h"
#include "app/mainwindow/dispatch/active_file_refresh.h"
#include "app/mainwindow/editing/shown_conversion_dialogs.h"
#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/frame/main_dialog_layout_facet.h"
#include "app/mainwindow/transport/transport_calls.h"
#include "editor/tags/tag_editor.h"
#include "effects/framework/dialogs/save_all_dialog.h"

#include "editor/files/save_commands.h"
#include "core/files/app_folders.h"
#include "core/files/process.h"
#include "core/files/shell_command.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/commands/dialogs/bpm_dialog.h"
#include "editor/files/file_level_commands.h"
#include "editor/commands/dialogs/graph_export.h"
#include "editor/commands/dialogs/key_detection_dialog.h"
#include "editor/filewindow/file_window.h"
#include "platform/system/disc_drives.h"
#include "playback/devices/audio_devices.h"
#include "toolkit/window/dialogs/message_box.h"
#include "tools/analysis/tfft_window.h"
#include "tools/cd/load_cd_dialog.h"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

void RecordFailure(const char* code, const char* reason)
{
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", code);
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", reason);
}

// Empty text and exactly "0" mean off; any other text, such as "1" or "yes", means on.
bool SettingOn(const char* section, const char* name)
{
    const std::string value = SettingText(section, name);
    return !value.empty() && value != "0";
}

// These two codes end a whole batch of saves. Any other code lets the batch go on with the next
// window.
bool WasCancelled(int32_t code)
{
    return code == 1 || code == 2;
}

} // namespace

// Collects the windows with unsaved changes, leaving out those already closing. The pointers are
// borrowed from the containers, so they are good only while those windows exist; SaveAllFiles
// locks the window list before it asks for them.
std::vector<KRFileWindow*> MainDialogEffectCommandsFacet::ChangedFileWindows()
{
    std::vector<KRFileWindow*> changed;
    for (KRTabbedFileWindow* container : documents_.ContainerList())
        for (const auto& window : container->windows)
            if (window && !window->closing && window->Document() && window->Document()->modified)
                changed.push_back(window.get());
    return changed;
}

// Saves the windows under numbered names in the folder and format held in the settings. True when
// at least one file was saved, even if others failed or the user cancelled partway.
bool MainDialogEffectCommandsFacet::SaveAllAutomatically(const std::vector<KRFileWindow*>& windows)
{
    const std::string folder = SettingText("Settings", "SaveAllFolder");
    const std::string name = SettingText("Settings", "SaveAllName");
    const std::string format = SettingText("Settings", "SaveAllFormat");
    bool ask = !IsSaveAsFormatPromptSuppressed();
    bool any = false;
    int counter = 0;
    // With three windows and a failure on the second, the third still gets counter 2.
    for (KRFileWindow* window : windows) {
        // The counter moves on after failures too: names are never reused.
        const std::string path = folder + "/" + SaveAllFileName(name.c_str(), counter++, format.c_str());
        // Cleared for each window, so that a code left by an earlier save is not taken for a
        // cancel of this one.
        save_.saveState.resultCode = kSaveCodeNone;
        if (cmdline_.SaveFileWindowAs(window, path.c_str(), ask)) {
            any = true;
            // The format question may come up until one save succeeds; after that the remaining
            // files go through without it.
            ask = false;
        } else if (WasCancelled(save_.saveState.resultCode)) {
            break;
        }
    }
    return any;
}

// Saves the windows through the ordinary save. As in the automatic variant, one success is enough
// for true and a cancel stops the loop.
bool MainDialogEffectCommandsFacet::SaveAllInPlace(const std::vector<KRFileWindow*>& windows)
{
    bool any = false;
    for (KRFileWindow* window : windows) {
        // The list was gathered before the loop began, so the closing flag is read again just
        // before each save.
        if (window->closing)
            continue;
        save_.saveState.resultCode = kSaveCodeNone;
        if (save_.SaveFileWindow(window))
            any = true;
        else if (WasCancelled(save_.saveState.resultCode))
            break;
    }
    return any;
}

// Gathers the changed windows, lets the user choose how to save when there are several, and then
// saves them all in one of two ways. The window list stays locked from the gathering until the
// last save, so every way out in between has to unlock it.
bool MainDialogFileCommandsFacet::SaveAllFiles()
{
    MainDialogEffectCommandsFacet& effects = facets_.effectCommands;
    effects.NoteEffectFeature(0x40000);
    documents_.LockFileWindowList();
    const std::vector<KRFileWindow*> changed = effects.ChangedFileWindows();
    // One changed file needs no choice of method, so the dialog appears only from two upwards. The
    // first changed file supplies the folder and title it starts with.
    if (changed.size() > 1) {
        const char* path = changed.front()->Document()->Path();
        const std::string folder = GetFolderOfPath(path);
        // Sized for the whole path plus the terminator, because the title is a part of the path.
        std::vector<char> title(strlen(path) + 1);
        GetFileTitle(title.data(), path);
        if (!effects.Dialogs().RunSaveAllDialog(folder.c_str(), title.data())) {
            documents_.UnlockFileWindowList();
            WriteSettingString(kSettingsCurrentUser, "Settings", "bSaveAllAuto", "0");
            return false;
        }
    }
    // Read only after the dialog has closed, because the choice between the two methods arrives
    // through this setting and not through the return value.
    const bool automatic = SettingOn("Settings", "bSaveAllAuto");
    const bool saved = automatic ? effects.SaveAllAutomatically(changed) : effects.SaveAllInPlace(changed);
    if (saved) {
        IncrementUsageCounter("CmSaveAll");
        if (automatic)
            IncrementUsageCounter("SaveAAuto");
    }
    documents_.UnlockFileWindowList();
    // Automatic saving is chosen anew every time.
    WriteSettingString(kSettingsCurrentUser, "Settings", "bSaveAllAuto", "0");
    // The refresh and the message come after the unlock, so they do not run while the list is
    // held.
    facets_.activeFile.UpdateFormatStatus();
    if (saved)
        facets_.save.ShowPostSaveMessage();
    return saved;
}

// Opens each chosen CD track as a new file window. False only when the dialog is cancelled; once
// the user confirms, the command counts as done even if the limit on open files cuts the list
// short.
bool MainDialogFileCommandsFacet::LoadCdTracks()
{
    MainDialogEffectCommandsFacet& effects = facets_.effectCommands;
    effects.lastDiscDriveCount = effects.Engines().CountDiscDrives();
    std::vector<KRCdTrack> tracks;
    if (!effects.Dialogs().RunCdTrackDialog(effects.lastDiscDriveCount, &tracks)) {
        RecordFailure("LdCDTrack", "UserCancelled");
        return false;
    }
    const bool arrange = SettingOn("Settings", "AutoArrangeWindows");
    for (const KRCdTrack& track : tracks) {
        // Checked before every track, since each opened window counts towards the limit. Tracks
        // opened so far stay open.
        if (!documents_.CheckOpenFileLimit())
            break;
        // Windows are cascaded before each new one opens and tiled once, after the loop.
        if (arrange)
            host_.CascadeFileWindows();
        facets_.regions.OpenSoundAsNewFile(track.sound, track.name.c_str());
        frame_.EditorViews().UpdateFileDependentViews(false);
    }
    if (arrange)
        host_.TileHorizontally();
    // Playback starts once, after the last track has opened, and not for each track.
    if (SettingOn("Settings", "PlayWhenOpen"))
        host_.Play(-1);
    IncrementUsageCounter("LdCDTrack");
    return true;
}

// Hands the open files to an external burner through a list of paths. The burner reads the files
// from disk, so unsaved changes have to be settled first; then the list is written, and only then
// is the burner looked up and started.
bool MainDialogFileCommandsFacet::CopyFilesToCd(bool dataDisc)
{
    MainDialogEffectCommandsFacet& effects = facets_.effectCommands;
    if (!documents_.RequireOpenFile(false, 1008))
        return false;
    if (!effects.ChangedFileWindows().empty()) {
        LMessageBox box(window_.view.get(),
                        "You need to save all open file(s) before copying to CD. Would you like to save all "
                        "file(s) and continue?",
                        "Saving files required");
        strcpy(box.button1, "Save All Files");
        strcpy(box.button2, "Cancel");
        // 1 is the first button, "Save All Files"; any other answer ends the command before
        // anything is written.
        if (box.Show() != 1)
            return false;
        // The return value is not used, because it is true as soon as one file was saved. Looking
        // for changed windows again is the stricter test.
        SaveAllFiles();
        // What is still unsaved would go to the disc as it was on disk.
        if (!effects.ChangedFileWindows().empty())
            return false;
    }
    std::vector<std::string> paths;
    // Documents without a path have nothing on disk to copy, so they are left out of the list.
    for (const std::vector<KRFileWindow*>& group : facets_.files.OpenFileWindows())
        for (KRFileWindow* window : group)
            if (window->Document() && !window->Document()->path.empty())
                paths.push_back(window->Document()->path);
    std::string caches;
    if (!GetCachesFolder(caches) || caches.empty() ||
        !WriteBurnList(caches, paths, &effects.lastBurnListPath)) {
        RecordFailure("CpyFile2CD", "NoListFile");
        ShowErrorBox(window_.view.get(), "The list of files to copy could not be written to the caches folder.",
                     "Copy to CD");
        return false;
    }
    // Sound form: nothing is downloaded; only a burner the user named runs,
    // with an argument vector.
    const std::string program = SettingText("Settings", "DiscBurner");
    if (program.empty()) {
        RecordFailure("CpyFile2CD", "NoDiscBurner");
        ShowErrorBox(window_.view.get(),
                     "No disc-burning program is set up, so nothing was copied. Name one under "
                     "\"Settings\"/\"DiscBurner\".",
                     "Copy to CD");
        return false;
    }
    if (!effects.Engines().StartDiscBurner(program, BurnerArguments(dataDisc, effects.lastBurnListPath))) {
        RecordFailure("CpyFile2CD", ("UserCancelledLaunch" + program).c_str());
        const std::string text = "The disc-burning program \"" + program + "\" could not be started.";
        ShowErrorBox(window_.view.get(), text.c_str(), "Copy to CD");
        return false;
    }
    // Counted once the burner has been started; how the burn itself ends is not known here.
    IncrementUsageCounter("CpyFile2CD");
    return true;
}

// Edits the active file's tags and marks the file as changed. The tags are not written to disk
// here: the modified flag leaves that to a later save.
bool MainDialogFileCommandsFacet::EditTags()
{
    if (!documents_.RequireOpenFile(true, 1018))
        return false;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document())
        return false;
    char extension[4096] = {};
    GetFileExtension(extension, window->Document()->Path());
    // A missing extension is taken to mean that the file was never saved under a proper name, so a
    // save is offered first.
    if (!extension[0]) {
        LMessageBox box(
            window_.view.get(),
            "You must save this file before editing its tag information. Would you like to save the "
            "file now?",
            "File must be saved first");
        strcpy(box.button1, "Save");
        strcpy(box.button2, "Don't Save");
        if (box.Show() != 1 || !facets_.save.SaveCommand())
            return false;
        // A Save As puts a new window in place of the old one.
        window = documents_.GetActiveFileWindow();
        if (!window || !window->Document())
            return false;
        // Read again because the save may have given the file a new path. If there is still no
        // extension, the editor is not opened.
        GetFileExtension(extension, window->Document()->Path());
        if (!extension[0])
            return false;
    }
    for (char* c = extension; *c; ++c)
        *c = char(tolower(uint8_t(*c)));
    // The cast to uint8_t in the loop above matters for names outside ASCII: tolower is undefined
    // for negative char values.
    if (!facets_.effectCommands.Dialogs().RunTagEditor(window, extension))
        return false;
    // Set only after the editor was confirmed. The window, its tab and the active file's state are
    // then told in turn, so that they all show the change.
    window->Document()->modified = 1;
    window->OnMessage(132, 0, 0);
    facets_.layout.SetFileTabModified(window, true);
    frame_.EditorActiveFileRefresh().RefreshActiveFileState(false, window);
    facets_.effectCommands.NoteEffectFeature(0x20000);
    IncrementUsageCounter("CmEditTags");
    return true;
}

// Prepares the surround settings for a conversion from the document's channel count to the
// requested one, then lets the user edit them. True leaves the edited settings in place for the
// conversion.
bool ShownConversionDialogs::RunSurroundEditor(int channels)
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document())
        return false;
    SurroundSettingsGuard guard;
    // Remember has to come before Prepare, which changes the settings; Restore on cancel would
    // otherwise have only the prepared values to bring back.
    guard.Remember();
    guard.Prepare(channels, window->Document()->sound.GetChannels());
    if (effects_.Dialogs().RunSurroundSoundEdit())
        return true;
    guard.Restore();
    return false;
}

bool MainDialogEffectCommandsFacet::ExportTemporalGraph()
{
    // The cast gives null both when there is no tool window and when it is of another type, and
    // the export call accepts that null.
    auto* pane = dynamic_cast<LKRTFFTDlg*>(toolWindows_.TemporalFftWindow());
    // Without a pane or a picture yet: the not-ready notice.
    return ExportTfftGraphImage(pane ? &pane->panel : nullptr, &window_);
}

// Applies the playback device setting again when the lookup ends at index 0. A named device that
// is still present has another index, and nothing is done.
void MainDialogEffectCommandsFacet::CheckPlaybackDevice()
{
    std::string device = SettingText("Player", "Device");
    // The settings store the default output under this display text, which is exchanged for the
    // internal name before the lookup.
    if (device == "[Default Sound Out]")
        device = kDefaultPlaybackDevice;
    // Index 0 is the default output: a named device that is gone lands there too.
    if (FindPlaybackDeviceIndex(device.c_str()) != 0)
        return;
    transport_.CallTransport(MainDialogTransportCalls::TransportCall::kApplyPlaybackDeviceSetting, 0);
}

// Rebuilds the two recent effect slots from the command ids kept in the settings.
void MainDialogDispatchFacet::ReloadRecentEffectItems()
{
    static const char* const kNames[2] = {"RecentEffect0", "RecentEffect1"};
    KRContextMenuItem* slots = facets.effectCommands.recentEffectSlots;
    for (int i = 0; i < 2; ++i) {
        // Cleared first, so an id of 0, or one that the command table no longer holds, leaves an
        // empty slot and not the previous effect.
        slots[i] = KRContextMenuItem{};
        const int32_t id = ReadSettingInt("ContextMenu", kNames[i], 0);
        if (id == 0)
            continue;
        for (const KRContextMenuItem& row : facets.creation.commandTable)
            if (row.id == id) {
                // The row is copied, so later changes to the command table do not reach the slot
                // until the next reload.
                slots[i] = row;
                break;
            }
    }
}

// Shows the selection tool bar and menu again in every window that is not closing. The list is
// locked during the walk and must be unlocked afterwards.
void MainDialogDispatchFacet::RefreshSelectionMenus()
{
    const std::vector<KRTabbedFileWindow*>& list = documents.LockFileWindowList();
    for (KRTabbedFileWindow* container : list)
        for (const auto& window : container->windows)
            if (window && !window->closing) {
                window->mainView.ShowSelectionToolbar(1);
                window->mainView.ShowSelectionMenu(1);
            }
    documents.UnlockFileWindowList();
}

bool ShownEffectDialogs::RunSaveAllDialog(const char* folder, const char* title)
{
    // The leading :: picks the free function. Without it the name would find this method, which
    // hides the other.
    return ::RunSaveAllDialog(window_.view.get(), folder, title);
}

bool ShownEffectDialogs::RunCdTrackDialog(int drives, std::vector<KRCdTrack>* tracks)
{
    return RunLoadCdDialog(window_.view.get(), drives, tracks);
}

bool ShownEffectDialogs::RunTagEditor(KRFileWindow* window, const char*)
{
    if (!window || !window->Document())
        return false;
    // The editor gets the address of the document's own tags, so edits land there directly;
    // EditTags marks the document as changed when this returns true.
    return RunAudioTagEditor(window_.view.get(), &window->Document()->tags, TagEditorCustomPageChosen());
}

bool ShownEffectDialogs::RunSurroundSoundEdit()
{
    return commands_.SurroundSoundEdit(false);
}

int LiveEffectEngines::CountDiscDrives()
{
    return platform::CountDiscDrives();
}

// Starts the burner with an argument vector and no shell, so spaces or special characters in paths
// need no quoting. True means that the program was started, not that a disc was written.
bool LiveEffectEngines::StartDiscBurner(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string path = program;
    // A name without a slash, such as "burn", is searched for on PATH; one with a slash is used as
    // the path it is.
    if (program.find('/') == std::string::npos) {
        if (!FindProgramOnPath(program.c_str(), &path))
            return false;
    }
    if (access(path.c_str(), X_OK) != 0)
        return false;
    // The vector holds pointers into path and arguments, so neither may change before the call
    // below. The first entry is the program itself, and the closing null marks the end.
    std::vector<const char*> argv{path.c_str()};
    for (const std::string& a : arguments)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    int32_t status = -1;
    // Not waited for: the burner runs beside the editor.
    return RunProgramAndWait(nullptr, argv.data(), 0, &status) == 0;
}

bool ShownEffectDialogs::RunKeyDetectorDialog(const char* key)
{
    // Qualified with :: for the same reason as in RunSaveAllDialog: the method hides the free
    // function of that name.
    return ::RunKeyDetectorDialog(window_.view.get(), key);
}

bool ShownEffectDialogs::RunBpmUpdatedPrompt(const char* value)
{
    // UpdateBpmCommand relies on this answer: false makes it stop before the tag, the tempo or the
    // usage count change.
    return RunBpmUpdatedDialog(window_.view.get(), value);
}
