// File and window commands: the notices the program posts to itself when it
// becomes active (220) and when new media arrives (222), New, Open, Close,
// Save As, the project commands, channel and sample-rate conversion, tags
// and CD tracks.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/shell/recent_files.h"
#include "editor/files/new_file.h"
#include "effects/framework/dialogs/convert_channels_dialog.h"
#include "audio/storage/cut_list.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/dialogs/rate_dialogs.h"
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
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != '0';
}

} // namespace

bool MainDialog::HandleFileWindowCommandA(int command)
{
    switch (command) {
    case 220:
        ApplicationActivated();
        return true;
    case 222:
        NewMediaConnected();
        return true;
    case 1001:
        NewFile(false);
        conversionFacet.ApplyDefaultSurroundChannels();
        return true;
    case 1002:
        ShowOpenDialog("Open Audio File", false, false);
        return true;
    case 1003:
        CloseFileCommand();
        return true;
    case 1005:
        SaveAsCommand("");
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
        if (CloseProject()) {
            UpdateProjectTitle();
            UpdateFileDependentViews(false);
        }
        return true;
    case 1013:
        SaveProject();
        return true;
    case 1014:
        SaveProjectAs();
        return true;
    case 1015:
        conversionFacet.ConvertSampleRateCommand();
        return true;
    case 1016:
    case 1017:
        conversionFacet.ConvertChannels(command == 1016 ? 1 : 2);
        return true;
    case 1018:
        EditTags();
        return true;
    case 1021:
        conversionFacet.ConvertSurroundChannels(true, 2);
        return true;
    case 1022:
        conversionFacet.ConvertSurroundChannels(false, 6);
        return true;
    case 1023:
        ShowOpenDialog("Open Audio File", false, true);
        return true;
    case 1024:
        conversionFacet.ConvertSurroundChannels(false, 8);
        return true;
    case 1028: // Quad
        conversionFacet.ConvertSurroundChannels(false, 4);
        return true;
    default:
        return false;
    }
}

bool MainDialog::IsMainWindowKey()
{
    if (!view)
        return false;
    if (MainDialogWindowTabsFacet::keyWindowSeam)
        return MainDialogWindowTabsFacet::keyWindowSeam() == view.get();
    platform::Window* key = platform::Application::Shared().KeyWindow();
    return key && key->ContentView() == view.get();
}

void MainDialog::ApplicationActivated()
{
    const int32_t recorder = RecorderState();
    if (!fileModCheckRunning && IsMainWindowKey() && recorder != 1 && recorder != 2 &&
        IsFileModAlertEnabled()) {
        if (!SettingIsOn("Settings", "FileModAlert")) {
            SetFileModAlertEnabled(false);
        } else {
            fileModCheckRunning = true;
            CheckFileModifiedOnDisk();
            fileModCheckRunning = false;
        }
    }
    ShowRecentFilesMenu(this);
}

void MainDialog::CheckFileModifiedOnDisk()
{
    KRFileWindow* window = GetActiveFileWindow();
    KREditDocument* document = window ? window->Document() : nullptr;
    if (!document || document->modified)
        return;
    if (document->path.empty() || !document->CheckModifiedOnDisk())
        return;
    const std::string path = document->path;
    char text[600 + 4096];
    snprintf(text, sizeof text,
             "The file %s has been modified in another program. Would you like to reload it in Klangor?",
             path.c_str());
    LMessageBox box(view.get(), text, "File modified alert");
    strcpy(box.button1, "Reload");
    strcpy(box.button2, "Ignore");
    box.showSuppression = true;
    strcpy(box.suppressionText, "Don't ask me again");
    const int answer = box.Show();
    if (box.suppressed)
        WriteSettingString(kSettingsCurrentUser, "Settings", "FileModAlert", "0");
    if (answer != 1)
        return;
    // The window may have gone while the box was up.
    if (GetActiveFileWindow() != window)
        return;
    document->ClearModified();
    creationFacet.CloseFileWindow(window);
    OpenFile(path.c_str());
}

void MainDialog::NewMediaConnected()
{
    const int32_t recorder = RecorderState();
    if (IsPlayerPlaying() || recorder == 1 || recorder == 2 || commandGroupsFacet.recordingPaused)
        return;
    if (!SettingIsOn("Settings", "WarnWhenCdIsLoaded"))
        return;
    LMessageBox box(
        view.get(),
        "New media has been connected to your computer.\nWould you like to import media to Klangor?",
        "Import Files");
    strcpy(box.button1, "Import");
    strcpy(box.button2, "Cancel");
    box.showSuppression = true;
    strcpy(box.suppressionText, "Do not show this again");
    const int answer = box.Show();
    if (box.suppressed)
        WriteSettingString(kSettingsCurrentUser, "Settings", "WarnWhenCdIsLoaded", "0");
    if (answer == 1)
        LoadCdTracks();
}

void MainDialog::CloseFileCommand()
{
    // Close takes the tool window the person is in first.
    if (keysFacet.CloseKeyToolWindow())
        return;
    // A container without a view of its own is part of the document area.
    KRTabbedFileWindow* container = creationFacet.activeContainer;
    if (container && (!container->OuterView() || container->IsShown())) {
        KRFileWindow* window = container->current;
        if (window && !window->closing) {
            CloseAnswers answers;
            answers.toAsk = 1;
            // An emptied container leaves the document area with the window.
            CloseFileWindow(container, window, &answers);
        }
    }
    NewFileIfNoneOpen();
}

bool MainDialog::CloseProject()
{
    if (!StopTransport(true))
        return false;
    // Without a project file there is nothing to ask.
    if (!PromptSaveProject(true))
        return false;
    if (!CloseAll())
        return false;
    filesFacet.project = KRProject();
    for (std::unique_ptr<LWindow>* slot :
         {&eventsFacet.bookmarkListWindow, &eventsFacet.regionListWindow, &windowTabsFacet.historyWindow, &eventsFacet.fftWindow, &eventsFacet.liveFftWindow,
          &eventsFacet.temporalFftWindow, &eventsFacet.effectChainWindow, &eventsFacet.speechWindow})
        eventsFacet.CloseToolWindow(*slot);
    while (!creationFacet.containerList.empty()) {
        const size_t before = creationFacet.containerList.size();
        saveFacet.RemoveAllFileWindows(creationFacet.containerList.front());
        if (creationFacet.containerList.size() == before)
            break;
    }
    IncrementUsageCounter("ClsProj");
    return true;
}

void MainDialog::UpdateProjectTitle()
{
    servicesFacet.SetWindowTitle();
}
