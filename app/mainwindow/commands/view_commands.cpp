// The View menu, window arrangement, channel mutes, selection, the settings
// pages and the recent-files list. Most view commands act on the active
// file window and do nothing without one.

#include "app/mainwindow/commands/main_dialog_view_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_file_commands_facet.h"
#include "app/mainwindow/transport/transport_calls.h"
#include "app/mainwindow/transport/zoom_targets.h"
#include "app/mainwindow/events/message_bar_kind.h"

#include "app/mainwindow/commands/main_dialog_tool_commands_facet.h"
#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/events/main_dialog_notifications_facet.h"
#include "app/mainwindow/frame/main_dialog_layout_facet.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"
#include "app/shell/recent_files.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_view.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/frames/main_window.h"

#include <string>

namespace {

// The read asks for an empty default, so a setting that was never stored comes back as "". Callers
// decide what that means: where they test only the first character, an empty string gives '\0',
// which is not '0'.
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
    // A setting never stored reads as "" and is written as "0", so it counts as on before its
    // first flip.
    Write(section, name, ReadText(section, name) == "0");
}

} // namespace

// The result says whether the command belongs here, not whether it did anything: a listed command
// without an active window still returns true, and only an unlisted one gives false. Toggles kept
// as settings store the new value before calling the layout code that follows it.
bool MainDialogViewCommandsFacet::HandleViewCommand(int command)
{
    KRFileWindow* active = layout_.ActiveAudioFileWindow();
    if (active && !active->Document())
        active = nullptr; // still loading
    // Command 4402 is channel 0 and 4432 is channel 30, so the cast to uint8_t cannot wrap. The
    // refresh runs only when SetChannelMuted returns true; a channel the file does not have leaves
    // the views alone.
    if (command >= 4402 && command <= 4432) {
        if (SetChannelMuted(uint8_t(command - 4402)))
            RefreshAfterChannelMute();
        return true;
    }
    if (command >= 4651 && command <= 4700) {
        // Counts from one: 4651 asks for the first open window of the active container and 4700
        // for the fiftieth.
        MixOpenFileIntoActive(command - 4650);
        return true;
    }
    switch (command) {
    case 4401:
        if (UnmuteAllChannels())
            RefreshAfterChannelMute();
        return true;
    case 5001:
        // An arrangement picked by hand ends automatic arranging first. Passing false stores the
        // setting, unticks the menu item and counts the use but tiles nothing, so the windows are
        // arranged once, by the next call.
        SetAutoArrange(false);
        window_.CascadeMDIChildren();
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
        // Flips the stored state: empty or starting with '0' means off now, so true is passed and
        // the windows are tiled at once.
        SetAutoArrange(v.empty() || v[0] == '0');
        return true;
    }
    case 5005:
        zoom_.ZoomIn();
        return true;
    case 5006:
        zoom_.ZoomOut();
        return true;
    case 5007:
        if (active && creation_.HasActiveAudioFile()) {
            active->ZoomToSelection();
            play_.ZoomKeepingPlayPosition(active);
            IncrementUsageCounter("Zoom2Sel");
        }
        return true;
    case 5008:
        ZoomFull();
        return true;
    case 2024:
        // Sample Editing Mode: asks to zoom in first when the view is too wide.
        if (active && creation_.HasActiveAudioFile())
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
            // 5012, 5013 and 5014 become modes 0, 1 and 2; mode 0 is the one RestoreDefaultView
            // goes back to.
            active->SetChannelEditMode(command - 5012);
            layout_.LayoutCommandBar();
        }
        return true;
    case 5015: {
        const std::string v = ReadText("Settings", "ShowDBLines");
        // A missing value counts as off. From "" or "0" the command stores "1" and counts
        // DBLineShow; from "1" it stores "0" and counts DBLineHide.
        const bool wasOn = !v.empty() && v[0] != '0';
        Write("Settings", "ShowDBLines", !wasOn);
        layout_.ApplyDbLinesSetting();
        IncrementUsageCounter(wasOn ? "DBLineHide" : "DBLineShow");
        return true;
    }
    case 5016:
        layout_.ToggleBeatMarks();
        return true;
    case 5018:
    case 5019:
        if (active) {
            active->SetSpectrogramScale(command - 5018);
            layout_.LayoutCommandBar();
        }
        return true;
    case 5020: {
        const std::string v = ReadText("Settings", "MulticolorMode");
        const bool on = v.empty() || v == "0";
        Write("Settings", "MulticolorMode", on);
        // Multicolour and clip-type colouring exclude each other, so turning this one on switches
        // the other off first. A missing ColoringClipTypes value counts as on, because its first
        // character is '\0' and not '0', while a missing MulticolorMode counts as off.
        // ToggleClipTypeColoringSetting reads both the same way.
        if (on && ReadText("Settings", "ColoringClipTypes")[0] != '0') {
            Write("Settings", "ColoringClipTypes", false);
            layout_.ToggleClipTypeColouring();
        }
        layout_.ToggleMulticolorMode();
        return true;
    }
    case 5022:
        RestoreDefaultView();
        return true;
    case 5023:
        MoveFilesToTabs();
        return true;
    case 5024:
        // Needs beat marks already in the window; without them the command does nothing, while
        // 10007 starts detection without that test.
        if (active && active->mainView.beatMarks.size() > 0)
            DetectBeatsForClip();
        return true;
    case 5025:
        FlipFromZero("Settings", "ShowMagnifyWin");
        LResizable::FitToScreen(&window_, &window_);
        return true;
    case 5026:
        Write("Settings", "MSelContextMenu", false);
        return true;
    case 5027:
        FlipFromZero("FreqSpectrum", "Show");
        host_.UpdateFileWindowLayout();
        LResizable::FitToScreen(&window_, &window_);
        return true;
    case 5028: {
        std::vector<const KRContextMenuItem*> chosen;
        if (dialogs_->RunSelectionCommandsDialog(&chosen))
            StoreSelectionMenuCommands(chosen);
        return true;
    }
    case 5029: {
        // Copies of the rows whose lowest flag bit is set, in table order; matches after the first
        // 150 are dropped.
        std::vector<KRContextMenuItem> rows;
        for (const KRContextMenuItem& row : creation_.commandTable)
            if ((row.flags & 1) && rows.size() < 150)
                rows.push_back(row);
        if (dialogs_->RunContextMenuCommandsDialog(&rows))
            dispatch_.Neighbours().RefreshSelectionMenus();
        return true;
    }
    case 6000:
        window_.ShowHelp();
        return true;
    case 6022:
        CloseDocumentAreaWindow(dispatch_.tabMenuWindowId);
        return true;
    case 9060:
        ClearRecentFilesList();
        return true;
    case 9091:
        transport_.CallTransport(MainDialogTransportCalls::TransportCall::kShowSettingsDialog, 4);
        // Only a stored "0" moves the toolbar to tab 1; a missing value leaves the tab as it is.
        // The setting is read after the settings call returns.
        if (ReadText("Settings", "ShowCustomTab")[0] == '0' && refresh_.toolBarModel)
            refresh_.toolBarModel->SelectTab(1);
        return true;
    case 9092:
    case 11010:
        transport_.CallTransport(MainDialogTransportCalls::TransportCall::kShowSettingsDialog, 2);
        return true;
    case 9093:
        OpenSoundSettings();
        return true;
    case 9095:
        OpenSoundSettings();
        transport_.CallTransport(MainDialogTransportCalls::TransportCall::kShowSettingsDialog, 2);
        return true;
    case 9096:
        // The message bar is hidden only when three tests agree: it is shown, its kind is 14 and
        // its text begins with the disk space phrase. Calling rfind with position 0 makes this a
        // prefix test, so the same words later in a message do not match.
        transport_.CallTransport(MainDialogTransportCalls::TransportCall::kShowSettingsDialog, 1);
        // Only the low-disk-space message: not every message sets the kind,
        // so one shown since may still carry 14.
        if (window_.messageBar.IsShown() && messageBar_.MessageBarKind() == 14 &&
            std::string(window_.messageBar.Text()).rfind("You are running out of disk space", 0) == 0)
            notifications_.HideMessageBar();
        return true;
    case 9097:
        LWindow::HideBubbleTip(&window_, &window_.bubbleTip);
        host_.StopRecording(false);
        transport_.CallTransport(MainDialogTransportCalls::TransportCall::kShowSettingsDialog, 2);
        return true;
    case 9403:
        SelectAllCommand();
        return true;
    case 9404:
        fileCommands_.CloseAllCommand();
        return true;
    case 10001:
        // Raised only while the command bar is being toggled, so that code reached from inside the
        // toggle can tell; it has to be lowered again before returning.
        commandBarBusy = true;
        layout_.ToggleCommandBar();
        commandBarBusy = false;
        return true;
    case 10002:
    case 10003:
        Write("Settings", "ShowCommandBarLeft", command == 10002);
        layout_.RelayoutForCommandBar();
        return true;
    case 10006:
        if (!creation_.RequireOpenFile(true, 10006))
            return true;
        if (RunPeakFinderDialog()) {
            IncrementUsageCounter("PeakFinder");
            toolCommands_.RefreshFrequencyAnalysis();
        }
        return true;
    case 10007:
        DetectBeatsForClip();
        return true;
    case 10008:
        FlipFromZero("Settings", "ShowEditMarkers");
        layout_.ApplyEditMarkersSetting();
        return true;
    case 10010:
        ToggleClipTypeColoringSetting();
        return true;
    case 10011:
        fileCommands_.DetectKey(0);
        return true;
    case 10012:
        // The pitch change command in its key-change form.
        window_.OnCommand(4017, 0);
        return true;
    default:
        return false;
    }
}
