// The main window's creation: its steps in their order.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/dispatch/command_table.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/shell/recent_files.h"
#include "app/shell/recent_files_merge.h"
#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/speech_engines.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/unattended_run.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "core/text/string_long.h"
#include "editor/filewindow/file_window.h"
#include "neural/speech/speech_analysis_jobs.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/transfer/clipboard.h"

#include <algorithm>

void (*MainDialog::creationStepHook)(MainDialog* window, int step) = nullptr;

const MainDialog::CreationStep MainDialog::kCreationSteps[44] = {
    {1, "tool-bar row patch", &MainDialog::StepToolBarRowPatch},
    {2, "analyzer flags", &MainDialog::StepAnalyzerFlags},
    {3, "analyzers", &MainDialog::StepStartAnalyzers},
    {4, "analysis listener", &MainDialog::StepAnalysisListener},
    {5, "posted-event binding", &MainDialog::StepPostedEventBinding},
    {6, "menu bar", &MainDialog::StepMenuBar},
    {7, "effect submenus", &MainDialog::StepEffectSubmenus},
    {8, "command table", &MainDialog::StepCommandTable},
    {9, "run counter", &MainDialog::StepRunCounter},
    {10, "logo backgrounds", &MainDialog::StepLogoBackgrounds},
    {11, "title", &MainDialog::StepTitle},
    {12, "window look", &MainDialog::StepWindowLook},
    {13, "disc notifications", &MainDialog::StepDiscNotifications},
    {14, "speech feature", &MainDialog::StepSpeechFeature},
    {15, "spectrum display and drops", &MainDialog::StepSpectrumAndDrops},
    {16, "tabbed tool bar", &MainDialog::StepTabbedToolBar},
    {17, "status bar and player panel", &MainDialog::StepStatusBarAndPanel},
    {18, "start-up resets", &MainDialog::StepStartupResets},
    {19, "transport tool tips", &MainDialog::StepTransportTips},
    {20, "caption tool bar", &MainDialog::StepCaptionToolBar},
    {21, "window mouse handler", &MainDialog::StepMouseHandler},
    {22, "auto-arrange item", &MainDialog::StepAutoArrange},
    {23, "tab buttons", &MainDialog::StepTabButtons},
    {24, "playback", &MainDialog::StepPlayback},
    {25, "play-speed menus", &MainDialog::StepPlaySpeedMenus},
    {26, "listener links", &MainDialog::StepListenerLinks},
    {27, "side bar", &MainDialog::StepSideBar},
    {28, "clipboard", &MainDialog::StepClipboard},
    {29, "keyboard macros", &MainDialog::StepKeyboardMacros},
    {30, "refresh", &MainDialog::StepRefresh},
    {31, "help menu", &MainDialog::StepHelpMenu},
    {32, "assistant bar", &MainDialog::StepAssistantBar},
    {33, "timer 7", &MainDialog::StepTimer},
    {34, "join submenu", &MainDialog::StepJoinSubmenu},
    {35, "audio devices", &MainDialog::StepAudioDevices},
    {36, "crossfade cancel reset", &MainDialog::StepCrossfadeReset},
    {37, "speech menu items", &MainDialog::StepSpeechMenuItems},
    {38, "pre-roll reset", &MainDialog::StepPreroll},
    {39, "menu delegate", &MainDialog::StepMenuDelegate},
    {40, "recent files", &MainDialog::StepRecentFiles},
    {41, "application activation", &MainDialog::StepAppActivation},
    {42, "starting tab", &MainDialog::StepStartingTab},
    {43, "redraw", &MainDialog::StepRedraw},
    {44, "start count", &MainDialog::StepStartupCount},
};

void MainDialog::Create()
{
    SetTitle("Klangor");
    creationTrace.clear();
    for (const CreationStep& step : kCreationSteps) {
        creationTrace.push_back(step.number);
        (this->*step.run)();
    }
}

// Steps whose contents belong to the furniture, the player and the other
// groups: they are run through the hook those groups install.
void MainDialog::RunHookedStep(int step)
{
    if (creationStepHook)
        creationStepHook(this, step);
}

void MainDialog::StepToolBarRowPatch()
{
    // The "Home" rows change with the variant; the tab tables come with the tool bar.
    (void)IsFeatureVariantOn("XMuf");
    RunHookedStep(1);
}

void MainDialog::StepAnalyzerFlags()
{
    ResetAnalyzerFlags();
}

void MainDialog::StepStartAnalyzers()
{
    // The audio library asks the shell's variants through this seam.
    SetSpeechFeatureVariantTest(IsFeatureVariantOn);
    // The speech analyzer's engines: component installation, the system
    // recognizer and the neural one.
    InstallSpeechEngines();
    StartAnalyzers();
}

void MainDialog::StepAnalysisListener()
{
    LIOSEventHandlerRecord* record = FindWindowEventHandler(this);
    if (!record) {
        RegisterWindowEventHandler(this, this);
        record = FindWindowEventHandler(this);
    }
    // Under the listener list's own mutex.
    AddAnalysisListener(record, kAnalysisResultCommand);
}

void MainDialog::StepPostedEventBinding()
{
    LIOSEventHandlerRecord* record = FindWindowEventHandler(this);
    if (!record)
        RegisterWindowEventHandler(this, this);
    else if (!record->handler)
        record->handler = this;
    SetMainWindow(this);
}

void MainDialog::StepMenuBar()
{
    CreateApplicationMenus();
    menubarFacet.BuildMenuBar();
    creationFacet.menuItemCount = mainMenu ? uint64_t(mainMenu->ItemCount()) : 0;
}

void MainDialog::StepEffectSubmenus()
{
    const std::string folder = creationFacet.presetFolder.empty() ? GetVoicePresetFolder() : creationFacet.presetFolder;
    ScanVoicePresets(folder.c_str(), &creationFacet.voicePresets);
    // The voice, speed-and-pitch and effects submenus come with the effect menus.
    RunHookedStep(7);
}

void MainDialog::StepCommandTable()
{
    CommandTableOptions options;
    options.musicWithAudioSync = IsFeatureVariantOn("Nslk");
    options.oneClickMaster = ChooseFeatureVariant("KLANGOROneclickmasteron", "KLANGOROneclickmasteroff");
    options.removeClipping = IsFeatureVariantOn("ED7d");
    const std::vector<LKeyToCommandMap> keys = MainWindowShortcutKeys();
    options.keys = keys.data();
    options.keyCount = keys.size();
    creationFacet.commandTable = BuildCommandTable(creationFacet.voicePresets, options);
    for (KRContextMenuItem& row : creationFacet.commandTable)
        row.shortcut[sizeof row.shortcut - 1] = 0;
    creationFacet.selectionMenuFlags = RestoreSelectionMenuCommands(creationFacet.commandTable);
    dispatchFacet.Neighbours().ReloadRecentEffectItems();
    // The waveform's quick menu names its recent and chosen commands from the table.
    eventsFacet.InstallQuickMenuCommandSource();
}

void MainDialog::StepRunCounter()
{
    // It paces what a person is offered; a script's runs are not theirs.
    if (IsUnattendedRun())
        return;
    const int32_t runs = ReadSettingInt("Settings", "KlangorRuns", 0);
    char text[16];
    FormatToBuffer(text, sizeof text, "%d", runs + 1);
    WriteSettingString(kSettingsCurrentUser, "Settings", "KlangorRuns", text);
}

void MainDialog::StepLogoBackgrounds()
{
    logoFacet.CreateLogoBackgrounds();
    RunHookedStep(10);
}

void MainDialog::StepTitle()
{
    creationFacet.infoBarSuggestion = 27;
    servicesFacet.SetWindowTitle();
}

void MainDialog::StepWindowLook()
{
    RunHookedStep(12);
}

void MainDialog::StepDiscNotifications()
{
    if (deviceNotifyPort)
        return;
    devicesFacet.deviceMonitor = std::make_unique<platform::DeviceMonitor>(
        [this](const platform::DeviceNotice& notice) { devicesFacet.OnDeviceNotice(notice); });
    // Discs reach the window through the observer, which sees the drives'
    // first reports only when it is in place before the monitor starts.
    devicesFacet.discObserver.Start(this, devicesFacet.deviceMonitor.get());
    devicesFacet.discObserver.mediaInsertedCommand = 222;
    devicesFacet.discObserver.mediaRemovedCommand = 223;
    // Without udev there are no device notices; creation goes on.
    devicesFacet.deviceMonitor->Start();
    deviceNotifyPort = devicesFacet.deviceMonitor.get();
}

void MainDialog::StepSpeechFeature()
{
    creationFacet.speechFeature = IsSpeechAnalyzerFeatureOn();
}

void MainDialog::StepSpectrumAndDrops()
{
    // The spectrum display comes with the status bar.
    filesFacet.InstallFileDrop();
    RunHookedStep(15);
}

void MainDialog::StepTabbedToolBar()
{
    refreshFacet.BuildTabbedToolBar();
    RunHookedStep(16);
}

void MainDialog::StepStatusBarAndPanel()
{
    refreshFacet.BuildStatusBarAndPanel();
    RunHookedStep(17);
}

void MainDialog::StepStartupResets()
{
    WriteSettingInt("Settings", "PlaySpeed", 3);
    WriteSettingInt("Recorder", "Mode", 3);
    WriteSettingInt("Recorder", "WriteMode", 2);
}

void MainDialog::StepTransportTips()
{
    refreshFacet.BuildPlayerPanelButtons();
    RunHookedStep(19);
}

void MainDialog::StepCaptionToolBar()
{
    pasteCommandsFacet.BuildCaptionToolBar();
    RunHookedStep(20);
}

void MainDialog::StepMouseHandler()
{
    RunHookedStep(21);
}

void MainDialog::StepAutoArrange()
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", value);
    CheckMenuItem(5004, value[0] && value[0] != '0');
}

void MainDialog::StepTabButtons()
{
    refreshFacet.BuildTabButtons();
    RunHookedStep(23);
}

void MainDialog::StepPlayback()
{
    // The playback device opens in the hooked part; the volume follows.
    RunHookedStep(24);
    refreshFacet.ApplyStoredVolume();
}

void MainDialog::StepPlaySpeedMenus()
{
    RunHookedStep(25);
}

void MainDialog::StepListenerLinks()
{
    RunHookedStep(26);
}

void MainDialog::StepSideBar()
{
    furnitureFacet.BuildSideBarContent();
    RunHookedStep(27);
}

void MainDialog::StepClipboard()
{
    if (GetClipboardPasteboard())
        SetClipboardPromiseKeeper(this);
    if (!devicesFacet.clipboardWatcher) {
        devicesFacet.clipboardWatcher = std::make_unique<LCocoaPasteBoard>([this] { ReservedE(); });
        devicesFacet.clipboardWatcher->ScheduleEventMonitorHandle();
    }
}

void MainDialog::StepKeyboardMacros()
{
    if (view)
        InstallKeyHandler();
    pasteCommandsFacet.LoadMacroKeys();
    RunHookedStep(29);
}

void MainDialog::StepRefresh()
{
    RunHookedStep(30);
}

void MainDialog::StepHelpMenu()
{
    creationFacet.helpLinks = {{"Video Tutorials", "klangor/tutorial"}};
    creationFacet.helpLinkCount = 0; // no help menu lists them yet; the Help menu came with the menu bar
}

void MainDialog::StepAssistantBar()
{
    RunHookedStep(32);
}

void MainDialog::StepTimer()
{
    RunHookedStep(33);
}

void MainDialog::StepJoinSubmenu()
{
    RunHookedStep(34);
}

void MainDialog::StepAudioDevices()
{
    creationFacet.audioDeviceNotices = true;
}

void MainDialog::StepCrossfadeReset()
{
    WriteSettingInt("CrossFadeToClip", "TempCancel", 0);
}

void MainDialog::StepSpeechMenuItems()
{
    if (creationFacet.speechFeature)
        return;
    for (int32_t id : {7016, 7017}) {
        RemoveMenuItem(id);
        creationFacet.removedMenuItems.push_back(id);
    }
}

void MainDialog::StepPreroll()
{
    WriteSettingString(kSettingsCurrentUser, "Recorder", "Preroll", "0");
}

void MainDialog::StepMenuDelegate()
{
    if (!creationFacet.menuDelegate && mainMenu)
        creationFacet.menuDelegate = InstallMainMenuDelegate(this, 1062);
}

void MainDialog::StepRecentFiles()
{
    creationFacet.recentFiles.clear();
    for (unsigned i = 0; i <= 9; ++i) {
        char name[16];
        FormatToBuffer(name, sizeof name, "File%u", i);
        LStringLongTemplate<char> value;
        ReadSettingLongString(kSettingsCurrentUser, "RecentFileList", name, "", &value);
        if (!value.IsEmpty())
            creationFacet.recentFiles.emplace_back(value.Text());
    }
    // The record merges the desktop's documents in from now on.
    RecentFileRecord& record = MainRecentFileRecord();
    if (!record.IsBoundTo(this))
        record.Bind(this);
    record.RefreshMenus();
}

void MainDialog::StepAppActivation()
{
    creationFacet.activationCommand = 220;
}

void MainDialog::StepStartingTab()
{
    refreshFacet.FinishToolBarTabs();
    RunHookedStep(42);
}

void MainDialog::StepRedraw()
{
    if (view)
        view->SetNeedsDisplay(true);
}

void MainDialog::StepStartupCount()
{
    IncrementUsageCounter("startup");
}
