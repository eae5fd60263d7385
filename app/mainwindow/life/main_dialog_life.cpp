// The main window's life after creation: what runs once it is on screen,
// the close query, and the shut-down that keeps the clipboard, stops the
// background threads and saves the volume.

#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/life/main_dialog_life_facet.h"
#include "app/mainwindow/documents/main_dialog_cmdline_facet.h"
#include "app/mainwindow/speech/speech_commands.h"
#include "app/mainwindow/events/main_dialog_notifications_facet.h"

#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "app/mainwindow/events/notice_poller.h"
#include "app/mainwindow/events/tool_windows.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/frame/main_dialog_layout_facet.h"
#include "app/mainwindow/furniture/help_overlay.h"
#include "app/mainwindow/guide/assistant_bar_owner.h"
#include "app/mainwindow/transport/transport_calls.h"
#include "app/mainwindow/guide/main_dialog_start_screen_facet.h"
#include "audio/analysis/analyzer_thread.h"
#include "core/files/text_readers.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/files/file_names.h"
#include "editor/furniture/assistant/assistant_bar.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "platform/ui/clipboard.h"
#include "toolkit/controls/explorer_bar.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <cstring>

std::vector<std::string>* MainDialogLifeFacet::lifeTrace = nullptr;
bool MainDialogLifeFacet::helpOverlayTried = false;

namespace {

constexpr int32_t kVolumeSlider = 11100;
constexpr int32_t kTutorialButton = 1092;
// One turn of the progress window's session per this many keyword fields.
constexpr int kFieldsPerStep = 17;

void Note(const char* step)
{
    if (MainDialogLifeFacet::lifeTrace)
        MainDialogLifeFacet::lifeTrace->push_back(step);
}

// *set*: non-empty and not beginning with '0'.
bool IsSet(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] && value[0] != '0';
}

} // namespace

MainDialogLifeFacet::MainDialogLifeFacet(LDocumentHostMainWindow& window, MainDialogLifeHost& host,
                                         MainDialogDocuments& documents, MainDialogFurnitureFacet& furniture,
                                         MainDialogNotificationsFacet& notifications, KREditorFrame& frame,
                                         Neighbours neighbours, std::weak_ptr<int> alive)
    : window_(window), host_(host), documents_(documents), furniture_(furniture), notifications_(notifications),
      frame_(frame), facets_(neighbours), alive_(std::move(alive))
{
}

std::list<KRFeaturedItem> MainDialogLifeFacet::DefaultFeaturedItems()
{
    struct Row
    {
        int32_t command;
        const char* title;
        const char* description;
        const char* keywords;
        int8_t score;
        int16_t image, hoverImage;
    };
    // Negative scores keep this order among items no keyword lifts.
    static const Row kRows[] = {
        {4066, "Remove Vocals", "Use Vocal Reducer to reduce vocals in your audio.", "removevocals", -1,
         pictures::kRemoveVocalsTile, pictures::kRemoveVocalsTileHover},
        {7003, "Convert Files", "Batch Process Multiple Files", "", -2, pictures::kConvertFilesTile,
         pictures::kConvertFilesTileHover},
        {1007, "Load CD", "Load an Audio File From CD", "", -3, pictures::kLoadCDTile, pictures::kLoadCDTileHover},
        {1001, "Create File", "Create a Blank File", "", -4, 0, 0},
    };
    std::list<KRFeaturedItem> items;
    for (const Row& row : kRows) {
        KRFeaturedItem item;
        item.command = row.command;
        item.title = row.title;
        item.description = row.description;
        item.keywords = row.keywords;
        item.score = row.score;
        item.image = row.image;
        item.hoverImage = row.hoverImage;
        items.push_back(item);
    }
    return items;
}

bool CompareFeaturedItemsByScore(const KRFeaturedItem& a, const KRFeaturedItem& b)
{
    return a.score > b.score;
}

bool MainDialogLifeFacet::RankFeaturedItems(std::list<KRFeaturedItem>* items, const char* kw,
                                            LTaskContext* task)
{
    if (!kw)
        kw = "";
    bool cancelled = false;
    int fields = 0;
    for (KRFeaturedItem& item : *items) {
        LCsvParser parser;
        for (parser.Begin(item.keywords); !parser.AtEnd() && !cancelled; parser.NextField()) {
            // An empty field ("a,,b") is in every text and says nothing.
            if (parser.Field()[0] && std::strstr(kw, parser.Field())) {
                if (item.score < 0)
                    item.score = 0;
                if (item.score < INT8_MAX)
                    ++item.score;
            }
            if (++fields % kFieldsPerStep == 0 && task && task->IsCancelled())
                cancelled = true;
        }
        if (cancelled)
            break;
    }
    if (items->size() >= 2)
        items->sort(CompareFeaturedItemsByScore);
    return !cancelled;
}

void MainDialogLifeFacet::RankFeaturedItemsWithProgress()
{
    char kw[260];
    ReadRefDataValue("kw", kw);
    LTaskWorker progress(&window_, "Initializing features", 0);
    const bool shown = window_.view && progress.CreateProgressWindow(window_.view.get());
    if (shown)
        progress.BeginProgress();
    RankFeaturedItems(&facets_.startScreen.featuredItems, kw, shown ? static_cast<LTaskContext*>(&progress) : nullptr);
    if (shown)
        progress.EndProgress();
}

void MainDialogLifeFacet::ShowTutorialCallout()
{
    int tab = 0, button = 0;
    LTabbedToolBarModel* toolBarModel = facets_.refresh.toolBarModel.get();
    if (toolBarModel && toolBarModel->FindButton(kTutorialButton, &tab, &button)) {
        // A copy: showing the callout may switch tabs and relay the buttons.
        const std::string label = toolBarModel->tabs[size_t(tab)].buttons[size_t(button)].label;
        host_.ShowToolbarButtonCallout(kTutorialButton, tab, label.c_str());
        return;
    }
    host_.ShowToolbarButtonCallout(kTutorialButton, 0, "");
}

void MainDialogLifeFacet::OnReady()
{
    // 1. The previous run's work, after an unclean end.
    workRestored = false;
    facets_.cmdline.Dialogs().OfferCrashRecovery();
    const bool restored = workRestored;
    Note("crash recovery");

    // 2. The help overlay on the first three runs of an installation that
    // has not been used for real yet; tried once per process. "Runs" counts
    // the runs that ended by a quit (the quit's counters write it), so this
    // run is number Runs + 1.
    const int32_t runs = ReadSettingInt("Settings", "Runs", 0);
    if (!IsSet("HelpOverlay", "IsClipAddedSinceInstall") &&
        !IsSet("HelpOverlay", "IsProjectOpenedSinceInstall") && runs + 1 <= kHelpOverlayRuns) {
        if (!helpOverlayTried) {
            helpOverlayTried = true;
            // Over the window's content only: here the window's title and
            // menu bars are inside it, and a press on a menu must reach the
            // menu, as it would with the menu bar outside the window.
            int width = 0, height = 0, x = 0, y = 0;
            window_.GetSize(&width, &height);
            window_.ClientToScreen(0, 0, &x, &y);
            MainDialogHelpOverlay& overlay = helpOverlay_ ? *helpOverlay_ : furniture_;
            helpOverlayHeld = overlay.ShowHelpOverlay(width, height, x, y);
            Note("help overlay");
        }
    }

    // 3.
    if (!restored && !helpOverlayHeld) {
        facets_.startScreen.ShowStartScreen();
        Note("start screen");
    }

    // 4. The cache ids on disk, off the main thread.
    scanCacheThread.Start(kThreadPriorityLow);
    Note("cache scan");

    // 5.
    facets_.layout.RelayoutForCommandBar();

    // 6.
    RankFeaturedItemsWithProgress();
    Note("featured");

    // 7. Without the start screen an untouched empty file waits behind the
    // hidden document area; the next New or Open takes its place.
    if (!facets_.startScreen.startScreenView) {
        facets_.clipboard.NewFileIfNoneOpen();
        Note("empty file");
    }

    // 8.
    facets_.transport.CallTransport(MainDialogTransportCalls::TransportCall::kStartRecordStandby, 0);

    // 9. The very first run points at the tutorial.
    if (runs <= 0) {
        ShowTutorialCallout();
        Note("callout");
    }

    // 10. The maker's notices, a few minutes from now on a thread of their
    // own; the teardown stops it.
    StartNotificationPoller(&window_, alive_);
    Note("notice poller");
}

bool MainDialogLifeFacet::CanClose()
{
    // Without a project file there is no project to save: only the files are asked about.
    if (!facets_.files.project.path.empty() && !facets_.save.PromptSaveProject(false)) {
        RecordUsageChoice("CmCancel", 1);
        return false;
    }
    if (!facets_.save.CloseAll()) {
        RecordUsageChoice("CmCancel", 2);
        return false;
    }
    // Close All leaves a hidden document area alone.
    if (documents_.IsDocumentAreaHidden())
        facets_.save.CloseTabbedWindow(documents_.ActiveContainer());
    RecordUsageChoice("CmCancel", 0);
    return true;
}

int MainDialogLifeFacet::VolumeSettingForLevel(int level, int minimum, int maximum, int range)
{
    int v = level * range / 100 + minimum;
    v = std::clamp(v, minimum, std::max(minimum, maximum));
    v = std::clamp(v, -127, 127);
    // The lowest position is silence, whatever the slider's floor.
    return v == minimum ? -127 : v;
}

int MainDialogLifeFacet::VolumeSliderPosition()
{
    if (window_.view && LControl::Find(window_.view.get(), kVolumeSlider))
        return LVolumeSlider::GetLevel(window_.view.get(), kVolumeSlider);
    const int8_t playerVolumeDb = facets_.refresh.playerVolumeDb, volumeMinimumDb = facets_.refresh.volumeMinimumDb;
    return playerVolumeDb > volumeMinimumDb
               ? MainDialogRefreshFacet::VolumeSliderLevel(playerVolumeDb, volumeMinimumDb, facets_.refresh.volumeMaximumDb)
               : 0;
}

void MainDialogLifeFacet::RunShutdown()
{
    if (shutdownDone)
        return;
    shutdownDone = true;

    // The bars go first: nothing after this lays them out or paints them.
    LAssistantBar* assistantBar = facets_.assistantBar.AssistantBarIfMade();
    if (assistantBar && assistantBar->view)
        assistantBar->DestroyWindow();
    furniture_.DestroySideBarView();

    // Promised clipboard data is made now, while the keeper (this window)
    // still answers; afterwards nobody could.
    platform::Pasteboard::General().StoreForOtherPrograms();
    Note("clipboard");

    // The ring's clips hold cache files: released last to first.
    LAudioClipboardRing& ring = GetAudioClipboardRing();
    for (int i = kClipboardRingSize - 1; i >= 0; --i)
        ring.slots[i] = LCutListAudio();
    ring.writeIndex = 0;
    ring.lastWritten = -1;
    ring.count = 0;
    Note("clipboard ring");

    if (!frame_.EditorProject().GetProject()->documents.empty() && !documents_.IsDocumentAreaHidden())
        facets_.frame.autoSave.flag = true;

    host_.StopTransport(false);
    Note("transport");

    // The Navigate Speech worker is told to stop before the window goes.
    if (facets_.toolWindows.SpeechWindow() != nullptr) {
        facets_.speech.CloseSpeechNavigator();
        Note("speech window");
    }

    notifications_.timers.KillAllTimers();
    if (LSoundPlayer* player = notifications_.player.get())
        player->listener = player;
    if (auto* base = dynamic_cast<LCocoaViewBase*>(window_.view.get()))
        base->SetDragDropHandler(nullptr);
    Note("timers");

    char text[16];
    const int8_t volumeMinimumDb = facets_.refresh.volumeMinimumDb, volumeMaximumDb = facets_.refresh.volumeMaximumDb;
    FormatToBuffer(text, sizeof text, "%d",
                   VolumeSettingForLevel(VolumeSliderPosition(), volumeMinimumDb, volumeMaximumDb,
                                         volumeMaximumDb - volumeMinimumDb));
    WriteSettingString(kSettingsCurrentUser, "Player", "Volume", text);
    Note("volume");

    if (IsSet("Settings", "bZoomTypeChanged"))
        RecordUsageChoice("bZoomToM", IsSet("Settings", "bZoomToMouse") ? 1 : 0);

    // Message delivery threads read the list: removed under its lock.
    if (LIOSEventHandlerRecord* record = FindWindowEventHandler(&window_)) {
        RemoveAnalysisListener(record);
        UnregisterWindowEventHandler(&window_);
    }
    Note("message list");

    // Every analyzer asked first, then each joined: they end side by side.
    TheAnalyzerManager().StopAll();
    Note("analyzers");
    scanCacheThread.StopAndWait();
    Note("cache scan");

    // The stand-by input meter's recorder, then a sink a recording left.
    host_.StopRecordStandby();
    notifications_.recordingSink.Reset();

    // The run counter the first-run steps read is kept by the quit's
    // counting (a run counts once it ends, so the first run reads 0).
    IncrementUsageCounter("shutdown");
    Note("shutdown");
}
