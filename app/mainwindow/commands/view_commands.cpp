// The View menu, window arrangement, channel mutes, selection, the settings
// pages and the recent-files list. Most view commands act on the active
// file window and do nothing without one.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/shell/recent_files.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_view.h"
#include "toolkit/window/dialogs/message_box.h"

#include <string>

namespace {

std::string ReadText(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value;
}

void Write(const char* section, const char* name, bool on)
{
    WriteSettingString(kSettingsCurrentUser, section, name, on ? "1" : "0");
}

// The toggles whose rule is "1 when it was "0", else "0"".
void FlipFromZero(const char* section, const char* name)
{
    Write(section, name, ReadText(section, name) == "0");
}

} // namespace

bool MainDialog::HandleViewCommand(int command)
{
    KRFileWindow* active = ActiveAudioFileWindow();
    if (active && !active->Document())
        active = nullptr; // still loading
    if (command >= 4402 && command <= 4432) {
        if (SetChannelMuted(uint8_t(command - 4402)))
            RefreshAfterChannelMute();
        return true;
    }
    if (command >= 4651 && command <= 4700) {
        MixOpenFileIntoActive(command - 4650);
        return true;
    }
    switch (command) {
    case 4401:
        if (UnmuteAllChannels())
            RefreshAfterChannelMute();
        return true;
    case 5001:
        SetAutoArrange(false);
        CascadeMDIChildren();
        return true;
    case 5002:
        SetAutoArrange(false);
        TileHorizontally();
        return true;
    case 5003:
        SetAutoArrange(false);
        TileVertically();
        return true;
    case 5004: {
        const std::string v = ReadText("Settings", "AutoArrangeWindows");
        SetAutoArrange(v.empty() || v[0] == '0');
        return true;
    }
    case 5005:
        ZoomIn();
        return true;
    case 5006:
        ZoomOut();
        return true;
    case 5007:
        if (active && creationFacet.HasActiveAudioFile()) {
            active->ZoomToSelection();
            ZoomKeepingPlayPosition(active);
            IncrementUsageCounter("Zoom2Sel");
        }
        return true;
    case 5008:
        ZoomFull();
        return true;
    case 2024:
        // Sample Editing Mode: asks to zoom in first when the view is too wide.
        if (active && creationFacet.HasActiveAudioFile())
            active->ToggleSampleEditMode();
        return true;
    case 5009:
        if (active) {
            active->SetVerticalZoom(false, 0, false, -1);
            IncrementUsageCounter("ZmVertIn");
        }
        return true;
    case 5010:
        if (active) {
            active->ZoomOutVertically();
            IncrementUsageCounter("ZmVertOut");
        }
        return true;
    case 5011:
        if (active)
            active->DefaultVerticalZoom();
        return true;
    case 5012:
    case 5013:
    case 5014:
        if (active) {
            active->SetChannelEditMode(command - 5012);
            LayoutCommandBar();
        }
        return true;
    case 5015: {
        const std::string v = ReadText("Settings", "ShowDBLines");
        const bool wasOn = !v.empty() && v[0] != '0';
        Write("Settings", "ShowDBLines", !wasOn);
        layoutFacet.ApplyDbLinesSetting();
        IncrementUsageCounter(wasOn ? "DBLineHide" : "DBLineShow");
        return true;
    }
    case 5016:
        layoutFacet.ToggleBeatMarks();
        return true;
    case 5018:
    case 5019:
        if (active) {
            active->SetSpectrogramScale(command - 5018);
            LayoutCommandBar();
        }
        return true;
    case 5020: {
        const std::string v = ReadText("Settings", "MulticolorMode");
        const bool on = v.empty() || v == "0";
        Write("Settings", "MulticolorMode", on);
        if (on && ReadText("Settings", "ColoringClipTypes")[0] != '0') {
            Write("Settings", "ColoringClipTypes", false);
            layoutFacet.ToggleClipTypeColouring();
        }
        layoutFacet.ToggleMulticolorMode();
        return true;
    }
    case 5022:
        RestoreDefaultView();
        return true;
    case 5023:
        MoveFilesToTabs();
        return true;
    case 5024:
        if (active && active->mainView.beatMarks.size() > 0)
            DetectBeatsForClip();
        return true;
    case 5025:
        FlipFromZero("Settings", "ShowMagnifyWin");
        LResizable::FitToScreen(this, this);
        return true;
    case 5026:
        Write("Settings", "MSelContextMenu", false);
        return true;
    case 5027:
        FlipFromZero("FreqSpectrum", "Show");
        UpdateFileWindowLayout();
        LResizable::FitToScreen(this, this);
        return true;
    case 5028: {
        std::vector<const KRContextMenuItem*> chosen;
        if (RunSelectionCommandsDialog(&chosen))
            StoreSelectionMenuCommands(chosen);
        return true;
    }
    case 5029: {
        std::vector<KRContextMenuItem> rows;
        for (const KRContextMenuItem& row : creationFacet.commandTable)
            if ((row.flags & 1) && rows.size() < 150)
                rows.push_back(row);
        if (RunContextMenuCommandsDialog(&rows))
            dispatchFacet.Neighbours().RefreshSelectionMenus();
        return true;
    }
    case 6000:
        ShowHelp();
        return true;
    case 6022:
        CloseDocumentAreaWindow(dispatchFacet.tabMenuWindowId);
        return true;
    case 9060:
        ClearRecentFilesList();
        return true;
    case 9091:
        ShowSettingsDialog(4);
        if (ReadText("Settings", "ShowCustomTab")[0] == '0' && refreshFacet.toolBarModel)
            refreshFacet.toolBarModel->SelectTab(1);
        return true;
    case 9092:
    case 11010:
        ShowSettingsDialog(2);
        return true;
    case 9093:
        OpenSoundSettings();
        return true;
    case 9095:
        OpenSoundSettings();
        ShowSettingsDialog(2);
        return true;
    case 9096:
        ShowSettingsDialog(1);
        // Only the low-disk-space message: not every message sets the kind,
        // so one shown since may still carry 14.
        if (messageBar.IsShown() && messageBarKind == 14 &&
            std::string(messageBar.Text()).rfind("You are running out of disk space", 0) == 0)
            HideMessageBar();
        return true;
    case 9097:
        LWindow::HideBubbleTip(this, &bubbleTip);
        StopRecording(false);
        ShowSettingsDialog(2);
        return true;
    case 9403:
        SelectAllCommand();
        return true;
    case 9404:
        CloseAllCommand();
        return true;
    case 10001:
        commandBarBusy = true;
        layoutFacet.ToggleCommandBar();
        commandBarBusy = false;
        return true;
    case 10002:
    case 10003:
        Write("Settings", "ShowCommandBarLeft", command == 10002);
        RelayoutForCommandBar();
        return true;
    case 10006:
        if (!creationFacet.RequireOpenFile(true, 10006))
            return true;
        if (RunPeakFinderDialog()) {
            IncrementUsageCounter("PeakFinder");
            RefreshFrequencyAnalysis();
        }
        return true;
    case 10007:
        DetectBeatsForClip();
        return true;
    case 10008:
        FlipFromZero("Settings", "ShowEditMarkers");
        layoutFacet.ApplyEditMarkersSetting();
        return true;
    case 10010:
        ToggleClipTypeColoringSetting();
        return true;
    case 10011:
        DetectKey(0);
        return true;
    case 10012:
        // The pitch change command in its key-change form.
        OnCommand(4017, 0);
        return true;
    default:
        return false;
    }
}
