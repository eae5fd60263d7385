// The Settings command: "Klangor Settings" over the main window, and what a
// confirmed dialog pushes into the running editor.

#include "app/mainwindow/commands/main_dialog_quick_action_commands_facet.h"
#include "app/mainwindow/commands/shown_quick_action_dialogs.h"

#include "app/mainwindow/commands/main_dialog_edit_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/dispatch/active_file_refresh.h"
#include "app/mainwindow/dispatch/main_dialog_keys_facet.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/editing/main_dialog_conversion_facet.h"
#include "app/mainwindow/events/main_dialog_notifications_facet.h"
#include "app/mainwindow/events/tool_windows.h"
#include "app/mainwindow/life/main_dialog_life_facet.h"
#include "app/mainwindow/frame/status_variants.h"

#include "audio/storage/cache_ids.h"
#include "batch/command_table.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/string_long.h"
#include "editor/commands/editor_frame.h"
#include "editor/files/format_conversion.h"
#include "editor/files/new_file.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/time_ruler.h"
#include "editor/furniture/menus/keys_page.h"
#include "editor/furniture/options/appearance_page.h"
#include "editor/furniture/options/audio_page.h"
#include "editor/furniture/options/general_page.h"
#include "editor/furniture/options/options_sheet.h"
#include "editor/furniture/options/playback_pages.h"
#include "editor/furniture/options/record_page.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "effects/plugins/chain/effect_chain_dialog.h"
#include "effects/plugins/host/vst_search.h"
#include "playback/devices/audio_devices.h"
#include "playback/devices/record_device_setting.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/frames/main_window.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// The command table's ids in its order, each once.
std::vector<uint32_t> MacroCommandIds()
{
    std::vector<uint32_t> ids;
    // The first row of a command decides its place and later rows with the same id are passed
    // over, so rows 12, 30, 12 give 12, 30.
    for (const CommandTableRow& row : CommandTable)
        if (std::find(ids.begin(), ids.end(), uint32_t(row.command)) == ids.end())
            ids.push_back(uint32_t(row.command));
    return ids;
}

// Reads a setting into a fixed buffer of kSettingTextSize characters. Callers may index [0] of the
// result without a test, because on an empty string that is the terminating null.
std::string ReadValue(const char* section, const char* key)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", value);
    return value;
}

// The same lookup for text whose length is not tied to kSettingTextSize, used for the file name
// format. An empty value returns before Data() is touched.
std::string ReadLongValue(const char* section, const char* key)
{
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, section, key, "", &value);
    return value.IsEmpty() ? std::string() : std::string(value.Data(), value.Length());
}

// Looks at the first character alone: "0" and "0.5" are off, an empty value is off, and anything
// else is on, even "false". The places below that compare with "0" directly differ, because there
// an empty value counts as on.
bool IsOn(const std::string& value)
{
    return !value.empty() && value[0] != '0';
}

} // namespace

bool ShownQuickActionDialogs::RunOptionsSheet(KROptionsSheet& sheet, int startPage)
{
    return sheet.RunOptions(window_.view.get(), startPage);
}

std::unique_ptr<KRKeysOptionsPage> MainDialogQuickActionCommandsFacet::MakeKeysPage()
{
    // The page is handed a bare pointer and a count, so the table has to outlive it; being static,
    // it is built on the first call and kept for later ones.
    static const std::vector<LKeyToCommandMap> builtins = MainWindowShortcutKeys();
    KeysPageServices services;
    services.keysFilePath = MainDialogPasteCommandsFacet::MacroKeysFilePath();
    // Names and groups from the command table, as the command lists show them.
    services.commandName = [](int32_t command) { return GetCommandName(uint32_t(command)); };
    services.commandCategory = [](int32_t command) { return int(GetCommandCategory(uint32_t(command))); };
    // A macro may hold any command of the table: every one is a command the
    // main window runs. The picker leaves out "Remove Clipping" without its flag.
    services.pickCommands = [](platform::View* owner, std::vector<int32_t>* commands) {
        const std::vector<uint32_t> ids = MacroCommandIds();
        std::vector<uint32_t> picked;
        // When the picker answers false the caller's list stays as it was. Otherwise the picks are
        // appended to what the list already holds, with id 0 dropped.
        if (!RunCommandPicker(owner, ids.data(), ids.size(), &picked))
            return false;
        for (uint32_t id : picked)
            if (id != 0)
                commands->push_back(int32_t(id));
        return true;
    };
    KRMacroKeysManager& macroKeys = keys_.macroKeys;
    return std::make_unique<KRKeysOptionsPage>(macroKeys.macros, &macroKeys, builtins.data(), builtins.size(),
                                               std::move(services));
}

// Returns whether the sheet was confirmed, and false too when the transport would not stop. Values
// needed for comparison or rollback are read before the sheet runs, since its pages may overwrite
// the stored settings. Record standby is stopped ahead of the sheet and started again at the end,
// except when the program is about to quit.
bool MainDialogQuickActionCommandsFacet::SettingsCommand(int startPage)
{
    // 1.
    const char arrangeBefore = ReadValue("Settings", "AutoArrangeWindows")[0];
    // 2.
    if (!frame_.StopTransport(true))
        return false;
    // 3.
    host_.StopRecordStandby();
    // 4.
    LWindow* recordSettings = facets_.editCommands.recordSettingsWindow.get();
    // An open recording settings window is ended as cancelled before the sheet appears; one that
    // is closing or hidden is left alone.
    if (ReadValue("Settings", "bShowRecordingSettingsDialog") != "0" && recordSettings &&
        recordSettings->IsAlive() && !recordSettings->closing && recordSettings->IsShown())
        recordSettings->EndDialog(kCmdCancel);
    // 5.
    const char defaultDirBefore = ReadValue("Settings", "UseDefaultWorkingDir")[0];
    std::string folderBefore = GetWorkingFolder();
    bool folderChanged = false;

    // 6. The pages first, so the sheet goes before them.
    bool confirmed = false;
    {
        std::unique_ptr<KROptionsPage> pages[kOptionsPageCount];
        pages[kOptionsGeneralPage] = std::make_unique<KRGeneralOptionsPage>(
            ReadLongValue("Settings", "FileNameFormat"), GetUntitledCounter());
        // The page reports a changed working folder through this pointer, so the flag lives
        // outside the block and can still be read once the pages are gone.
        pages[kOptionsAudioPage] = std::make_unique<KRAudioOptionsPage>(&folderChanged);
        pages[kOptionsPlaybackPage] = std::make_unique<KRPlaybackOptionsPage>();
        pages[kOptionsAppearancePage] = std::make_unique<KRAppearanceOptionsPage>(IsKeyDetectionVariantOn());
        pages[kOptionsMousePage] = std::make_unique<KRMouseOptionsPage>();
        pages[kOptionsRecordPage] = std::make_unique<KRRecordOptionsPage>();
        pages[kOptionsVstPage] = std::make_unique<KRVstPathsPage>();
        pages[kOptionsKeysPage] = MakeKeysPage();
        KROptionsSheet sheet;
        // Pages are added in the order of their index constants. Each slot below kOptionsPageCount
        // has to be filled above, or the sheet would be given a null page.
        for (auto& page : pages)
            sheet.AddOptionsPage(page.get());
        confirmed = dialogs_->RunOptionsSheet(sheet, startPage);
        if (sheet.IsAlive())
            sheet.DestroyWindow();
    }

    // 7.
    if (confirmed)
        ApplyConfirmedSettings(arrangeBefore);
    // 8.
    IncrementUsageCounter("CmSettings");
    // 9.
    if (folderChanged) {
        ShowInfoMessage(
            window_.view.get(),
            "Klangor Audio Editor will now close because you changed the audio working folder.\r\r"
            "Please re-run Klangor Audio Editor to start with the new folders.",
            "Shut Down Required");
        // The quit is posted, not run here, so this method can return before the window goes. Beat
        // marks and the restart of record standby are skipped on this path.
        if (window_.CanClose()) {
            PostCommand(kCmdQuit, &window_);
            return confirmed;
        }
        // The program stays open, so both folder settings are put back while the sheet's other
        // changes stand. A first character of '0' is written back as "0"; anything else, an empty
        // value included, becomes "1".
        WriteSettingString(kSettingsCurrentUser, "Settings", "UseDefaultWorkingDir",
                           defaultDirBefore == '0' ? "0" : "1");
        WriteSettingString(kSettingsCurrentUser, "Settings", "WorkingFolder", folderBefore.c_str());
    }
    // 10.
    if (IsOn(ReadValue("BeatMarks", "Pending"))) {
        // Clearing the flag makes this a one-time job: the next Settings run skips the walk unless
        // the flag has been set again.
        WriteSettingString(kSettingsCurrentUser, "BeatMarks", "Pending", "0");
        const bool show = IsShowBeatMarksEnabled();
        for (KRTabbedFileWindow* container : creation_.LockFileWindowList())
            for (auto& window : container->windows)
                if (!window->closing)
                    window->ShowBeatMarks(show);
        creation_.UnlockFileWindowList();
    }
    // 11.
    host_.StartRecordStandby(false);
    // 12.
    return confirmed;
}

// Pushes the stored settings into the open windows and the devices. The argument is the first
// character of AutoArrangeWindows from before the sheet; the settings themselves are read afresh.
// The file window list stays locked from step 3 to step 12, so an early return in between would
// leave it locked.
void MainDialogQuickActionCommandsFacet::ApplyConfirmedSettings(char arrangeBefore)
{
    // 1.
    settingsConfirmed = true;
    // 2.
    KRRecordDeviceChoice choice;
    ReadRecordDeviceSetting(&choice);
    // 3.
    const bool zoomToMouse = IsOn(ReadValue("Settings", "bZoomToMouse"));
    for (KRTabbedFileWindow* container : creation_.LockFileWindowList())
        for (auto& window : container->windows) {
            if (window->closing)
                continue;
            if (window->view)
                SendInterWinMessage(window->view.get(), 106, 0, 0);
            window->ruler.axis.zoomAtMouse = zoomToMouse;
            window->recordProbeState = kRecordProbeNone;
        }
    // 4.
    if (refresh_.toolBarModel && !refresh_.toolBarModel->tabs.empty()) {
        // Tab 0 is taken as the custom tab, which is why an empty tab list is ruled out first. The
        // hidden bit changes and the other flags are kept; the cast is there because ~ widens the
        // value to int.
        LTabbedToolBarTab& custom = refresh_.toolBarModel->tabs[0];
        if (ReadValue("Settings", "ShowCustomTab") == "0")
            custom.flags |= LTabbedToolBarTab::kHidden;
        else
            custom.flags &= uint8_t(~LTabbedToolBarTab::kHidden);
        refresh_.toolBarModel->Refresh();
    }
    // 5.
    LResizable::FitToScreen(&window_, &window_);
    // 6.
    const bool arrangeNow = IsOn(ReadValue("Settings", "AutoArrangeWindows"));
    window_.CheckMenuItem(5004, arrangeNow);
    // 7. Only a change from off to on tiles.
    if ((arrangeBefore == 0 || arrangeBefore == '0') && arrangeNow)
        host_.TileHorizontally();
    // 8.
    if (auto* chain = dynamic_cast<EffectChainDialog*>(toolWindows_.EffectChainWindow()); chain && chain->IsAlive()) {
        // The new folders go in before the rescan, which would otherwise run with the old ones
        // still in the list.
        GetVSTSearchPaths(chain->effectList.vstFolders);
        chain->effectList.Rescan();
    }
    // 9.
    activeFile_.UpdateFormatStatus();
    frame_.EditorViews().UpdateFileDependentViews(false);
    // 10.
    LSoundRecordDevice& recordDevice = notifications_.recordDevice;
    // The second channel is derived: channel 2 in stereo means 2 and 3, in mono 2 and 2. If the
    // device and both channels match those in use, recording is not set up again.
    if (choice.deviceIndex != recordDevice.deviceIndex || choice.channel != recordDevice.firstChannel ||
        (choice.stereo ? choice.channel + 1 : choice.channel) != recordDevice.secondChannel) {
        recordDevice = LSoundRecordDevice{choice.deviceIndex, choice.channel,
                                          choice.stereo ? choice.channel + 1 : choice.channel};
        facets_.conversion.ApplyRecordSettings();
    }
    // 11.
    ApplyPlaybackDeviceSetting();
    // 12.
    creation_.UnlockFileWindowList();
}

// Stops the player, moves its output to the stored device and sets the volume again from the
// slider. The stop comes before SetDevice so that the output is not switched under a running
// playback. An empty device name means index 0 without a search.
void MainDialogQuickActionCommandsFacet::ApplyPlaybackDeviceSetting()
{
    std::string device = ReadValue("Player", "Device");
    if (device == "[Default Sound Out]")
        device = kDefaultPlaybackDevice;
    const uint32_t index = device.empty() ? 0 : FindPlaybackDeviceIndex(device.c_str());
    LSoundPlayer& p = host_.Player();
    p.Stop();
    LSoundPlayDevice target;
    target.deviceIndex = int32_t(index);
    target.firstChannel = 0;
    target.secondChannel = 1;
    p.output.SetDevice(target);
    ApplyVolumeSliderLevel(facets_.life.VolumeSliderPosition());
}
