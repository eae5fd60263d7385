// File and window commands: the notices the program posts to itself when it
// becomes active (220) and when new media arrives (222), New, Open, Close,
// Save As, the project commands, tags and CD tracks; the channel and
// sample-rate conversions are handed to the conversion facet.

#include "app/mainwindow/commands/main_dialog_file_commands_facet.h"

#include "app/mainwindow/commands/main_dialog_command_groups_facet.h"
#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/dispatch/main_dialog_keys_facet.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/documents/main_dialog_window_tabs_facet.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/editing/main_dialog_conversion_facet.h"
#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"
#include "app/mainwindow/frame/main_dialog_services_facet.h"
#include "app/shell/recent_files.h"
#include "editor/commands/editor_frame.h"
#include "editor/files/close_files.h"
#include "toolkit/window/frames/main_window.h"
#include "editor/files/new_file.h"
#include "audio/storage/cut_list.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/application.h"
#include "toolkit/window/dialogs/message_box.h"


#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// An absent value counts as on.
bool SettingIsOn(const char* section, const char* name)
{
    // The empty default makes the first character the terminator when nothing is stored, and only
    // a leading '0' reads as off. The "0" written by the two notices below therefore silences
    // them, while "1" or any other text leaves them on.
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != '0';
}

} // namespace

// True means that the number belongs to this switch, not that the work succeeded: a cancelled
// dialog or a refused close still counts as handled. False is kept for numbers the switch doesn't
// list.
bool MainDialogFileCommandsFacet::HandleFileWindowCommandA(int command)
{
    switch (command) {
    case 220:
        ApplicationActivated();
        return true;
    case 222:
        NewMediaConnected();
        return true;
    case 1001:
        facets_.save.NewFile(false);
        facets_.conversion.ApplyDefaultSurroundChannels();
        return true;
    case 1002:
        facets_.save.ShowOpenDialog("Open Audio File", false, false);
        return true;
    case 1003:
        CloseFileCommand();
        return true;
    case 1005:
        facets_.save.SaveAsCommand("");
        return true;
    case 1006:
        SaveAllFiles();
        return true;
    case 1007:
        LoadCdTracks();
        return true;
    case 1008:
    case 1009:
        CopyFilesToCd(command == 1009);
        return true;
    case 1012:
        // The title and the views are refreshed only after a completed close. When the person
        // cancels one of its prompts, they stay as they are.
        if (CloseProject()) {
            UpdateProjectTitle();
            frame_.EditorViews().UpdateFileDependentViews(false);
        }
        return true;
    case 1013:
        facets_.save.SaveProject();
        return true;
    case 1014:
        frame_.EditorProjectSaves().SaveProjectAs();
        return true;
    case 1015:
        facets_.conversion.ConvertSampleRateCommand();
        return true;
    case 1016:
    case 1017:
        // 1016 asks for one channel and 1017 for two.
        facets_.conversion.ConvertChannels(command == 1016 ? 1 : 2);
        return true;
    case 1018:
        EditTags();
        return true;
    case 1021:
        facets_.conversion.ConvertSurroundChannels(true, 2);
        return true;
    case 1022:
        facets_.conversion.ConvertSurroundChannels(false, 6);
        return true;
    case 1023:
        facets_.save.ShowOpenDialog("Open Audio File", false, true);
        return true;
    case 1024:
        facets_.conversion.ConvertSurroundChannels(false, 8);
        return true;
    case 1028: // Quad
        facets_.conversion.ConvertSurroundChannels(false, 4);
        return true;
    default:
        return false;
    }
}

// Compares content views, not windows, and is false while the main window has no view. When
// keyWindowSeam is set, its answer replaces the platform's key window.
bool MainDialogFileCommandsFacet::IsMainWindowKey()
{
    if (!window_.view)
        return false;
    if (MainDialogWindowTabsFacet::keyWindowSeam)
        return MainDialogWindowTabsFacet::keyWindowSeam() == window_.view.get();
    platform::Window* key = platform::Application::Shared().KeyWindow();
    return key && key->ContentView() == window_.view.get();
}

// The check for outside changes waits until the main window is key and the recorder is in neither
// state 1 nor state 2, so its question doesn't come up over a tool window or during those states.
// The recent files menu is brought up to date in every case, whether or not the check ran.
void MainDialogFileCommandsFacet::ApplicationActivated()
{
    const int32_t recorder = host_.RecorderState();
    if (!fileModCheckRunning && IsMainWindowKey() && recorder != 1 && recorder != 2 &&
        IsFileModAlertEnabled()) {
        if (!SettingIsOn("Settings", "FileModAlert")) {
            // Once the stored setting reads as off, the in-memory flag goes off too, so later
            // activations fail the condition above and skip the settings lookup.
            SetFileModAlertEnabled(false);
        } else {
            // The check can show a message box, and returning to the program while it is up can
            // post 220 again. The flag keeps that nested call from opening a second box over the
            // first.
            fileModCheckRunning = true;
            CheckFileModifiedOnDisk();
            fileModCheckRunning = false;
        }
    }
    ShowRecentFilesMenu(&window_);
}

// Looks at the active window's document only. Unsaved edits end the check before the disk is
// asked, because a reload would throw them away, and a document without a path has nothing to
// compare with.
void MainDialogFileCommandsFacet::CheckFileModifiedOnDisk()
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    KREditDocument* document = window ? window->Document() : nullptr;
    if (!document || document->modified)
        return;
    if (document->path.empty() || !document->CheckModifiedOnDisk())
        return;
    // The path is copied because the window is closed before OpenFile needs it; a reference into
    // the document might not outlive that close.
    const std::string path = document->path;
    char text[600 + 4096];
    snprintf(text, sizeof text,
             "The file %s has been modified in another program. Would you like to reload it in Klangor?",
             path.c_str());
    LMessageBox box(window_.view.get(), text, "File modified alert");
    strcpy(box.button1, "Reload");
    strcpy(box.button2, "Ignore");
    box.showSuppression = true;
    strcpy(box.suppressionText, "Don't ask me again");
    const int answer = box.Show();
    // The tick is stored whichever button was pressed, so Reload with the box ticked reloads this
    // time and stops later questions.
    if (box.suppressed)
        WriteSettingString(kSettingsCurrentUser, "Settings", "FileModAlert", "0");
    if (answer != 1)
        return;
    // The window may have gone while the box was up.
    if (documents_.GetActiveFileWindow() != window)
        return;
    document->ClearModified();
    documents_.CloseFileWindow(window);
    facets_.files.OpenFile(path.c_str());
}

void MainDialogFileCommandsFacet::NewMediaConnected()
{
    const int32_t recorder = host_.RecorderState();
    // Nothing is asked during playback, in recorder states 1 and 2, or while a recording is
    // paused, so the box can't cut into any of them.
    if (host_.IsPlayerPlaying() || recorder == 1 || recorder == 2 || facets_.commandGroups.recordingPaused)
        return;
    if (!SettingIsOn("Settings", "WarnWhenCdIsLoaded"))
        return;
    LMessageBox box(
        window_.view.get(),
        "New media has been connected to your computer.\nWould you like to import media to Klangor?",
        "Import Files");
    strcpy(box.button1, "Import");
    strcpy(box.button2, "Cancel");
    box.showSuppression = true;
    strcpy(box.suppressionText, "Do not show this again");
    const int answer = box.Show();
    // As with the file notice, the tick is stored apart from the answer: Import with the box
    // ticked still imports this once.
    if (box.suppressed)
        WriteSettingString(kSettingsCurrentUser, "Settings", "WarnWhenCdIsLoaded", "0");
    if (answer == 1)
        LoadCdTracks();
}

void MainDialogFileCommandsFacet::CloseFileCommand()
{
    // Close takes the tool window the person is in first.
    if (facets_.keys.CloseKeyToolWindow())
        return;
    // A container without a view of its own is part of the document area.
    KRTabbedFileWindow* container = documents_.ActiveContainer();
    // A container that does have an outer view must also be shown; a hidden one is left alone, and
    // the command then goes straight on to the check for an open file.
    if (container && (!container->OuterView() || container->IsShown())) {
        KRFileWindow* window = container->current;
        // A window already on its way out is skipped, so a repeated Close can't start a second
        // close of the same file.
        if (window && !window->closing) {
            CloseAnswers answers;
            answers.toAsk = 1;
            // An emptied container leaves the document area with the window.
            facets_.save.CloseFileWindow(container, window, &answers);
        }
    }
    // Reached whether or not a window was closed. Only the early return for a tool window skips
    // it.
    facets_.clipboard.NewFileIfNoneOpen();
}

// The steps that can refuse come first: stopping the transport, the project prompt and closing the
// files. The project is replaced only after all three agree, so a false return leaves the project
// data in place, though the transport may already have stopped.
bool MainDialogFileCommandsFacet::CloseProject()
{
    if (!frame_.StopTransport(true))
        return false;
    // Without a project file there is nothing to ask.
    if (!facets_.save.PromptSaveProject(true))
        return false;
    if (!facets_.save.CloseAll())
        return false;
    facets_.files.project = KRProject();
    MainDialogEventsFacet& events = facets_.events;
    // The loop goes over the owning pointers themselves, so CloseToolWindow gets the slot and not
    // just the window. A new tool window that should close with the project has to be added to
    // this list.
    for (std::unique_ptr<LWindow>* slot :
         {&events.bookmarkListWindow, &events.regionListWindow, &facets_.windowTabs.historyWindow, &events.fftWindow,
          &events.liveFftWindow, &events.temporalFftWindow, &events.effectChainWindow, &events.speechWindow})
        events.CloseToolWindow(*slot);
    // This must be the live list and not a copy, since the loop ends by seeing it shrink as
    // containers are removed from the front.
    const std::vector<KRTabbedFileWindow*>& containers = documents_.ContainerList();
    while (!containers.empty()) {
        const size_t before = containers.size();
        facets_.save.RemoveAllFileWindows(containers.front());
        // A container that stays would otherwise keep the loop running forever. With sizes 3, 2, 2
        // the third pass changes nothing and the loop stops.
        if (containers.size() == before)
            break;
    }
    IncrementUsageCounter("ClsProj");
    return true;
}

void MainDialogFileCommandsFacet::UpdateProjectTitle()
{
    facets_.services.SetWindowTitle();
}

