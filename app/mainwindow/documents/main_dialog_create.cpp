// The main window's creation: its steps in their order.

#include "app/mainwindow/documents/main_dialog_creation_steps.h"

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

// Builds the main window by running a fixed table of steps, each a static function that receives
// the window. Create walks the table from top to bottom, and the steps hand results on through the
// window's creation facet: the presets scanned in step 7 feed the command table of step 8, and the
// speech flag read in step 14 decides step 37. Steps with contents owned elsewhere call RunHooked,
// which forwards their number to the one hook held here. The hook has to be installed before
// Create runs, since a null hook turns those parts into no-ops.
void (*MainDialogCreationSteps::stepHook)(MainDialog* window, int step) = nullptr;


// The number is the hook's only way to tell the steps apart. Each caller passes it as a literal,
// so renumbering a row of kSteps means changing the literal in that step's function too.
void MainDialogCreationSteps::RunHooked(MainDialog& w, int step)
{
    if (stepHook)
        stepHook(&w, step);
}

// The position in the array decides when a step runs; the number only labels it in the trace. The
// size is fixed: an extra row does not compile, while a missing one leaves a last entry with a
// null function pointer that Create would call.
const MainDialogCreationSteps::Step MainDialogCreationSteps::kSteps[44] = {
    {1, "tool-bar row patch", &MainDialogCreationSteps::StepToolBarRowPatch},
    {2, "analyzer flags", &MainDialogCreationSteps::StepAnalyzerFlags},
    {3, "analyzers", &MainDialogCreationSteps::StepStartAnalyzers},
    {4, "analysis listener", &MainDialogCreationSteps::StepAnalysisListener},
    {5, "posted-event binding", &MainDialogCreationSteps::StepPostedEventBinding},
    {6, "menu bar", &MainDialogCreationSteps::StepMenuBar},
    {7, "effect submenus", &MainDialogCreationSteps::StepEffectSubmenus},
    {8, "command table", &MainDialogCreationSteps::StepCommandTable},
    {9, "run counter", &MainDialogCreationSteps::StepRunCounter},
    {10, "logo backgrounds", &MainDialogCreationSteps::StepLogoBackgrounds},
    {11, "title", &MainDialogCreationSteps::StepTitle},
    {12, "window look", &MainDialogCreationSteps::StepWindowLook},
    {13, "disc notifications", &MainDialogCreationSteps::StepDiscNotifications},
    {14, "speech feature", &MainDialogCreationSteps::StepSpeechFeature},
    {15, "spectrum display and drops", &MainDialogCreationSteps::StepSpectrumAndDrops},
    {16, "tabbed tool bar", &MainDialogCreationSteps::StepTabbedToolBar},
    {17, "status bar and player panel", &MainDialogCreationSteps::StepStatusBarAndPanel},
    {18, "start-up resets", &MainDialogCreationSteps::StepStartupResets},
    {19, "transport tool tips", &MainDialogCreationSteps::StepTransportTips},
    {20, "caption tool bar", &MainDialogCreationSteps::StepCaptionToolBar},
    {21, "window mouse handler", &MainDialogCreationSteps::StepMouseHandler},
    {22, "auto-arrange item", &MainDialogCreationSteps::StepAutoArrange},
    {23, "tab buttons", &MainDialogCreationSteps::StepTabButtons},
    {24, "playback", &MainDialogCreationSteps::StepPlayback},
    {25, "play-speed menus", &MainDialogCreationSteps::StepPlaySpeedMenus},
    {26, "listener links", &MainDialogCreationSteps::StepListenerLinks},
    {27, "side bar", &MainDialogCreationSteps::StepSideBar},
    {28, "clipboard", &MainDialogCreationSteps::StepClipboard},
    {29, "keyboard macros", &MainDialogCreationSteps::StepKeyboardMacros},
    {30, "refresh", &MainDialogCreationSteps::StepRefresh},
    {31, "help menu", &MainDialogCreationSteps::StepHelpMenu},
    {32, "assistant bar", &MainDialogCreationSteps::StepAssistantBar},
    {33, "timer 7", &MainDialogCreationSteps::StepTimer},
    {34, "join submenu", &MainDialogCreationSteps::StepJoinSubmenu},
    {35, "audio devices", &MainDialogCreationSteps::StepAudioDevices},
    {36, "crossfade cancel reset", &MainDialogCreationSteps::StepCrossfadeReset},
    {37, "speech menu items", &MainDialogCreationSteps::StepSpeechMenuItems},
    {38, "pre-roll reset", &MainDialogCreationSteps::StepPreroll},
    {39, "menu delegate", &MainDialogCreationSteps::StepMenuDelegate},
    {40, "recent files", &MainDialogCreationSteps::StepRecentFiles},
    {41, "application activation", &MainDialogCreationSteps::StepAppActivation},
    {42, "starting tab", &MainDialogCreationSteps::StepStartingTab},
    {43, "redraw", &MainDialogCreationSteps::StepRedraw},
    {44, "start count", &MainDialogCreationSteps::StepStartupCount},
};

// Steps return nothing, so one that finds its work impossible simply returns and the next one
// still runs.
void MainDialog::Create()
{
    SetTitle("Klangor");
    // Clearing first keeps the trace to the latest run instead of adding to an earlier one.
    creationFacet.creationTrace.clear();
    for (const MainDialogCreationSteps::Step& step : MainDialogCreationSteps::kSteps) {
        // Noted before the step runs, so if a step never finishes, the last number in the trace is
        // the one that was under way.
        creationFacet.creationTrace.push_back(step.number);
        step.run(*this);
    }
}

void MainDialogCreationSteps::StepToolBarRowPatch(MainDialog& w)
{
    // The "Home" rows change with the variant; the tab tables come with the tool bar.
    (void)IsFeatureVariantOn("XMuf");
    RunHooked(w, 1);
}

// The flags are reset before step 3 starts the analyzers, so the reset cannot undo what that start
// sets.
void MainDialogCreationSteps::StepAnalyzerFlags(MainDialog& w)
{
    ResetAnalyzerFlags();
}

void MainDialogCreationSteps::StepStartAnalyzers(MainDialog& w)
{
    // The audio library asks the shell's variants through this seam.
    SetSpeechFeatureVariantTest(IsFeatureVariantOn);
    // The speech analyzer's engines: component installation, the system
    // recognizer and the neural one.
    InstallSpeechEngines();
    // Comes last so that the variant test and the engines are already in place when the analyzers
    // start.
    StartAnalyzers();
}

// Results are addressed to the window's event handler record, not to the window itself, so a
// record has to be there first. This step runs ahead of the posted-event binding and therefore
// registers the window itself when the lookup finds nothing.
void MainDialogCreationSteps::StepAnalysisListener(MainDialog& w)
{
    LIOSEventHandlerRecord* record = FindWindowEventHandler(&w);
    if (!record) {
        RegisterWindowEventHandler(&w, &w);
        // Looked up again because the listener needs the record that the registration has just
        // made.
        record = FindWindowEventHandler(&w);
    }
    // Under the listener list's own mutex.
    AddAnalysisListener(record, kAnalysisResultCommand);
}

void MainDialogCreationSteps::StepPostedEventBinding(MainDialog& w)
{
    // Three cases: no record gets a registration, a record without a handler gets this window, and
    // a record that already has a handler keeps it. After step 4 a record is normally found.
    LIOSEventHandlerRecord* record = FindWindowEventHandler(&w);
    if (!record)
        RegisterWindowEventHandler(&w, &w);
    else if (!record->handler)
        record->handler = &w;
    SetMainWindow(&w);
}

void MainDialogCreationSteps::StepMenuBar(MainDialog& w)
{
    w.CreateApplicationMenus();
    w.menubarFacet.BuildMenuBar();
    // Counted after both build calls; a window without a main menu counts 0.
    w.creationFacet.menuItemCount = w.mainMenu ? uint64_t(w.mainMenu->ItemCount()) : 0;
}

void MainDialogCreationSteps::StepEffectSubmenus(MainDialog& w)
{
    // A folder set on the facet before creation wins over the shared one. The scan has to be done
    // before step 8, which builds its table from these presets.
    const std::string folder = w.creationFacet.presetFolder.empty() ? GetVoicePresetFolder() : w.creationFacet.presetFolder;
    ScanVoicePresets(folder.c_str(), &w.creationFacet.voicePresets);
    // The voice, speed-and-pitch and effects submenus come with the effect menus.
    RunHooked(w, 7);
}

void MainDialogCreationSteps::StepCommandTable(MainDialog& w)
{
    CommandTableOptions options;
    options.musicWithAudioSync = IsFeatureVariantOn("Nslk");
    options.oneClickMaster = ChooseFeatureVariant("KLANGOROneclickmasteron", "KLANGOROneclickmasteroff");
    options.removeClipping = IsFeatureVariantOn("ED7d");
    const std::vector<LKeyToCommandMap> keys = MainWindowShortcutKeys();
    // The options hold only a pointer into the local vector, so keys must stay alive and unchanged
    // until BuildCommandTable returns.
    options.keys = keys.data();
    options.keyCount = keys.size();
    w.creationFacet.commandTable = BuildCommandTable(w.creationFacet.voicePresets, options);
    for (KRContextMenuItem& row : w.creationFacet.commandTable)
        row.shortcut[sizeof row.shortcut - 1] = 0;
    // Works on the finished table, so it has to follow the build; the flags it answers are kept
    // beside the table.
    w.creationFacet.selectionMenuFlags = RestoreSelectionMenuCommands(w.creationFacet.commandTable);
    w.dispatchFacet.Neighbours().ReloadRecentEffectItems();
    // The waveform's quick menu names its recent and chosen commands from the table.
    w.eventsFacet.InstallQuickMenuCommandSource();
}

void MainDialogCreationSteps::StepRunCounter(MainDialog& w)
{
    // It paces what a person is offered; a script's runs are not theirs.
    if (IsUnattendedRun())
        return;
    // A missing setting reads as 0, so the first counted run stores 1 and the next one 2.
    const int32_t runs = ReadSettingInt("Settings", "KlangorRuns", 0);
    // Sixteen bytes are enough for any 32-bit number: at most 11 characters with the sign, plus
    // the terminator.
    char text[16];
    FormatToBuffer(text, sizeof text, "%d", runs + 1);
    WriteSettingString(kSettingsCurrentUser, "Settings", "KlangorRuns", text);
}

void MainDialogCreationSteps::StepLogoBackgrounds(MainDialog& w)
{
    w.logoFacet.CreateLogoBackgrounds();
    RunHooked(w, 10);
}

void MainDialogCreationSteps::StepTitle(MainDialog& w)
{
    w.creationFacet.infoBarSuggestion = 27;
    w.servicesFacet.SetWindowTitle();
}

void MainDialogCreationSteps::StepWindowLook(MainDialog& w)
{
    RunHooked(w, 12);
}

void MainDialogCreationSteps::StepDiscNotifications(MainDialog& w)
{
    // The port doubles as the mark that this step is done. Running it again must not replace the
    // monitor, because the observer was started with a pointer to it.
    if (w.deviceNotifyPort)
        return;
    w.devicesFacet.deviceMonitor = std::make_unique<platform::DeviceMonitor>(
        [&w](const platform::DeviceNotice& notice) { w.devicesFacet.OnDeviceNotice(notice); });
    // Discs reach the window through the observer, which sees the drives'
    // first reports only when it is in place before the monitor starts.
    w.devicesFacet.discObserver.Start(&w, w.devicesFacet.deviceMonitor.get());
    // Both command numbers are set before the monitor starts, so the first reports already find
    // them.
    w.devicesFacet.discObserver.mediaInsertedCommand = 222;
    w.devicesFacet.discObserver.mediaRemovedCommand = 223;
    // Without udev there are no device notices; creation goes on.
    w.devicesFacet.deviceMonitor->Start();
    // A plain pointer; the devices facet owns the monitor. It is set whatever came of the start,
    // so a repeated step does not try again.
    w.deviceNotifyPort = w.devicesFacet.deviceMonitor.get();
}

void MainDialogCreationSteps::StepSpeechFeature(MainDialog& w)
{
    // Read once and kept; step 37 goes by this stored value and does not ask again.
    w.creationFacet.speechFeature = IsSpeechAnalyzerFeatureOn();
}

void MainDialogCreationSteps::StepSpectrumAndDrops(MainDialog& w)
{
    // The spectrum display comes with the status bar.
    w.filesFacet.InstallFileDrop();
    RunHooked(w, 15);
}

void MainDialogCreationSteps::StepTabbedToolBar(MainDialog& w)
{
    w.refreshFacet.BuildTabbedToolBar();
    RunHooked(w, 16);
}

void MainDialogCreationSteps::StepStatusBarAndPanel(MainDialog& w)
{
    w.refreshFacet.BuildStatusBarAndPanel();
    RunHooked(w, 17);
}

void MainDialogCreationSteps::StepStartupResets(MainDialog& w)
{
    // Overwrites whatever the last session stored, so these three settings do not carry over from
    // one start to the next.
    WriteSettingInt("Settings", "PlaySpeed", 3);
    WriteSettingInt("Recorder", "Mode", 3);
    WriteSettingInt("Recorder", "WriteMode", 2);
}

void MainDialogCreationSteps::StepTransportTips(MainDialog& w)
{
    w.refreshFacet.BuildPlayerPanelButtons();
    RunHooked(w, 19);
}

void MainDialogCreationSteps::StepCaptionToolBar(MainDialog& w)
{
    w.pasteCommandsFacet.BuildCaptionToolBar();
    RunHooked(w, 20);
}

void MainDialogCreationSteps::StepMouseHandler(MainDialog& w)
{
    RunHooked(w, 21);
}

void MainDialogCreationSteps::StepAutoArrange(MainDialog& w)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", value);
    // Only the first character counts: an empty value or "0" leaves the item unchecked, "1" checks
    // it, and "01" would leave it unchecked.
    w.CheckMenuItem(5004, value[0] && value[0] != '0');
}

void MainDialogCreationSteps::StepTabButtons(MainDialog& w)
{
    w.refreshFacet.BuildTabButtons();
    RunHooked(w, 23);
}

void MainDialogCreationSteps::StepPlayback(MainDialog& w)
{
    // The playback device opens in the hooked part; the volume follows.
    RunHooked(w, 24);
    w.refreshFacet.ApplyStoredVolume();
}

void MainDialogCreationSteps::StepPlaySpeedMenus(MainDialog& w)
{
    RunHooked(w, 25);
}

void MainDialogCreationSteps::StepListenerLinks(MainDialog& w)
{
    RunHooked(w, 26);
}

void MainDialogCreationSteps::StepSideBar(MainDialog& w)
{
    w.furnitureFacet.BuildSideBarContent();
    RunHooked(w, 27);
}

void MainDialogCreationSteps::StepClipboard(MainDialog& w)
{
    if (GetClipboardPasteboard())
        SetClipboardPromiseKeeper(&w.devicesFacet.clipboardPromise);
    // Made only once, and also when there is no pasteboard for the promise keeper above. The
    // callback holds the window by reference, so the watcher must not outlive it.
    if (!w.devicesFacet.clipboardWatcher) {
        w.devicesFacet.clipboardWatcher = std::make_unique<LCocoaPasteBoard>([&w] { w.devicesFacet.ReservedE(); });
        w.devicesFacet.clipboardWatcher->ScheduleEventMonitorHandle();
    }
}

void MainDialogCreationSteps::StepKeyboardMacros(MainDialog& w)
{
    // Without a view no key handler is installed, but the macro keys are still loaded.
    if (w.view)
        w.keysFacet.InstallKeyHandler();
    w.pasteCommandsFacet.LoadMacroKeys();
    RunHooked(w, 29);
}

void MainDialogCreationSteps::StepRefresh(MainDialog& w)
{
    RunHooked(w, 30);
}

void MainDialogCreationSteps::StepHelpMenu(MainDialog& w)
{
    w.creationFacet.helpLinks = {{"Video Tutorials", "klangor/tutorial"}};
    w.creationFacet.helpLinkCount = 0; // no help menu lists them yet; the Help menu came with the menu bar
}

void MainDialogCreationSteps::StepAssistantBar(MainDialog& w)
{
    RunHooked(w, 32);
}

void MainDialogCreationSteps::StepTimer(MainDialog& w)
{
    RunHooked(w, 33);
}

void MainDialogCreationSteps::StepJoinSubmenu(MainDialog& w)
{
    RunHooked(w, 34);
}

void MainDialogCreationSteps::StepAudioDevices(MainDialog& w)
{
    w.creationFacet.audioDeviceNotices = true;
}

void MainDialogCreationSteps::StepCrossfadeReset(MainDialog& w)
{
    // Clears a cancel mark left in the settings by an earlier session.
    WriteSettingInt("CrossFadeToClip", "TempCancel", 0);
}

void MainDialogCreationSteps::StepSpeechMenuItems(MainDialog& w)
{
    // Needs the flag from step 14 and the menus from step 6. With the feature on, both items stay
    // and nothing is recorded.
    if (w.creationFacet.speechFeature)
        return;
    for (int32_t id : {7016, 7017}) {
        w.RemoveMenuItem(id);
        w.creationFacet.removedMenuItems.push_back(id);
    }
}

void MainDialogCreationSteps::StepPreroll(MainDialog& w)
{
    // Goes back to 0 at each creation, so an earlier session's pre-roll is not kept.
    WriteSettingString(kSettingsCurrentUser, "Recorder", "Preroll", "0");
}

void MainDialogCreationSteps::StepMenuDelegate(MainDialog& w)
{
    // A delegate already installed is kept. Without a main menu from step 6 the member stays null.
    if (!w.creationFacet.menuDelegate && w.mainMenu)
        w.creationFacet.menuDelegate = InstallMainMenuDelegate(&w, 1062);
}

void MainDialogCreationSteps::StepRecentFiles(MainDialog& w)
{
    w.creationFacet.ReloadRecentFiles();
}

// Reads the ten slots File0 to File9 in order and skips the empty ones, so an index in the list
// need not match its slot: with File0 and File2 set and File1 empty, File2's path lands at index
// 1. Clearing first lets a refresh call this again without doubling entries.
void MainDialogCreationFacet::ReloadRecentFiles()
{
    recentFiles.clear();
    for (unsigned i = 0; i <= 9; ++i) {
        char name[16];
        FormatToBuffer(name, sizeof name, "File%u", i);
        // A fresh string for each slot, so a path from the slot before cannot linger; the list
        // keeps its own copy of the text.
        LStringLongTemplate<char> value;
        ReadSettingLongString(kSettingsCurrentUser, "RecentFileList", name, "", &value);
        if (!value.IsEmpty())
            recentFiles.emplace_back(value.Text());
    }
    // The record merges the desktop's documents in from now on.
    RecentFileRecord& record = MainRecentFileRecord();
    // Binding happens on the first call for this window only; later calls go straight to
    // rebuilding the menus.
    if (!record.IsBoundTo(&window_))
        record.Bind(&window_);
    record.RefreshMenus();
}

void MainDialogCreationSteps::StepAppActivation(MainDialog& w)
{
    w.creationFacet.activationCommand = 220;
}

void MainDialogCreationSteps::StepStartingTab(MainDialog& w)
{
    // Needs the tabbed tool bar that step 16 built.
    w.refreshFacet.FinishToolBarTabs();
    RunHooked(w, 42);
}

void MainDialogCreationSteps::StepRedraw(MainDialog& w)
{
    // Asked for near the end, so one repaint can show what the steps before it changed. A window
    // without a view has nothing to redraw.
    if (w.view)
        w.view->SetNeedsDisplay(true);
}

// Last in the table, so a start is counted only once the other steps have returned.
void MainDialogCreationSteps::StepStartupCount(MainDialog& w)
{
    IncrementUsageCounter("startup");
}
