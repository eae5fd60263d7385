// The main window's command-state refresh: after every command it recomputes
// from the active document which menu items and tool-bar buttons are enabled,
// which are ticked, one button's hidden state, one item's title, and rebuilds
// the three submenus that depend on the active file. It keeps no table of its
// own; each rule names its ids.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/documents/untouched_file.h"

#include "app/mainwindow/dispatch/command_state.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/type_analyzer.h"
#include "audio/storage/audinfo.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/system_info.h"
#include "core/text/formatter.h"
#include "editor/commands/fades/fade_dialogs.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/menus/tabbed_tool_bar.h"
#include "toolkit/window/transfer/clipboard.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// An absent value counts as on.
bool SettingOn(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != '0';
}

// An absent or empty value counts as off.
bool SettingSet(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != 0 && value[0] != '0';
}

// Once-per-process answers: -1 not asked yet. Main thread only.
int gManyRuns = -1;
int gVariantVTti = -1;
int gTranscriptVariant = -1;
bool gTutorialTopicHidden = false;

// Tool-bar buttons enabled while the active file holds audio.
const int32_t kToolBarAudioIds[] = {
    kCmdCut, 2004, 2108, 2151, 8001, 2106, 2131,  2010,  2107,  2114, 2008, 2007, 2046, 2130, 2016,
    4019,    7013, 1018, 2024, 2047, 2109, 4001,  4442,  4012,  4009, 4003, 4052, 4023, 4053, 4054,
    4055,    4004, 4005, 4008, 4028, 2068, 2113,  2115,  4021,  4020, 7007, 3026, 2110, 7012, 4046,
    4061,    4029, 4610, 7020, 7029, 7030, 7050,  10006, 10011, 7005, 7011, 7031, 7032, 7033, 7034,
    7035,    7055, 7037, 7038, 2141, 7025, 10007, 1005,  1025,  1010, 1030,
};
static_assert(std::size(kToolBarAudioIds) == 71);

// Menu items enabled exactly while the active file holds audio.
const int32_t kMenuAudioIds[] = {
    1004,  1005,  1006,  1025, 1010, 1008, 1009, 9401,  9402,  kCmdCut, 2004, 2007, 2008, 2010, 9403, 2011,
    2012,  2013,  2014,  2048, 6014, 2016, 2044, 2068,  2030,  2031,    2032, 2025, 2028, 2027, 2029, 2037,
    4043,  2017,  2018,  2019, 2020, 2076, 2055, 2056,  2057,  2058,    4046, 4067, 4024, 4010, 4026, 7009,
    7010,  4009,  4060,  4011, 4045, 4018, 4450, 4047,  4061,  4057,    4058, 2046, 2021, 2052, 2022, 2023,
    2038,  2050,  2026,  1015, 1016, 1017, 1028, 1022,  1024,  1018,    2024, 2033, 2034, 2035, 4001, 4002,
    4619,  4006,  4007,  4051, 4013, 4068, 4069, 4073,  4074,  4602,    4603, 4604, 4605, 4606, 4607, 4608,
    4609,  4022,  4050,  4056, 4008, 4023, 4053, 4054,  4055,  4028,    3026, 3002, 3020, 3003, 3004, 3005,
    3033,  3034,  3035,  3036, 3037, 3038, 119,  112,   3006,  3007,    3012, 3008, 3009, 3010, 3011, 3018,
    3019,  3014,  3015,  3016, 3017, 3024, 3025, 7001,  7005,  7011,    7048, 7051, 7052, 7018, 7019, 10006,
    10007, 10011, 10012, 7013, 4443, 4030, 7027, 7025,  7012,  7028,    4610, 8001, 5005, 5006, 5007, 5008,
    5009,  5010,  5011,  5021, 5012, 5014, 5013, 10010, 10008, 5018,    5019, 5016, 5024, 5015, 5020, 2047,
    5022,  7031,  7032,  7033, 7034, 7035, 7055, 7037,  7038,  7040,    7041, 7042, 7043, 7044,
};
static_assert(std::size(kMenuAudioIds) == 190);

const int32_t kRegionItemIds[] = {8011, 8012, 8013, 8014, 8022, 8023, 8015,
                                  8046, 8045, 8044, 8043, 8042, 8041, 8040};

// What the rules ask of the active file, taken afresh for each group of
// rules: a window closed by a neighbour meanwhile counts as absent from then on.
struct ActiveState
{
    KRFileWindow* window = nullptr;
    KREditDocument* document = nullptr;
    bool w = false;        // an active, not closed file window
    bool wl = false;       // and its container lists windows
    bool hasAudio = false; // and its document is not empty
    bool shown = false;    // and the document area is not hidden
    bool sh = false;       // Wl and Shown
    bool la = false;       // Sh and a non-empty document
    bool hasSel = false;
    bool whole = false;
    bool sep = false; // separate channel editing
    LSoundTime length = 0;
    int channels = 0;
};

} // namespace

bool HasManyRunsSinceInstall()
{
    if (gManyRuns < 0)
        gManyRuns = ReadSettingInt("Settings", "RunsSinceLastInstall", 0) > 5 ? 1 : 0;
    return gManyRuns == 1;
}

bool IsVariantVTtiOn()
{
    if (gVariantVTti < 0)
        gVariantVTti = IsFeatureVariantOn("VTti") ? 1 : 0;
    return gVariantVTti == 1;
}

bool ShouldShowEditMarkersTip()
{
    if (!SettingOn("Settings", "ShowEditMarkers"))
        return false;
    char key[kSettingKeySize];
    MakeSettingKey(key, "Settings", "ShowEditMarkersBbT");
    if (SettingExists(kSettingsCurrentUser, key))
        return false;
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowEditMarkersBbT", "0");
    return true;
}

bool IsTutorialTopicHidden()
{
    return gTutorialTopicHidden;
}

void ResetCommandStateCaches()
{
    gManyRuns = -1;
    gVariantVTti = -1;
    gTranscriptVariant = -1;
    gTutorialTopicHidden = false;
}

MainDialogRefreshFacet::MainDialogRefreshFacet(LMainWindow& window, MainDialogDocuments& documents,
                                               MainDialogToolWindows& toolWindows, Neighbours neighbours)
    : window_(window), documents_(documents), toolWindows_(toolWindows), facets_(neighbours)
{
}

bool MainDialogRefreshFacet::HasOpenContent()
{
    if (!documents_.ContainerList().empty() &&
        !HoldsOnlyUntouchedEmptyFile(documents_.IsDocumentAreaHidden(), documents_.ActiveContainer()))
        return true;
    // A tool window counts while its view lives; side panels join when they land.
    for (LWindow* w :
         {toolWindows_.BookmarkListWindow(), toolWindows_.RegionListWindow(), facets_.windowTabs.historyWindow.get(),
          toolWindows_.LiveFftWindow(), toolWindows_.FftWindow(), toolWindows_.TemporalFftWindow(),
          toolWindows_.EffectChainWindow(), toolWindows_.SpeechWindow()})
        if (w && w->view)
            return true;
    return false;
}

bool MainDialogRefreshFacet::ProjectHasBookmarks()
{
    for (KRTabbedFileWindow* container : documents_.ContainerList())
        for (const auto& w : container->windows)
            if (!w->closing && w->Document() && !w->Document()->bookmarks.empty())
                return true;
    return false;
}

bool MainDialogRefreshFacet::AnyFileHasAudio()
{
    for (KRTabbedFileWindow* container : documents_.ContainerList())
        for (const auto& w : container->windows)
            if (!w->closing && w->Document() && w->Length() > 0)
                return true;
    return false;
}

uint32_t MainDialogRefreshFacet::ClipTypeAtCursor(KRFileWindow* window)
{
    const KREditDocument* document = window ? window->Document() : nullptr;
    if (!document)
        return kAudioTypeUnknown;
    LSoundTime end = 0;
    for (const LCutListSegment& segment : document->sound.GetSegments()) {
        end += segment.length;
        if (document->cursor < end)
            return window->mainView.GetSegmentClipType(segment.id);
    }
    return kAudioTypeUnknown;
}

void MainDialogRefreshFacet::SetClipTypeAtCursor(uint32_t type)
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    const KREditDocument* document = window ? window->Document() : nullptr;
    if (!document)
        return;
    LSoundTime end = 0;
    for (const LCutListSegment& segment : document->sound.GetSegments()) {
        end += segment.length;
        if (document->cursor >= end)
            continue;
        if (WriteAudioTypeClassChunk(segment.id, type)) {
            window->mainView.SetSegmentClipType(segment.id, type);
            window->mainView.Redraw();
        }
        return;
    }
}

void MainDialogRefreshFacet::BuildMuteChannelMenu(LMenu* menu, KRFileWindow* window)
{
    if (!menu || !menu->menu || !window || !window->Document())
        return;
    const int channels = window->Document()->sound.GetChannels();
    const int listed = channels < 31 ? channels : 31; // 4402-4432
    bool anyMuted = false;
    for (int c = 0; c < channels; ++c)
        anyMuted = anyMuted || window->IsChannelMuted(uint8_t(c));
    LMenu::AddCommand(menu, 4401, "Unmute All");
    LCocoaMenuImpl::EnableItem(menu->menu, 4401, anyMuted);
    LCocoaMenuImpl::AddSeparator(menu->menu);
    for (int c = 0; c < listed; ++c) {
        char title[64];
        if (channels == 2)
            FormatToBuffer(title, sizeof title, "%s", c == 0 ? "Mute Left Channel" : "Mute Right Channel");
        else
            FormatToBuffer(title, sizeof title, "Mute Channel %d", c + 1);
        LMenu::AddCommand(menu, 4402 + c, title);
        LCocoaMenuImpl::CheckItem(menu->menu, 4402 + c, window->IsChannelMuted(uint8_t(c)));
    }
}

void MainDialogRefreshFacet::ShowFileWindowTip(KRFileWindow* window, int32_t control, const char* text)
{
    LWindow::ShowControlBubbleTip(window, &window->bubbleTip, control, text);
}

void MainDialog::UpdateControls()
{
    // 1. The first command that opens something hands over from the start screen.
    if (refreshFacet.Answers().HasStartScreenWindow() && refreshFacet.HasOpenContent() && refreshFacet.Furniture().HideStartScreenOnce()) {
        const int32_t recorder = RecorderState();
        if (recorder == 1 || recorder == 2)
            UpdatePauseScrubButton();
        return;
    }

    // 2. A window closed from here on stays in its container until step 13.
    creationFacet.LockFileWindowList();

    auto evaluate = [this] {
        ActiveState s;
        s.window = creationFacet.GetActiveFileWindow();
        s.w = s.window != nullptr;
        s.document = s.window ? s.window->Document() : nullptr;
        s.wl = s.w && creationFacet.activeContainer && !creationFacet.activeContainer->windows.empty();
        s.hasAudio = creationFacet.HasActiveAudioFile();
        s.shown = s.w && !creationFacet.IsDocumentAreaHidden();
        if (s.document) {
            const KREditDocument& d = *s.document;
            s.length = d.sound.GetLength();
            s.channels = d.sound.GetChannels();
            s.hasSel = d.IsSelectionEffective();
            s.whole = d.selectionStart == 0 && d.selectionEnd == s.length && !d.spectralSelection;
            s.sep = s.window->separateChannelView && d.channelEditMode == 2;
        }
        s.sh = s.wl && s.shown;
        s.la = s.sh && s.length != 0;
        return s;
    };
    LTabbedToolBarPrivate* bar = toolBar;
    auto enableButton = [bar](int32_t id, bool on) {
        if (bar)
            bar->EnableButton(id, on);
    };
    auto checkButton = [bar](int32_t id, bool on) {
        if (bar)
            bar->CheckButton(id, on);
    };
    auto freshMenu = [this](LMenu* holder) {
        if (refreshFacet.menuShortcutKeys.empty())
            refreshFacet.menuShortcutKeys = MainWindowShortcutKeys();
        holder->window = this;
        holder->keys = refreshFacet.menuShortcutKeys.data();
        holder->keyCount = refreshFacet.menuShortcutKeys.size();
        platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
        holder->menu = menu.get();
        return menu;
    };

    // 3. Tool-bar enables.
    ActiveState s = evaluate();
    const bool clipAudio = ClipboardHasType(kUTTypeAIFFAudio);
    const bool clip = clipAudio || ClipboardHasText();
    enableButton(1004, s.w);
    enableButton(9401, s.wl && s.document && s.document->CanUndo());
    enableButton(9402, s.wl && s.document && s.document->CanRedo());
    enableButton(2005, clip);
    enableButton(7001, true);
    for (int32_t id : kToolBarAudioIds)
        enableButton(id, s.hasAudio);
    enableButton(1008, s.shown);
    enableButton(2072, s.shown);
    enableButton(2040, s.shown);
    enableButton(2039, clip && s.shown);
    // No Audio Unit host on this system: the button would open nothing.
    enableButton(4020, false);

    // 4. Menu enables.
    s = evaluate();
    EnableMenuItem(1029, s.hasAudio && !saveFacet.saveState.lastSavedPath.empty());
    for (int32_t id : {1003, 1034, 1012, 2072})
        EnableMenuItem(id, s.shown);
    EnableMenuItem(2005, clip);
    EnableMenuItem(2043, clip);
    EnableMenuItem(2009, clip && s.w);
    EnableMenuItem(2066, clip && s.w);
    EnableMenuItem(2053, clipAudio);
    EnableMenuItem(6015, refreshFacet.AnyFileHasAudio());
    EnableMenuItem(4027, refreshFacet.HasCapturedNoiseSample());
    EnableMenuItem(7021, true);
    EnableMenuItem(4400, s.shown);
    const LSoundTime rangeStart = s.hasSel ? s.document->selectionStart : 0;
    EnableMenuItem(4070, s.hasAudio && rangeStart == 0 && !s.whole);
    EnableMenuItem(4071, s.hasAudio && s.document->GetProcessEnd() == s.length && !s.whole);
    EnableMenuItem(4072, s.hasAudio && (!s.hasSel || s.whole));
    if (IsVariantVTtiOn())
        EnableMenuItem(1033, s.hasAudio);
    const bool bookmarkList = refreshFacet.IsBookmarkListOpen();
    for (int32_t id : {8006, 8007, 8008})
        EnableMenuItem(id, bookmarkList);
    const bool bookmarks = refreshFacet.ProjectHasBookmarks();
    EnableMenuItem(8009, bookmarks);
    EnableMenuItem(8003, bookmarks);
    const bool currentRegion = s.wl && refreshFacet.HasCurrentRegion(s.window);
    EnableMenuItem(8004, s.wl && s.hasSel && s.length != 0 && !currentRegion);
    const bool regions = s.wl && refreshFacet.ProjectHasRegions();
    for (int32_t id : {8000, 8016, 8017, 8018, 8005})
        EnableMenuItem(id, regions);
    for (int32_t id : kRegionItemIds)
        EnableMenuItem(id, currentRegion);
    for (int32_t id : kMenuAudioIds)
        EnableMenuItem(id, s.hasAudio);
    for (int32_t id : {2020, 2055, 2056, 2037, 2076})
        EnableMenuItem(id, s.hasAudio);
    // Rows with nothing to act on are greyed rather than offered to do
    // nothing: Stop while nothing plays or records, the bookmark steps
    // without a bookmark, a channel conversion to the layout the file has.
    EnableMenuItem(3006, s.hasAudio && (IsPlayerPlaying() || RecorderActive() || commandGroupsFacet.recordingPaused));
    for (int32_t id : {3024, 3025})
        EnableMenuItem(id, s.hasAudio && bookmarks);
    // Maximize has nothing to do for a window already covering the work area.
    if (platform::Window* native = view ? view->GetWindow() : nullptr) {
        const platform::Screen* screen = native->GetScreen();
        const platform::Rect f = native->Frame(), area = screen ? screen->VisibleFrame() : f;
        const bool covers = f.x <= area.x && f.y <= area.y && f.MaxX() >= area.MaxX() && f.MaxY() >= area.MaxY();
        EnableMenuItem(kCmdMaximize, native->IsMiniaturized() || native->IsZoomed() || !covers);
    }
    // Moving the files into one window's tabs wants a second window.
    EnableMenuItem(5023, creationFacet.containerList.size() > 1);
    // Refresh Beat Markers works on the markers shown, Vertical Zoom Default
    // on a zoom away from the default.
    EnableMenuItem(5024, s.hasAudio && !s.window->mainView.beatMarks.empty());
    if (s.hasAudio) {
        const KRWaveformView& v = s.window->mainView;
        const float standard = v.zoomLimits.zMin >= 1.0f ? v.zoomLimits.zMin : std::min(1.0f, v.zoomLimits.zMax);
        EnableMenuItem(5011, v.zoom != standard);
        // Zoom Out and Zoom Full while the whole file shows.
        const bool whole =
            v.visibleStart <= 0 && v.visibleLength > 0 && v.visibleStart + v.visibleLength >= s.length;
        EnableMenuItem(5006, !whole);
        EnableMenuItem(5008, !whole);
    }
    // A selection edge the cursor already stands on while nothing plays.
    if (s.hasAudio && s.document) {
        const KREditDocument& d = *s.document;
        const bool playing = IsPlayerPlaying();
        EnableMenuItem(3008, playing || d.cursor != (d.IsSelectionEffective() ? d.selectionStart : 0));
        EnableMenuItem(3009, playing || d.cursor != d.GetProcessEnd());
    }
    // Hiding the automatic trim regions wants some to hide.
    EnableMenuItem(2057, s.hasAudio && SettingOn("Settings", "SilenceDetectionEnable") &&
                             std::any_of(filesFacet.project.regions.begin(), filesFacet.project.regions.end(),
                                         [](const RegionNode& r) { return IsSilenceSuggestion(r); }));
    // No Audio Unit host on this system.
    EnableMenuItem(4020, false);
    for (auto [id, channels] : {std::pair{1016, 1}, {1017, 2}, {1028, 4}, {1022, 6}, {1024, 8}})
        EnableMenuItem(id, s.hasAudio && s.channels != channels);

    // 5. View checks and toggles.
    s = evaluate();
    if (s.wl) {
        CheckMenuItem(5015, s.sh && s.window->mainView.showDbLines);
        CheckMenuItem(5020, SettingSet("Settings", "MulticolorMode"));
        checkButton(2047, s.sep && s.channels >= 2);
    }
    CheckMenuItem(5016, s.la && s.window->mainView.showBeatMarks);
    CheckMenuItem(5025, SettingOn("Settings", "ShowMagnifyWin"));
    const bool spectrum = SettingOn("FreqSpectrum", "Show");
    CheckMenuItem(5027, spectrum);
    const bool preroll = SettingSet("Recorder", "Preroll");
    const bool standby = IsRecordStandbyEnabled();
    checkButton(3031, preroll);
    checkButton(3022, standby);
    checkButton(5027, spectrum);
    CheckMenuItem(4073, SettingSet("Effects", "FadeInPrompt"));
    CheckMenuItem(4074, SettingSet("Effects", "FadeOutPrompt"));
    // The shape rows tick the stored shape while no prompt asks for one.
    for (const int32_t kind : {0, 3}) {
        const bool prompt = IsFadePromptOn(kind);
        const int32_t type = StoredFadeType(kind);
        for (int32_t i = 0; i < 4; ++i)
            CheckMenuItem((kind == 0 ? 4602 : 4606) + i, !prompt && type == i);
    }

    // 6. The professional effects submenu. An empty fill keeps what hangs
    // there, so the item never loses its submenu to a blank one.
    {
        LMenu holder;
        platform::Ref<platform::Menu> menu = freshMenu(&holder);
        effectMenuFacet.Dialogs().ShowEffectsMenu(&holder);
        if (menu->ItemCount() > 0)
            AddMainMenuSubmenu(this, 4055, &holder);
    }

    // 7.
    EditorUndoLabels().UpdateUndoRedoLabels();
    UpdateCommandBar();

    // 8. The side bar's tutorial topic, until it has been hidden once.
    if (!gTutorialTopicHidden && SettingOn("Settings", "ShowCommandBar")) {
        if (ReadSettingInt("Settings", "Runs", 0) >= 11) {
            gTutorialTopicHidden = true;
        } else if (SettingSet("VideoTutorials", "WatchedIntro") &&
                   SettingSet("VideoTutorials", "WatchedEditing") &&
                   SettingSet("VideoTutorials", "WatchedEffects") &&
                   SettingSet("VideoTutorials", "WatchedSplitting")) {
            gTutorialTopicHidden = SettingSet("VideoTutorials", "WatchedRingtone");
        }
        if (gTutorialTopicHidden)
            refreshFacet.SetSideBarTopicHidden(HasManyRunsSinceInstall() ? 7 : 1, true);
    }

    // 9. Edit-mode checks, the classification submenu, the transcript button.
    s = evaluate();
    CheckMenuItem(2047, s.sh && s.sep);
    CheckMenuItem(112, playFacet.UpdateScrubState());
    const uint32_t clipType = s.wl ? refreshFacet.ClipTypeAtCursor(s.window) : kAudioTypeUnknown;
    {
        LMenu holder;
        platform::Ref<platform::Menu> menu = freshMenu(&holder);
        const struct
        {
            int32_t id;
            const char* title;
        } classes[] = {{2060, "Music"}, {2061, "Voice"}, {2069, "Percussion"}, {2062, "Other"}};
        const int32_t chosen = clipType == 6 ? 2069 : clipType == 2 ? 2060 : clipType == 1 ? 2061 : 2062;
        for (const auto& c : classes) {
            LMenu::AddCommand(&holder, c.id, c.title);
            // The class the clip has is greyed: choosing it again changes nothing.
            LCocoaMenuImpl::EnableItem(menu.get(), c.id, s.la && c.id != chosen);
        }
        CheckMenuItem(2058, s.la && SettingOn("Settings", "SilenceDetectionEnable"));
        for (int32_t id = 2060; id <= 2069; ++id)
            LCocoaMenuImpl::CheckItem(menu.get(), id, id == chosen);
        LCocoaMenuImpl::AddSeparator(menu.get());
        LMenu::AddCommand(&holder, 2063, "Change Colors Based on Classification");
        const bool colouring = s.la && SettingOn("Settings", "ColoringClipTypes");
        LCocoaMenuImpl::EnableItem(menu.get(), 2063, s.la);
        LCocoaMenuImpl::CheckItem(menu.get(), 2063, colouring);
        AddMainMenuSubmenu(this, 2064, &holder);
        CheckMenuItem(10010, colouring);
    }
    if (bar && refreshFacet.Furniture().VisibleToolBarTab() == 1) {
        if (clipType == 1 && gTranscriptVariant < 0)
            gTranscriptVariant = refreshFacet.Furniture().IsTranscriptThemeVariant() ? 0 : IsFeatureVariantOn("V61d") ? 1 : 0;
        bar->SetButtonHidden(1, 7037, !(clipType == 1 && gTranscriptVariant == 1));
    }

    // 10. Option checks.
    CheckMenuItem(10008, SettingOn("Settings", "ShowEditMarkers"));
    CheckMenuItem(3028, SettingSet("Settings", "MetronomeEnabled"));
    CheckMenuItem(3031, preroll);
    CheckMenuItem(3022, standby);

    // 11. The mute submenu; with fewer than two channels the last one stays.
    s = evaluate();
    if (s.sh && s.channels >= 2) {
        LMenu holder;
        platform::Ref<platform::Menu> menu = freshMenu(&holder);
        refreshFacet.BuildMuteChannelMenu(&holder, s.window);
        AddMainMenuSubmenu(this, 4400, &holder);
    }
    // The Join submenu follows the open windows, as the tool bar's Join does.
    {
        LMenu holder;
        platform::Ref<platform::Menu> menu = freshMenu(&holder);
        startScreenFacet.AddJoinMenuItems(&holder);
        AddMainMenuSubmenu(this, 2045, &holder);
    }
    UpdatePauseScrubButton();
    RefreshAssistantBar();

    // 12. Speech items and the edit-markers tip.
    s = evaluate();
    uint8_t major = 0, minor = 0, patch = 0;
    GetSystemVersion(&major, &minor, &patch);
    if (major > 10 || (major == 10 && minor > 14))
        CheckMenuItem(7011, refreshFacet.Furniture().IsSpeechNavigationOpen());
    if (IsSpeechAnalyzerFeatureOn()) {
        CheckMenuItem(7016, refreshFacet.Answers().IsSpeechAnalysisShown());
        if (s.wl)
            SetMenuItemTitle(7017, refreshFacet.Answers().SpeechPhrasesSuggestVoice(s.window)
                                       ? "Refresh Speech Phrases (Treat as Voice Type)"
                                       : "Refresh Speech Phrases");
    }
    if (s.wl && GetDocumentCutList(s.document)->GetSegments().size() >= 2 && ShouldShowEditMarkersTip())
        refreshFacet.Furniture().ShowFileWindowTip(
            s.window, 110, "Edited parts are marked with vertical lines.\nClick here to show/hide.");

    // The maker's other programs have no form here: their items stay off.
    for (const RelatedProgramItem& p : kRelatedProgramItems)
        EnableMenuItem(p.command, false);
    for (int32_t id : {6014, 6015, 7008})
        EnableMenuItem(id, false);

    // 13. Closed windows whose removal waited leave now.
    creationFacet.UnlockFileWindowList();
}
