// The quick-action buttons' menu commands, the information bar's links,
// the volume slider and the spectrum panel's menu, and the tool bar buttons
// that open a file before they run a tool.

#include "app/mainwindow/commands/main_dialog_quick_action_commands_facet.h"
#include "app/mainwindow/commands/shown_quick_action_dialogs.h"

#include "app/mainwindow/commands/main_dialog_effect_menu_facet.h"
#include "app/mainwindow/commands/main_dialog_view_commands_facet.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/shell/web_links.h"
#include "core/files/process.h"
#include "core/settings/auto_action_setting.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/quick_actions.h"
#include "editor/filewindow/waveform_view.h"
#include "effects/framework/dialogs/auto_normalize_settings.h"
#include "platform/ui/application.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"

#include <algorithm>
#include <cstring>

namespace {

// The tools section B runs once a file is open: the commands that carry them.
struct OpenThenRun
{
    // The command the button sends.
    int32_t command;
    // The command sent to the main window once a file has been opened.
    int32_t tool;
};
constexpr OpenThenRun kOpenThenRun[] = {
    {4066, 4029}, // Reduce Vocals
    {4078, 4061}, // Reduce Reverb
    {4079, 4046}, // Noise Removal Wizard
    {4080, 4610}, // Audio Enhancer
    {4085, 2016}, // Repeat Loop
    {4086, 2041}, // Batch Join
    {4088, 2037}, // Trim Silences
};

// The buttons a menu command dismisses (the flag) or toggles (the setting).
struct ButtonCommand
{
    int32_t command;
    // Index into the window's mainView.quickActions, also used to choose the setting.
    int index;
    bool dismiss;
};
// Each button has two rows, one that dismisses it in the active window and one that toggles its
// stored setting.
constexpr ButtonCommand kButtonCommands[] = {
    {4064, kQuickDereverb, true}, {4444, kQuickDereverb, false},  {4445, kQuickDenoise, true},
    {4446, kQuickDenoise, false}, {4448, kQuickTranscript, true}, {4449, kQuickTranscript, false},
    {4616, kQuickEnhancer, true}, {4615, kQuickEnhancer, false},  {4618, kQuickExport, true},
    {4617, kQuickExport, false},
};

// The record each toggle inverts: every one available, on by default but
// the Export button's, whose default is its variant.
AutoActionSetting ButtonSetting(int index)
{
    // The Export button is handled by the default branch, so an index without a case of its own
    // would toggle "ExportBtn".
    switch (index) {
    case kQuickDereverb:
        return AutoActionSetting("AutoDereverb", true, true);
    case kQuickDenoise:
        return AutoActionSetting("AutoDenoise", true, true);
    case kQuickTranscript:
        return AutoActionSetting("TranscriptBtn", true, true);
    case kQuickEnhancer:
        return AutoActionSetting("AutoEnhancer", true, true);
    default:
        return AutoActionSetting("ExportBtn", true, IsVariantVPOgOn());
    }
}

void WriteSetting(const char* section, const char* name, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, section, name, value);
}

// The online article about a file whose content does not match its extension.
constexpr int kWrongExtensionArticle = 1923;

} // namespace

// Tries the two tables first, then the single commands. True means the command belongs here, even
// if there was no window to act on; false leaves it to the caller.
bool MainDialogQuickActionCommandsFacet::HandleQuickActionCommand(int command)
{
    for (const OpenThenRun& row : kOpenThenRun)
        if (row.command == command) {
            OpenFileThenRun(row.tool);
            return true;
        }
    for (const ButtonCommand& row : kButtonCommands) {
        if (row.command != command)
            continue;
        KRFileWindow* window = creation_.GetActiveFileWindow();
        if (row.dismiss) {
            // Dismissing marks the window alone, so without one there is nothing to do.
            if (!window)
                return true;
            window->mainView.quickActions[row.index].dismissed = 1;
        } else {
            // The stored setting is toggled before the window test, so the command works with no
            // file open. The window's copy is then refreshed from it, otherwise the redraw would
            // show the old state.
            ButtonSetting(row.index).Toggle();
            if (!window)
                return true;
            // The button reads its state from the settings from now on.
            window->mainView.quickActions[row.index].setting.enabled =
                window->mainView.quickActions[row.index].setting.IsEnabled();
        }
        window->mainView.quickActions[row.index].Redraw();
        return true;
    }
    KRFileWindow* window = creation_.GetActiveFileWindow();
    switch (command) {
    // This and 4065 set a flag on the active window and write no setting.
    case 4059:
        if (window)
            window->channelInversionIgnored = true;
        return true;
    case 4065:
        if (window)
            window->dcOffsetIgnored = true;
        return true;
    case 4438:
        // Asks for an editable window rather than just the active one, and refreshes only when the
        // dialog was confirmed.
        if (KRFileWindow* editable = frame_.GetEditableFileWindow())
            if (dialogs_->RunAutoNormalizeSettings(editable))
                frame_.EditorActiveFileRefresh().RefreshActiveFileState(true, editable);
        return true;
    case 4440:
        if (window) {
            window->normaliseWidgetDismissed = true;
            window->mainView.Redraw();
        }
        return true;
    case 4441: {
        char value[kSettingTextSize];
        // Only a leading '0' counts as off. "0" becomes "1", and anything else, an absent value
        // included, becomes "0".
        ReadSettingString(kSettingsCurrentUser, "AutoNormalize", "bEnabled", "", value);
        WriteSetting("AutoNormalize", "bEnabled", value[0] == '0' ? "1" : "0");
        frame_.EditorActiveFileRefresh().RefreshActiveFileState(true, nullptr);
        return true;
    }
    case 4443:
        window_.OnCommand(4046, 0); // the Noise Removal Wizard
        IncrementUsageCounter("NWizFTlMn");
        return true;
    case 4447:
        facets_.effectMenu.AutoRemoveNoise();
        return true;
    case 4650:
        // The highlight is cleared first, so it is gone whatever becomes of the Batch Join.
        ClearActiveWindowHighlight();
        window_.OnCommand(2041, 0); // Batch Join
        return true;
    case 4701:
        ClearActiveWindowHighlight();
        return true;
    // Turns the button off in the settings and clears the present highlights; 4702 does just the
    // clearing.
    case 4703:
        WriteSetting("Settings", "MultipleFilesButtonEnabled", "0");
        ClearAllWindowHighlights();
        return true;
    case 4702:
        ClearAllWindowHighlights();
        return true;
    case 11001:
        creation_.infoBarSuggestion = 27;
        return true;
    case 11007:
        OpenHelpTopic("noaudioinput");
        return true;
    case 11008:
        OpenExportedVideo();
        return true;
    case 11011:
        WriteSetting("DeviceAdded", "Prompt", "0");
        return true;
    // Sets the same suggestion as 11001, but also drops the files collected for the batch
    // converter.
    case 11013:
        creation_.infoBarSuggestion = 27;
        batchConverterSuggestionFiles.clear();
        return true;
    case 11014:
        OpenHelpTopic("equalizer");
        return true;
    case 11015: {
        char page[64];
        // Gives "kb/article1923", which MakeMakerPageURL then builds into the full address.
        FormatToBuffer(page, sizeof page, "kb/article%d", kWrongExtensionArticle);
        char url[260];
        MakeMakerPageURL(url, page);
        OpenWebLink(url);
        return true;
    }
    case 11020:
        WriteSetting("Settings", "InfoBarWarnNoInput", "0");
        return true;
    case 11021:
        WriteSetting("Settings", "InfoBarWarnRecordingTooLoud", "0");
        return true;
    case 11100:
        // The level is read from the slider itself, so without a view there is nothing to apply.
        if (window_.view)
            ApplyVolumeSliderLevel(LVolumeSlider::GetLevel(window_.view.get(), 11100));
        return true;
    case 11101:
        viewCommands_.OpenSoundSettings();
        return true;
    case 11102: {
        // Stored before the view test, so the rows are available even when no menu can be shown.
        lastSpectrumMenu = SpectrumPanelMenuRows(ReadSettingInt("FreqSpectrum", "MinDB", -90));
        if (!window_.view)
            return true;
        platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
        // Declared outside the loop because target is a plain pointer: the range menu must still
        // be held when the following rows are added to it.
        platform::Ref<platform::Menu> range;
        platform::Menu* target = menu.get();
        // Rows go to target, which is either the main menu or the submenu. Id -1 opens a submenu,
        // -2 returns to the main menu, 0 is a separator, and other ids are items with their tick.
        for (const auto& [id, title, ticked] : lastSpectrumMenu) {
            if (id == -1) {
                range = LCocoaMenuImpl::CreateMenu(title.c_str());
                LCocoaMenuImpl::AddSubmenu(menu.get(), title.c_str(), range.get());
                target = range.get();
            } else if (id == -2) {
                target = menu.get();
            } else if (id == 0) {
                LCocoaMenuImpl::AddSeparator(target);
            } else {
                LCocoaMenuImpl::AddItem(target, id, title.c_str());
                LCocoaMenuImpl::CheckItem(target, id, ticked);
            }
        }
        LMenu holder;
        holder.menu = menu.get();
        holder.window = &window_;
        LMenu::TrackPopupAtMouse(&holder, &window_);
        return true;
    }
    default:
        return false;
    }
}


// A dialog that returns false ends it here, so the tool is not started on whatever file was active
// before.
void MainDialogQuickActionCommandsFacet::OpenFileThenRun(int toolCommand)
{
    if (!save_.ShowOpenDialog("Open Audio File", false, false))
        return;
    window_.OnCommand(toolCommand, 0);
}

void MainDialogQuickActionCommandsFacet::ClearActiveWindowHighlight()
{
    KRFileWindow* window = creation_.GetActiveFileWindow();
    // Without a highlight there is nothing to change, which saves a redraw.
    if (!window || !window->multipleFilesHighlight)
        return;
    window->multipleFilesHighlight = false;
    window->mainView.Redraw();
}

void MainDialogQuickActionCommandsFacet::ClearAllWindowHighlights()
{
    // The list stays locked through the loop, so a return added inside it would skip the unlock.
    // Windows that are closing are passed over and not redrawn.
    for (KRTabbedFileWindow* container : creation_.LockFileWindowList())
        for (auto& w : container->windows)
            if (w && !w->closing && w->multipleFilesHighlight) {
                w->multipleFilesHighlight = false;
                w->mainView.Redraw();
            }
    creation_.UnlockFileWindowList();
}

// Maps a level in percent onto the dB range. With -60 to 0, level 50 gives 50 * 60 / 100 - 60 =
// -30. The division drops fractions, so level 1 still gives -60 and ends as -127, just like level
// 0.
int MainDialogQuickActionCommandsFacet::VolumeDbForLevel(int level, int minimum, int maximum)
{
    const int span = maximum - minimum;
    int db = level * span / 100 + minimum;
    db = std::clamp(db, minimum, maximum);
    // Keeps the result within what int8_t can hold, whatever range was passed in.
    db = std::clamp(db, -127, 127);
    // The lowest position is sent as -127 instead of the range's own minimum.
    return db == minimum ? -127 : db;
}

// Stores the new volume first, then passes the stored value to the player and to the optional
// playerVolumeSeam callback, so both get the same number.
void MainDialogQuickActionCommandsFacet::ApplyVolumeSliderLevel(int level)
{
    const int db = VolumeDbForLevel(level, refresh_.volumeMinimumDb, refresh_.volumeMaximumDb);
    // The cast loses nothing, because VolumeDbForLevel stays within -127 to 127.
    refresh_.playerVolumeDb = int8_t(db);
    host_.Player().output.SetVolume(refresh_.playerVolumeDb);
    if (refresh_.playerVolumeSeam)
        refresh_.playerVolumeSeam(&window_, refresh_.playerVolumeDb);
    // The region list may be closed or have no view yet; the message is sent only when both exist.
    if (LWindow* list = toolWindows_.RegionListWindow(); list && list->view)
        SendInterWinMessage(list->view.get(), 122, 0, 0);
    IncrementUsageCounter("VolChange");
}

// Builds the menu as plain rows that the 11102 command turns into a real one. The rows between -1
// and -2 form the submenu, so their order matters.
std::vector<std::tuple<int32_t, std::string, bool>>
MainDialogQuickActionCommandsFacet::SpectrumPanelMenuRows(int32_t minDb)
{
    // -120, -60 and -45 have rows of their own; any other value, such as -75, ticks the -90 dB
    // row. Exactly one range is ticked each time.
    const int32_t ticked = minDb == -120 ? 1087 : minDb == -60 ? 1085 : minDb == -45 ? 1084 : 1086;
    return {{7001, "Open FFT Analysis Window", false},
            {7021, "Open Live FFT Analysis Display", false},
            {0, "", false},
            {-1, "Set dB Range", false},
            {1084, "-45 dB", ticked == 1084},
            {1085, "-60 dB", ticked == 1085},
            {1086, "-90 dB", ticked == 1086},
            {1087, "-120 dB", ticked == 1087},
            {-2, "", false},
            {0, "", false},
            {5027, "Show Spectrum Analyzer Display", true}};
}

// False when there is no absolute path to open; otherwise the result of OpenWebLink.
bool MainDialogQuickActionCommandsFacet::OpenExportedVideo()
{
    // Only a whole path becomes a file URL.
    if (exportedVideoPath.empty() || exportedVideoPath[0] != '/')
        return false;
    char url[2048];
    MakeOpenableUrl(exportedVideoPath.c_str(), url);
    return OpenWebLink(url);
}

bool ShownQuickActionDialogs::RunAutoNormalizeSettings(KRFileWindow* window)
{
    // Falls back to the main window's view when there is no file window or it has no view.
    platform::View* owner = window && window->view ? window->view.get() : window_.view.get();
    return RunAutoNormalizeSettingsDialog(owner);
}
