// The main window's command dispatcher: prologue, the separate-channel guard,
// the handlers, the fall-through rules for unclaimed ids and the epilogue.

#include "app/mainwindow/main_dialog.h"

#include "app/delegate/related_programs.h"
#include "app/mainwindow/commands/voice_change_promotion.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "editor/commands/dialogs/zoom_db_dialog.h"
#include "editor/commands/edits/join_mono_files.h"
#include "editor/filewindow/file_window.h"
#include "platform/audio/device_scan.h"
#include "platform/ui/application.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/menus/menu.h"

#include <cstring>

#include <algorithm>

namespace {

// Commands refused while the active file is edited channel by channel; the
// table holds 2027 and 2029 twice and ends in 0.
const int32_t kSeparateChannelGuardedCommands[58] = {
    kCmdCut, 2004, 2007, 2010, 2016, 2017, 2018, 2019, 2020, 2021, 2022, 2023, 2024, 2027, 2028,
    2029,    2030, 2031, 2032, 2037, 2038, 2044, 2046, 2050, 2052, 2055, 2056, 2057, 2058, 2059,
    2068,    2076, 2106, 2107, 2108, 2113, 2115, 2120, 2130, 2141, 2151, 4014, 4015, 4016, 4017,
    4023,    4433, 4434, 4435, 4436, 7004, 7007, 7011, 7012, 7028, 2027, 2029, 0};

struct CommandTitle
{
    int32_t id;
    const char* title;
};

const CommandTitle kCommandTitleTable[70] = {
    {2011, "Clear Selection"},
    {2020, "Auto Trim Start and End"},
    {2055, "Auto Trim Start"},
    {2056, "Auto Trim End"},
    {2017, "Trim (delete all but the current selection)"},
    {2018, "Trim Start (delete everything before the selection)"},
    {2019, "Trim End (delete everything after the selection)"},
    {2037, "Trim Silences"},
    {2027, "Insert Silence at the Start"},
    {2029, "Insert Silence at the End"},
    {2028, "Insert Silence at Current Position"},
    {2025, "Silence Selected Region"},
    {2014, "Select Specified Time"},
    {9403, "Select All"},
    {2011, "Clear Selection"},
    {2016, "Repeat Loop"},
    {2010, "Delete"},
    {4001, "Amplify"},
    {4002, "Normalize"},
    {4011, "High-Pass Filter"},
    {4045, "Low-Pass Filter"},
    {4003, "Equalizer"},
    {4004, "Echo"},
    {4005, "Reverb"},
    {4031, "Phaser"},
    {4032, "Flanger"},
    {4039, "AM Radio Effect"},
    {4040, "Telephone Effect"},
    {4037, "Chorus"},
    {4038, "Distortion"},
    {4033, "Vibrato"},
    {4034, "Tremolo"},
    {4035, "Doppler"},
    {4036, "Wah-Wah"},
    {4019, "Reverse"},
    {4009, "Automatic Gain Control"},
    {7009, "Auto Click/Pop Removal"},
    {4010, "Multi-band noise reduction"},
    {4024, "Noise Reduction (Auto Spectral Subtraction)"},
    {4043, "Noise Gate"},
    {4027, "Manual Spectral Subtraction"},
    {4015, "Speed and Pitch Change"},
    {4016, "Speed Change"},
    {4017, "Pitch Change"},
    {4012, "Dynamic Range Compressor"},
    {4018, "DC Offset Correction"},
    {4021, "VST"},
    {4023, "Stereo Pan"},
    {4057, "Channel Swap"},
    {4058, "L/R Channel Phase Inversion"},
    {4008, "Envelope"},
    {4006, "Fade In"},
    {4007, "Fade Out"},
    {4051, "Fade In and Trim"},
    {4013, "Fade Out and Trim"},
    {4022, "Crossfade Selection"},
    {4042, "Voice Change"},
    {4029, "Reduce Vocals"},
    {1015, "Convert Sample Rate"},
    {1016, "Convert to Mono"},
    {1017, "Convert to Stereo"},
    {2044, "Mix with File"},
    {2030, "Insert File at Beginning"},
    {2032, "Insert File at the End"},
    {2031, "Insert File at Current Position"},
    {7014, "Convert Files"},
    {2052, "Split automatically based on the audio signal"},
    {2022, "Split at Silences"},
    {2023, "Split at Bookmarks"},
    {2050, "Split into Equal Parts"},
};

bool IsGuarded(int command)
{
    return std::find(std::begin(kSeparateChannelGuardedCommands), std::end(kSeparateChannelGuardedCommands),
                     command) != std::end(kSeparateChannelGuardedCommands) &&
           command != 0;
}

} // namespace

const char* CommandTitleFor(int command)
{
    for (const CommandTitle& row : kCommandTitleTable)
        if (row.id == command)
            return row.title;
    return nullptr;
}

void MainDialog::OnCommand(int command, int extraDetail)
{
    if (filesFacet.HandleContainerCommand(command, extraDetail))
        return;
    // Post-creation: the window is on screen.
    if (command == kCmdWindowReady) {
        OnReady();
        return;
    }
    if (command == kStartupCommand) {
        if (!cmdlineFacet.ready) {
            cmdlineFacet.deferredStartup = true;
            return;
        }
        cmdlineFacet.RunStartupCommand();
        return;
    }
    // Prologue.
    if (!messageBar.shown)
        creationFacet.infoBarSuggestion = 27;
    KRFileWindow* active = creationFacet.GetActiveFileWindow();
    if (active && active->separateChannelView && active->Document() &&
        active->Document()->channelEditMode == 2 && IsGuarded(command)) {
        const char* title = CommandTitleFor(command);
        if (!dispatchFacet.ConfirmLeaveSeparateChannelMode(active,
                                                           title ? title : "Change to Default Mode")) {
            // The toggle changed its own state when clicked.
            if (command == 2024)
                dispatchFacet.SetToolBarButtonChecked(2024, false);
            return;
        }
    }

    switch (command) {
    case 223: // a disc went
        dispatchFacet.noticesReceived.push_back(command);
        break;
    // Split commands: the split menu of the tool bar's split buttons and the
    // split dialog with the kind of the command.
    case 2108:
    case 2151:
        // Both buttons ask for a file as the Split button (2108) does.
        if (creationFacet.RequireOpenFile(true, 2108))
            splitFacet.ShowSplitMenuAtMouse();
        break;
    case 2022:
        splitFacet.SplitCommand(0);
        break;
    case 2023:
        splitFacet.SplitCommand(1);
        break;
    case 2050:
        splitFacet.SplitCommand(2);
        break;
    case 2052:
        splitFacet.SplitCommand(3);
        break;
    // File and window commands, split markers; playback devices (3200, 3201)
    // go on to the transport group.
    case 1029:
    case 1030:
    case 1031:
    case 1034:
    case 1054:
    case 1057:
    case 1062:
    case 1084:
    case 1085:
    case 1086:
    case 1087:
    case 2080:
    case 2081:
        fileCommandsFacet.HandleFileWindowCommandB(command);
        break;
    // Whole-file commands: the key of the selection, offered to change.
    case 10011:
        fileCommandsFacet.DetectKey(1);
        break;
    // Small dialogs over the active file: Select Specified Time and Zoom to dB Range.
    case 2014:
        commandGroupsFacet.SelectSpecifiedTimeCommand();
        break;
    case 5021:
        if (KRFileWindow* window = creationFacet.GetActiveFileWindow(); IsUsableFileWindow(window))
            RunZoomDbRangeDialog(view.get(), window);
        break;
    // Paste Mix over the clipboard's audio and Mix with File: direct, as the
    // bed, or (the tool bar's 2039 and 2040) in the stored mode.
    case 2009:
    case 2118:
        pasteMixFacet.PasteMix(false);
        break;
    case 2066:
        pasteMixFacet.PasteMix(true);
        break;
    case 2039:
        pasteMixFacet.PasteMix(ReadSettingInt("PasteMix", "Mode", 0) == 1);
        break;
    case 2044:
        pasteMixFacet.MixWithFile(false);
        break;
    case 2068:
        pasteMixFacet.MixWithFile(true);
        break;
    case 2040:
        pasteMixFacet.MixWithFile(ReadSettingInt("PasteMix", "Mode", 0) == 1);
        break;
    case 2041:
        cmdlineFacet.BatchJoin();
        break;
    // Paste Cycle, Paste as New and the selections to the file's ends
    // (commands/paste_commands.cpp, go_to_commands.cpp).
    case 2043:
        clipboardFacet.PasteCycleCommand();
        break;
    case 2053:
        pasteCommandsFacet.PasteAsNewCommand();
        break;
    case 2012:
        editCommandsFacet.SelectToStart();
        break;
    case 2013:
        editCommandsFacet.SelectToEnd();
        break;
    // File and window commands A: the activation and new-media notices, new,
    // open, close, save as, projects, conversions, tags and CD.
    case 220:
    case 222:
        dispatchFacet.noticesReceived.push_back(command);
        fileCommandsFacet.HandleFileWindowCommandA(command);
        break;
    case 1001:
    case 1002:
    case 1003:
    case 1005:
    case 1006:
    case 1007:
    case 1008:
    case 1009:
    case 1012:
    case 1013:
    case 1014:
    case 1015:
    case 1016:
    case 1017:
    case 1018:
    case 1021:
    case 1022:
    case 1023:
    case 1024:
    case 1028:
        fileCommandsFacet.HandleFileWindowCommandA(command);
        break;
    // Normalize (1016/1017 are the file commands' above).
    case 4002:
    case 4800:
        Normalize(false);
        break;
    case 4437:
        Normalize(true);
        break;
    case 4442:
        conversionFacet.ShowAutoNormalizeMenu(false); // the suggestion's link asks for the other form
        break;
    // Bookmark list and region commands.
    case 8003:
        regionsFacet.ShowBookmarkList();
        break;
    case 8004:
        regionsFacet.AddRegion(false, false);
        break;
    case 8009:
        regionsFacet.DeleteAllBookmarks();
        break;
    // Tool and AI commands: analysis windows, converters, generators, speech
    // tools, the neural tools and the AI Tools menus.
    case 7001:
    case 7002:
    case 7003:
    case 7004:
    case 7005:
    case 7006:
    case 7007:
    case 7009:
    case 7010:
    case 7011:
    case 7012:
    case 7013:
    case 7016:
    case 7017:
    case 7018:
    case 7019:
    case 7020:
    case 7021:
    case 7022:
    case 7023:
    case 7024:
    case 7025:
    case 7026:
    case 7027:
    case 7028:
    case 7029:
    case 7030:
    case 7032:
    case 7033:
    case 7034:
    case 7035:
    case 7036:
    case 7037:
    case 7038:
    case 7039:
    case 7040:
    case 7041:
    case 7042:
    case 7043:
    case 7044:
    case 7045:
    case 7046:
    case 7047:
    case 7048:
    case 7050:
    case 7051:
    case 7052:
    case 7055:
    case 7056:
    case 4077:
    case 4610:
    case 4611:
    case 4612:
    case 4613:
    case 11012:
        toolCommandsFacet.HandleToolCommand(command);
        break;
    // Tool bar drop-down menus and adjustments (210, 2065, 2067, 2104-2160),
    // then the Bookmarks and Regions commands (8000-8047).
    case 210:
    case 2065:
    case 2067:
    case 2104:
    case 2106:
    case 2107:
    case 2109:
    case 2110:
    case 2112:
    case 2113:
    case 2114:
    case 2115:
    case 2116:
    case 2117:
    case 2120:
    case 2127:
    case 2128:
    case 2129:
    case 2130:
    case 2131:
    case 2132:
    case 2133:
    case 2134:
    case 2136:
    case 2138:
    case 2139:
    case 2141:
    case 2143:
    case 2145:
    case 2146:
    case 2147:
    case 2148:
    case 2150:
    case 2152:
    case 2160:
        toolCommandsFacet.HandleDropDownCommand(command);
        break;
    case 2135:
        effectCommandsFacet.ExportTemporalGraph();
        break;
    case 8000:
    case 8001:
    case 8005:
    case 8006:
    case 8007:
    case 8008:
    case 8022:
    case 8023:
    case 8040:
    case 8041:
    case 8042:
    case 8043:
    case 8044:
    case 8045:
    case 8046:
    case 8047:
        toolCommandsFacet.HandleBookmarkRegionCommand(command);
        break;
    // Select None, clip-type colouring and classification.
    case 2011:
        editCommandsFacet.SelectNone();
        break;
    case 2063:
        viewCommandsFacet.ToggleClipTypeColoringSetting();
        break;
    case 2060:
    case 2078:
        editCommandsFacet.SetClipTypeCommand(2);
        break;
    case 2061:
        editCommandsFacet.SetClipTypeCommand(1);
        break;
    case 2062:
        editCommandsFacet.SetClipTypeCommand(4);
        break;
    case 2069:
    case 2079:
        editCommandsFacet.SetClipTypeCommand(6);
        break;
    // Editor effect commands and the surround mix.
    case 4001:
    case 4801:
        effectCommandsFacet.AmplifyCommand();
        break;
    case 4450:
        effectCommandsFacet.RemoveClippingCommand();
        break;
    case 4017:
        effectCommandsFacet.PitchChangeCommand(1);
        break;
    case 10012:
        effectCommandsFacet.PitchChangeCommand(0);
        break;
    case 4046:
    case 4081:
    case 4443:
        effectCommandsFacet.NoiseRemovalWizardCommand(command);
        break;
    case 4029:
    case 4030:
    case 7031:
        effectCommandsFacet.ReduceVocalsCommand(command);
        break;
    case 4061:
        effectCommandsFacet.ReduceReverbCommand(command);
        break;
    case 4063:
        ReduceReverb();
        break;
    // Crossfade Selection; Repeat Loop, Insert Silence and Insert File at the
    // start, the cursor and the end; the trims; Recall Mark Selection.
    case 4022:
        editCommandsFacet.CrossfadeSelectionCommand();
        break;
    case 2016:
        editCommandsFacet.RepeatLoopCommand();
        break;
    case 2027:
    case 2028:
    case 2029:
        editCommandsFacet.InsertSilence(command - 2027);
        break;
    case 2030:
    case 2031:
    case 2032:
        editCommandsFacet.InsertFile(command - 2030);
        break;
    case 2020:
        editCommandsFacet.AutoTrimEndCommand();
        editCommandsFacet.AutoTrimStartCommand();
        break;
    case 2055:
        editCommandsFacet.AutoTrimStartCommand();
        break;
    case 2056:
        editCommandsFacet.AutoTrimEndCommand();
        break;
    case 2037:
    case 2076:
        editCommandsFacet.TrimSilencesCommand();
        break;
    case 2035:
        editCommandsFacet.SelectMarkedRange();
        break;
    // 4066, 4078 and 4079 open a file first and then run 4029, 4061 and 4046
    // (the quick actions' open-then-run commands).
    default:
        if (refreshFacet.HandleFurnitureCommand(command))
            break;
        if (commandGroupsFacet.HandleTransportCommand(command) || commandGroupsFacet.HandleFileWindowCommand(command) || commandGroupsFacet.HandleEditCommand(command))
            break;
        if (saveFacet.HandleSaveCloseCommand(command))
            break;
        if (frameFacet.HandleUndoRedoCommand(command))
            break;
        if (clipboardFacet.HandleClipboardCommand(command))
            break;
        if (effectMenuFacet.HandleEffectCommand(command) || effectMenuFacet.HandleFadeCommand(command))
            break;
        // View, window and selection commands; quick actions and the information bar.
        if (viewCommandsFacet.HandleViewCommand(command) ||
            quickActionCommandsFacet.HandleQuickActionCommand(command))
            break;
        // History Manager (2072).
        if (playFacet.HandleHistoryCommand(command))
            break;
        // Guides, the Quick Start Wizard menu, video tutorials, the suggestion page, 'pref'.
        if (furnitureFacet.HandleGuideCommand(command))
            break;
        // The assistant's guides: 12101 to 12270 (an id without a guide shows an empty one).
        if (command >= 12101 && command <= 12270) {
            pasteCommandsFacet.StartAssistant(uint32_t(command));
            break;
        }
        if (!RunFallThrough(command, extraDetail))
            LDocumentHostMainWindow::OnCommand(command, extraDetail);
        break;
    }
    RunEpilogue(command);
}

KRFileWindow* MainDialog::NthOpenWindow(int n, bool monoOnly)
{
    KRFileWindow* found = nullptr;
    int count = 0;
    for (KRTabbedFileWindow* container : creationFacet.LockFileWindowList()) {
        for (auto& w : container->windows) {
            if (w->closing)
                continue;
            if (monoOnly && (!w->Document() || w->Document()->sound.GetChannels() != 1))
                continue;
            if (count++ == n) {
                found = w.get();
                break;
            }
        }
        if (found)
            break;
    }
    creationFacet.UnlockFileWindowList();
    return found;
}

void MainDialog::JoinAsLeftChannel(int n)
{
    KRFileWindow* right = NthOpenWindow(n, true);
    KRFileWindow* left = creationFacet.GetActiveFileWindow();
    if (!right || !left || !left->Document() || left->Document()->sound.GetChannels() != 1 ||
        !creationFacet.CheckOpenFileLimit())
        return;
    const LCutListAudio& leftSound = left->Document()->sound;
    const LCutListAudio& rightSound = right->Document()->sound;
    LCutListAudio joined;
    joined.SetFormat(std::min(leftSound.GetRate(), rightSound.GetRate()), 2);
    JoinMonoFilesTask task(this, {&leftSound, &rightSound, &joined});
    task.RunWithProgress(view.get());
    if (task.status != 0)
        return;
    filesFacet.NewFileWindowForSound(joined);
    char arrange[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", arrange);
    if (arrange[0] && arrange[0] != '0')
        CascadeMDIChildren();
    layoutFacet.RequestArrange();
    IncrementUsageCounter("JoinChans");
}

bool MainDialog::RunFallThrough(int command, int extraDetail)
{
    // 1. Voice presets.
    if (!creationFacet.voicePresets.IsEmpty() && command >= kFirstVoicePresetId && command < creationFacet.voicePresets.nextId) {
        if (!creationFacet.RequireOpenFile(true, -1))
            return true;
        KRFileWindow* active = creationFacet.GetActiveFileWindow();
        if (!active)
            return true;
        std::string path;
        const char* name = nullptr;
        if (FindVoicePresetById(creationFacet.voicePresets, command, &path, &name) &&
            dispatchFacet.Neighbours().ApplyVoicePreset(command, path, name)) {
            char text[400];
            FormatToBuffer(text, sizeof text, "Applied Effect Preset (%s)", name);
            dispatchFacet.lastMessageBarText = text;
            if (view)
                ShowMessageBar(text);
        }
        return true;
    }
    // 2. The related programs.
    if (command >= 6001 && command <= 6012)
        return true;
    if (command == 6013) {
        RelatedLaunchRequest request;
        request.ownerView = view.get();
        request.key = kVoiceChangerProgram;
        LaunchRelatedProgram(request);
        return true;
    }
    // 3. Region-list actions; 8019 and 8020 are not among them.
    static const int kRegionActions[] = {0, 2, 3, 4, 5, 6, 8, 7, -1, -1, 9}; // 8011..8021
    if (command >= 8011 && command <= 8021 && kRegionActions[command - 8011] >= 0) {
        dispatchFacet.Neighbours().RegionListCommand(kRegionActions[command - 8011]);
        return true;
    }
    // 4. Windows of the document area.
    if ((command >= 400 && command <= 445) || (command >= 200 && command <= 207)) {
        windowTabsFacet.SelectWindowTab(command, true);
        return true;
    }
    // 5. A document tab's context menu.
    if (command == 734) {
        creationFacet.ActivateDocumentAreaWindow(extraDetail, 1);
        dispatchFacet.tabMenuWindowId = extraDetail;
        dispatchFacet.TrackPopupMenu({{6022, "Close Window"}});
        return true;
    }
    // 6. The file that receives or plays the effect chain.
    if (command >= 501 && command <= 545) {
        KRFileWindow* window = NthOpenWindow(command - 501, false);
        if (window && dispatchFacet.effectChainTargetMode == 1)
            dispatchFacet.Neighbours().ApplyEffectChainToFile(window);
        else if (window && dispatchFacet.effectChainTargetMode == 2)
            dispatchFacet.Neighbours().PreviewEffectChainOnFile(window);
        return true;
    }
    // 7. The active mono file joined as the left channel to the n-th mono file.
    if (command >= 701 && command <= 745) {
        JoinAsLeftChannel(command - 701);
        return true;
    }
    // 9. Record devices and channels.
    if (commandGroupsFacet.HandleRecordDeviceChoice(command))
        return true;
    // 8, 10 and 11 come with the channel, mixing and help groups.
    if (command >= 9021 && command <= 9039) {
        const int n = command - 9021;
        if (n < creationFacet.helpLinkCount)
            return true;
    }
    // 12. Fit the window to its screen.
    if (command == kCmdFitToScreen) {
        LResizable::FitToScreen(this, this);
        return true;
    }
    // 13. The frame.
    return false;
}

void MainDialog::RunEpilogue(int command)
{
    for (const KRContextMenuItem& row : creationFacet.commandTable) {
        if (row.id == command && (row.flags & kCommandEffect)) {
            dispatchFacet.Neighbours().ReloadRecentEffectItems();
            dispatchFacet.Neighbours().RefreshSelectionMenus();
            break;
        }
    }
    if (std::find(creationFacet.toolBarCommandIds.begin(), creationFacet.toolBarCommandIds.end(), command) != creationFacet.toolBarCommandIds.end()) {
        char key[260];
        FormatToBuffer(key, sizeof key, "cmd%d", command);
        IncrementUsageCounter(key);
    }
}

bool MainDialogDispatchFacet::ConfirmLeaveSeparateChannelMode(KRFileWindow* window, const char* title)
{
    LMessageBox box(
        mainWindow.view.get(),
        "This operation is not supported in Separate Channel Editing mode. Would you like to change "
        "to Default mode and continue?",
        title);
    box.style = 0;
    strcpy(box.button1, "Default Mode");
    strcpy(box.button2, "Cancel");
    if (box.Show() != 1)
        return false;
    // Through the window, so its views leave the separate lanes too.
    window->SetChannelEditMode(0);
    window->separateChannelView = false;
    return true;
}

void MainDialogDispatchFacet::SetToolBarButtonChecked(int command, bool checked)
{
    if (mainWindow.toolBar)
        mainWindow.toolBar->CheckButton(command, checked);
}

void MainDialogDispatchFacet::TrackPopupMenu(const std::vector<std::pair<int32_t, std::string>>& entries)
{
    lastPopupMenu = entries;
    if (!mainWindow.view)
        return;
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    LMenu holder;
    holder.menu = menu.get();
    holder.window = &mainWindow;
    for (const auto& entry : entries)
        LMenu::AddCommand(&holder, entry.first, entry.second.c_str());
    LMenu::TrackPopupAtMouse(&holder, &mainWindow);
}

void MainDialog::OnActivate()
{
    LDocumentHostMainWindow::OnActivate();
    if (creationFacet.activationCommand && view)
        PostCommandToView(view.get(), creationFacet.activationCommand);
}

void MainDialog::OnDeactivate()
{
    LDocumentHostMainWindow::OnDeactivate();
    // A dialog over the waveform, or another program: the selection's quick
    // menu is no longer an offer, and its pixels must not outlive it.
    if (KRFileWindow* window = creationFacet.GetActiveFileWindow())
        window->mainView.CloseQuickMenu();
}

MainDialogDevicesFacet::MainDialogDevicesFacet(LMainWindow& window, MainDialogDevicesHost& host,
                                               MainDialogCreationFacet& creation)
    : clipboardPromise(window), window_(window), host_(host), creation_(creation)
{
}

MainDialogDevicesFacet::~MainDialogDevicesFacet() = default;

void MainDialogDevicesFacet::OnDeviceNotice(const platform::DeviceNotice& notice)
{
    switch (notice.kind) {
    case platform::DeviceNotice::kDiscArrived:
    case platform::DeviceNotice::kDiscRemoved:
        // The disc observer sends 222 and 223 from the same reports.
        break;
    case platform::DeviceNotice::kAudioDeviceArrived:
    case platform::DeviceNotice::kAudioDeviceRemoved:
        // The device list is kept between notices: it is read again now
        // even when the commands below are off.
        platform::audio::RescanDevices();
        if (!creation_.audioDeviceNotices)
            break;
        {
            // At once, not through the queue.
            const int32_t command = notice.kind == platform::DeviceNotice::kAudioDeviceArrived ? 3200 : 3201;
            if (window_.view)
                SendCommandToView(window_.view.get(), command);
            else
                window_.OnCommand(command, 0);
            break;
        }
    }
}

void MainDialogDevicesFacet::ReservedE()
{
    ++clipboardChanges;
}

void MainDialogDevicesFacet::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    host_.OnEvent(id, p1, p2);
}
