// The main window's posted events: child windows, tool windows and workers
// tell the main window what happened to them with {code, p1, p2}. Codes go
// to their handler through one table; a code without a handler here is
// ignored (its feature lands with its own window or command). Pointer
// parameters belong to the poster and are used only during the call.
//
// Also the time displays and the magnifier of the bottom band: how the main
// window fills them and applies what the user typed into them.

#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"

#include "app/mainwindow/commands/main_dialog_command_groups_facet.h"
#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"
#include "app/mainwindow/dispatch/main_dialog_keys_facet.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/documents/main_dialog_window_tabs_facet.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "app/mainwindow/editing/main_dialog_regions_facet.h"
#include "app/mainwindow/events/main_dialog_notices_facet.h"
#include "app/mainwindow/events/main_dialog_region_events_facet.h"
#include "app/mainwindow/events/main_dialog_tool_events_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/furniture/feature_search_dialog.h"
#include "app/mainwindow/furniture/help_overlay.h"
#include "app/mainwindow/furniture/main_dialog_furniture_facet.h"
#include "app/mainwindow/frame/main_dialog_layout_facet.h"
#include "app/mainwindow/guide/main_dialog_guide_facet.h"
#include "app/mainwindow/life/main_dialog_life_facet.h"
#include "app/mainwindow/speech/main_dialog_speech_facet.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/stream_time.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/time_text.h"
#include "editor/commands/editor_frame.h"
#include "editor/files/close_files.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/quick_menu.h"
#include "editor/filewindow/time_entry_popup.h"
#include "editor/filewindow/waveform_view.h"
#include "image/processing/image_buffer.h"
#include "platform/ui/view.h"
#include "playback/metronome/metronome_settings_dialog.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/paint/meters/spectrum_display.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/delete_list_item.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/frames/mdi_window.h"

#include <algorithm>
#include <array>

namespace {

// The control ids under which AttachTimeDisplays puts the two time displays and the magnifier into
// the main window.
constexpr int32_t kTimeFieldView = 11002;
constexpr int32_t kTimeQuadView = 11003;
constexpr int32_t kMagnifierView = 11006;
constexpr int32_t kSampleEditCommand = 2024;
constexpr int kSelectionSource = 4; // a change typed into a time display

using R = const MainDialogEventsFacet::Routes&;
using Handler = void (*)(R r, int64_t p1, int64_t p2);

// The frame in the middle of the millisecond.
LSoundTime MsToFrame(int64_t ms, int32_t rate)
{
    // At 48000 frames a second a millisecond spans 48 frames, so 10 ms lands near frame 504 and
    // not on 480. Rounded down again, that frame still reads as 10 ms.
    return MillisecondsToFramesAtMiddle(ms, rate);
}

std::string TimeText(int64_t ms)
{
    char text[64];
    FormatTimeMsLong(ms, text);
    return text;
}

// Shared by codes 41, 93, 123 and 168, which need nothing but the controls brought up to date.
void RefreshControls(R r, int64_t, int64_t)
{
    r.window.UpdateControls();
}

// The speech window and the file window's commands edit through the
// clipboard commands.
void CopyEvent(R r, int64_t, int64_t)
{
    r.facets.clipboard.CopyCommand();
}

void CutEvent(R r, int64_t, int64_t)
{
    r.facets.clipboard.CutCommand();
}

void DeleteEvent(R r, int64_t, int64_t)
{
    r.facets.clipboard.DeleteCommand();
}

// Unlike DeleteEvent, this goes straight to the editor frame and not through the clipboard facet,
// so it refreshes the controls itself.
void DeleteSelectionEvent(R r, int64_t, int64_t)
{
    r.frame.DeleteSelection();
    r.window.UpdateControls();
}

void PasteEvent(R r, int64_t, int64_t)
{
    r.frame.PasteAtCursor();
}

// Cases of the event table, in code order -----------------------------------

void StopRecordingEvent(R r, int64_t, int64_t)
{
    // The stop is passed on as not requested by the user, and only while the recorder is active.
    if (r.host.RecorderActive())
        r.host.StopRecording(false);
}

void SelectionChanged(R r, int64_t, int64_t)
{
    // False leaves the command bar alone as long as a document is shown.
    r.events.UpdateSelectionStatus(false);
}

void SampleEditEntered(R r, int64_t, int64_t)
{
    // When the transport may not be stopped, the menu check and the tool bar button stay as they
    // were, so the two never disagree about the mode.
    if (!r.frame.StopTransport(true))
        return;
    r.window.CheckMenuItem(kSampleEditCommand, true);
    r.facets.dispatch.SetToolBarButtonChecked(kSampleEditCommand, true);
}

void StopTransportEvent(R r, int64_t, int64_t)
{
    r.frame.StopTransport(true);
}

void CloseTemporalFFT(R r, int64_t, int64_t)
{
    r.events.CloseToolWindow(r.events.temporalFftWindow);
}

// The temporal analysis pane: a click's play position, and its region
// selected again.
void TemporalPanePosition(R r, int64_t, int64_t position)
{
    r.facets.play.MoveCursorTo(position, false, false, false);
}

void TemporalPaneReselect(R r, int64_t, int64_t)
{
    r.facets.effectCommands.ReselectTemporalRegion();
}

void CloseSpeechWindow(R r, int64_t, int64_t)
{
    r.facets.speech.CloseSpeechNavigator();
}

void SpeechSelectionEvent(R r, int64_t p1, int64_t p2)
{
    r.facets.speech.OnSpeechWindowEvent(55, p1, p2);
}

// An empty slot and a window whose view is gone both mean closed, and then nothing happens.
void BringForward(const std::unique_ptr<LWindow>& window)
{
    if (window && window->view)
        BringToFront(window->view.get());
}

void BookmarkListToFront(R r, int64_t, int64_t)
{
    BringForward(r.events.bookmarkListWindow);
}

// The bookmark list's requests: p1 the name (alive for the call).
void GoToBookmarkEvent(R r, int64_t p1, int64_t)
{
    r.facets.regions.GoToBookmark(reinterpret_cast<const char*>(p1), false, true);
}

void DeleteAllBookmarksEvent(R r, int64_t, int64_t)
{
    r.facets.regions.DeleteAllBookmarks();
}

void CloseBookmarkList(R r, int64_t, int64_t)
{
    r.events.CloseToolWindow(r.events.bookmarkListWindow);
    // Runs after the slot is emptied, so the controls are updated with the list already gone.
    r.window.UpdateControls();
}

void ContainerCloses(R r, int64_t p1, int64_t)
{
    auto* container = reinterpret_cast<KRTabbedFileWindow*>(p1);
    if (!container)
        return;
    // Only a container of this window; a stale pointer is never followed.
    auto& list = r.facets.creation.containers;
    // The pointer is compared by address with the containers the creation facet owns, and it is
    // used only after a match.
    if (std::none_of(list.begin(), list.end(), [&](const auto& c) { return c.get() == container; }))
        return;
    // A close that did not go through ends the event here; only a completed one can have left the
    // main window without a file.
    if (!r.facets.save.CloseTabbedWindow(container))
        return;
    r.facets.clipboard.NewFileIfNoneOpen();
}

void ActivateChild(R r, int64_t p1, int64_t)
{
    if (p1)
        r.window.ActivateMDIChild(reinterpret_cast<platform::View*>(p1));
}

void CloseRegionList(R r, int64_t, int64_t)
{
    r.events.CloseToolWindow(r.events.regionListWindow);
    r.window.UpdateControls();
}

void RegionListToFront(R r, int64_t, int64_t)
{
    BringForward(r.events.regionListWindow);
}

// 94 hands a new file window over to the main window.
void AddPostedFileWindow(R r, int64_t p1)
{
    if (!p1)
        return;
    // Ownership passes over here: the posted pointer goes into a unique_ptr at once, so the poster
    // must have given it up and must not post it again.
    r.facets.frame.AddFileWindow(std::unique_ptr<KRFileWindow>(reinterpret_cast<KRFileWindow*>(p1)));
}

// The region assembly's result, an edit list, opens as a new file.
void AssembledSound(R r, int64_t p1, int64_t)
{
    if (!p1)
        return;
    // The edit list still belongs to the poster. It is read by reference during the call and not
    // deleted here.
    r.facets.regions.OpenSoundAsNewFile(*reinterpret_cast<const LCutListAudio*>(p1), "");
    IncrementUsageCounter("EvRegAssm");
}

void AddFileWindowEvent(R r, int64_t p1, int64_t)
{
    AddPostedFileWindow(r, p1);
}

// The first parameter picks the window: 0 is the FFT window the clipboard facet closes, anything
// else the live one. For the live one the record standby stops before the pane goes and is asked
// to start again, unforced, at the end.
void FFTWindowCloses(R r, int64_t p1, int64_t)
{
    if (p1 == 0) {
        r.events.layoutRefreshPending = true;
        r.facets.clipboard.CloseFFTWindow(r.window.view.get());
        r.host.UpdateFileWindowLayout();
        return;
    }
    r.host.StopRecordStandby();
    // Closed as a pane, so it stores its settings and placement.
    if (r.events.liveFftWindow && r.events.liveFftWindow->view) {
        r.window.CloseMDIChild(r.events.liveFftWindow->view.get());
        // Closing the pane may already have dropped its view, so the view is tested again before
        // it is taken out of its parent.
        if (r.events.liveFftWindow->view && r.events.liveFftWindow->view->Superview())
            r.events.liveFftWindow->view->RemoveFromSuperview();
        // Deletion is put off because the pane itself may have posted this event and still be
        // running.
        r.facets.save.DeferDeletion(new LWindowDeleteChildSafeListItem<LWindow>(std::move(r.events.liveFftWindow)));
    }
    // The slot has been moved from by now, so this call only marks the layout as pending and lays
    // the file windows out again.
    r.events.CloseToolWindow(r.events.liveFftWindow);
    if (r.facets.refresh.spectrumDisplay)
        r.facets.refresh.spectrumDisplay->Reset();
    // Monitoring goes on without the pane only where the settings ask for it.
    r.host.StartRecordStandby(false);
}

void SampleEditUndoPoint(R r, int64_t, int64_t)
{
    r.frame.CreateUndoPointForActive("Sample Editing Mode", true, nullptr);
}

void FinishEdit(R r, int64_t, int64_t)
{
    r.frame.FinishEditForActive();
}

// The counterpart of SampleEditEntered. It stops nothing and clears the menu check and the button
// together.
void SampleEditLeft(R r, int64_t, int64_t)
{
    r.window.CheckMenuItem(kSampleEditCommand, false);
    r.facets.dispatch.SetToolBarButtonChecked(kSampleEditCommand, false);
}

void HighlightTime(R r, int64_t, int64_t)
{
    r.events.timeQuad.SetHighlight(true);
}

void UnhighlightTime(R r, int64_t, int64_t)
{
    r.events.timeQuad.SetHighlight(false);
}

void CloseFileInContainer(R r, int64_t p1, int64_t p2)
{
    auto* container = reinterpret_cast<KRTabbedFileWindow*>(p1);
    auto* window = reinterpret_cast<KRFileWindow*>(p2);
    if (!container || !window)
        return;
    auto& list = r.facets.creation.containers;
    if (std::none_of(list.begin(), list.end(), [&](const auto& c) { return c.get() == container; }))
        return;
    CloseAnswers answers;
    // The answers object is fresh for this one close. False from the save facet ends the event
    // before a new file is considered.
    if (!r.facets.save.CloseFileWindow(container, window, &answers))
        return;
    r.facets.clipboard.NewFileIfNoneOpen();
}

void AutoSaveProjectEvent(R r, int64_t, int64_t)
{
    r.frame.EditorProjectFile().AutoSaveProject();
}

void ReleasePluginWindows(R r, int64_t, int64_t)
{
    r.events.ReleaseClosedPluginWindows();
}

// The plug-in's restart and the chain window's close stop whatever the
// safe-record mode says.
void RestartPlaybackEvent(R r, int64_t, int64_t)
{
    // A silent transport stays silent. Otherwise playback begins again from the cursor, not from
    // the point where it was stopped.
    if (!r.frame.EditorTransport().IsPlaying())
        return;
    r.frame.StopTransport(false);
    r.frame.EditorTransport().PlayFromCursor();
}

void EffectChainCloses(R r, int64_t, int64_t)
{
    // Only target mode 2 stops the transport, and it does so before the window is closed.
    if (r.facets.dispatch.effectChainTargetMode == 2)
        r.frame.StopTransport(false);
    r.events.CloseToolWindow(r.events.effectChainWindow);
    r.window.UpdateControls();
}

void PluginPlayRequest(R r, int64_t, int64_t p2)
{
    // The second parameter points to the poster's flag, valid for this call. A null pointer is
    // ignored and not taken as a stop.
    const bool* play = reinterpret_cast<const bool*>(p2);
    if (!play)
        return;
    if (*play)
        r.host.Play(-1);
    else
        r.frame.StopTransport(true);
}

void PlayStopToggle(R r, int64_t, int64_t)
{
    if (r.frame.EditorTransport().IsPlaying())
        r.frame.StopTransport(true);
    else
        r.host.Play(-1);
}

void RefitLayout(R r, int64_t, int64_t)
{
    LResizable::FitToScreen(&r.window, &r.window);
}

void MarkLayoutPending(R r, int64_t, int64_t)
{
    // Only the flag is set; nothing is laid out during this call.
    r.events.layoutRefreshPending = true;
}

// View toggles and keys (main_dialog_view_toggles.cpp, main_dialog_keys.cpp).

void CommandBarCloseBox(R r, int64_t, int64_t)
{
    r.facets.layout.ToggleCommandBar();
    r.window.Redraw();
}

void DbLinesChanged(R r, int64_t, int64_t)
{
    r.facets.layout.ApplyDbLinesSetting();
}

KRFileWindow* WindowOf(int64_t p1)
{
    return reinterpret_cast<KRFileWindow*>(p1);
}

void DocumentChanged(R r, int64_t p1, int64_t)
{
    r.facets.layout.SetFileTabModified(WindowOf(p1), true);
}

void DocumentSaved(R r, int64_t p1, int64_t)
{
    r.facets.layout.SetFileTabModified(WindowOf(p1), false);
}

void EditMarkersChanged(R r, int64_t, int64_t)
{
    r.facets.layout.ApplyEditMarkersSetting();
}

void ClipTypeColouringToggled(R r, int64_t, int64_t)
{
    r.facets.layout.ToggleClipTypeColouring();
}

void BeatMarksToggled(R r, int64_t, int64_t)
{
    r.facets.layout.ToggleBeatMarks();
}

void UnmuteAll(R r, int64_t, int64_t)
{
    // The waveform is redrawn only when the layout facet answers true, which spares a redraw
    // otherwise.
    if (r.facets.layout.ClearAllChannelMutes())
        r.facets.layout.RedrawActiveWaveform();
}

void UnmuteOne(R r, int64_t p1, int64_t)
{
    // The range is tested before the value is narrowed to eight bits; without the test 256 would
    // turn into channel 0.
    if (p1 >= 0 && p1 < 256 && r.facets.layout.UnmuteChannel(uint8_t(p1)))
        r.facets.layout.RedrawActiveWaveform();
}

void MuteToggled(R r, int64_t p1, int64_t)
{
    // The same range test as in UnmuteOne, again before the narrowing.
    if (p1 >= 0 && p1 < 256 && r.facets.layout.ToggleChannelMute(uint8_t(p1)))
        r.facets.layout.RedrawActiveWaveform();
}

void KeyFromChild(R r, int64_t p1, int64_t)
{
    // The key belongs to the child that posted it and is read during the call; a null pointer is
    // ignored.
    if (const auto* key = reinterpret_cast<const LKey*>(p1))
        r.facets.keys.OnKeyDown(*key);
}

void ViewModeChanged(R r, int64_t, int64_t)
{
    r.facets.layout.LayoutCommandBar();
}

// Region and bookmark events, notices and playback gestures
// (main_dialog_region_events.cpp, main_dialog_notices.cpp, main_dialog_gestures.cpp).
template <int32_t C> void RegionEvent(R r, int64_t p1, int64_t p2)
{
    // The handler signature has no room for the event code, so the code is a template argument:
    // RegionEvent<49> is a function of its own that passes 49 on. The other templates below work
    // the same way.
    r.facets.regionEvents.OnRegionEvent(C, p1, p2);
}

template <int32_t C> void BookmarkEvent(R r, int64_t p1, int64_t p2)
{
    r.facets.regionEvents.OnBookmarkEvent(C, p1, p2);
}

template <int32_t C> void NoticeEvent(R r, int64_t p1, int64_t p2)
{
    r.facets.notices.OnNoticeEvent(C, p1, p2);
}

template <int32_t C> void GestureEvent(R r, int64_t p1, int64_t p2)
{
    r.facets.notices.OnGestureEvent(C, p1, p2);
}

// A tool window activated (80) or left (81): main_dialog_tool_events.cpp.
template <int32_t C> void ToolWindowEvent(R r, int64_t p1, int64_t p2)
{
    r.facets.toolEvents.OnToolWindowEvent(C, p1, p2);
}

// File tab and window events, plug-in and effect-chain window events
// (main_dialog_tab_events.cpp, main_dialog_plugin_events.cpp).
template <int32_t C> void TabEvent(R r, int64_t p1, int64_t p2)
{
    r.facets.life.OnTabEvent(C, p1, p2);
}

template <int32_t C> void PluginEvent(R r, int64_t p1, int64_t p2)
{
    r.facets.life.OnPluginEvent(C, p1, p2);
}

// A row of the event table. Handlers without captures fit a plain function pointer, so the whole
// table is a compile-time constant.
struct EventCase
{
    int32_t code;
    Handler run;
};

// Codes 5 to 230 with a handler here. Other codes of the range wait for
// the windows and commands their bodies need.
// clang-format off
constexpr EventCase kFirstTable[] = {
    {7, StopRecordingEvent},     {8, SelectionChanged},       {17, SampleEditEntered},
    {41, RefreshControls},       {42, StopTransportEvent},    {50, CloseTemporalFFT},
    {51, TemporalPanePosition},  {52, TemporalPaneReselect},  {53, CloseSpeechWindow},  {55, SpeechSelectionEvent},
    {61, BookmarkListToFront},   {67, CloseBookmarkList},
    {69, CopyEvent},             {72, ContainerCloses},       {73, ActivateChild},
    {77, DeleteSelectionEvent},  {84, CloseRegionList},       {86, RegionListToFront},
    {88, AssembledSound},        {89, FFTWindowCloses},       {93, RefreshControls},
    {94, AddFileWindowEvent},    {100, SampleEditUndoPoint},  {101, FinishEdit},
    {103, SampleEditLeft},       {104, HighlightTime},        {105, UnhighlightTime},
    {107, CloseFileInContainer}, {123, RefreshControls},      {134, CutEvent},
    {147, PasteEvent},           {151, DeleteEvent},          {168, RefreshControls},
    {170, AutoSaveProjectEvent}, {200, ReleasePluginWindows}, {203, RestartPlaybackEvent},
    {205, EffectChainCloses},    {218, PluginPlayRequest},    {224, PlayStopToggle},
    {226, RefitLayout},          {227, MarkLayoutPending},    {228, MarkLayoutPending},
    // View toggles and keys.
    {23, CommandBarCloseBox},    {106, DbLinesChanged},       {132, DocumentChanged},
    {133, DocumentSaved},        {135, EditMarkersChanged},   {136, ClipTypeColouringToggled},
    {137, BeatMarksToggled},     {144, UnmuteAll},            {145, UnmuteOne},
    {153, MuteToggled},          {222, KeyFromChild},         {225, ViewModeChanged},
    // Region and bookmark events, message-bar notices and playback gestures.
    {49, RegionEvent<49>},       {56, RegionEvent<56>},       {57, RegionEvent<57>},
    {58, RegionEvent<58>},       {71, RegionEvent<71>},       {82, RegionEvent<82>},
    {85, RegionEvent<85>},       {87, RegionEvent<87>},       {92, RegionEvent<92>},
    {95, RegionEvent<95>},       {97, RegionEvent<97>},       {98, RegionEvent<98>},
    {99, RegionEvent<99>},       {124, RegionEvent<124>},     {126, RegionEvent<126>},
    {128, RegionEvent<128>},     {129, RegionEvent<129>},     {180, RegionEvent<180>},
    {181, RegionEvent<181>},     {62, BookmarkEvent<62>},     {63, BookmarkEvent<63>},
    {64, BookmarkEvent<64>},     {65, BookmarkEvent<65>},     {66, BookmarkEvent<66>},
    {83, BookmarkEvent<83>},     {109, NoticeEvent<109>},     {131, NoticeEvent<131>},
    {148, NoticeEvent<148>},     {149, NoticeEvent<149>},     {154, NoticeEvent<154>},
    {5, GestureEvent<5>},        {27, GestureEvent<27>},      {28, GestureEvent<28>},
    {229, GestureEvent<229>},    {230, GestureEvent<230>},
    // The bookmark list's requests.
    {60, GoToBookmarkEvent},     {169, DeleteAllBookmarksEvent},
    // The region list's stop before it saves or deletes regions.
    {96, StopTransportEvent},
    // File tab and window events, plug-in and effect-chain window events.
    {75, TabEvent<75>},          {76, TabEvent<76>},          {78, TabEvent<78>},
    {139, TabEvent<139>},        {140, TabEvent<140>},        {141, TabEvent<141>},
    {142, TabEvent<142>},        {143, TabEvent<143>},        {146, TabEvent<146>},
    {152, TabEvent<152>},        {223, TabEvent<223>},        {201, PluginEvent<201>},
    {202, PluginEvent<202>},     {206, PluginEvent<206>},     {207, PluginEvent<207>},
    {208, PluginEvent<208>},     {216, PluginEvent<216>},     {217, PluginEvent<217>},
    // Tool windows' activation.
    {80, ToolWindowEvent<80>},   {81, ToolWindowEvent<81>},
};
// clang-format on

Handler FindFirstTable(int32_t code)
{
    // The search is linear and the first match wins, so the rows can stand in groups instead of
    // code order, but a code listed twice would run only its first row.
    for (const EventCase& c : kFirstTable)
        if (c.code == code)
            return c.run;
    return nullptr;
}

} // namespace

MainDialogEventsFacet::MainDialogEventsFacet(LDocumentHostMainWindow& window, KREditorFrame& frame,
                                             MainDialogDocuments& documents, MainDialogEventsHost& host,
                                             Neighbours neighbours)
    : routes_{*this, window, frame, documents, host, neighbours}
{
}

MainDialogEventsFacet::~MainDialogEventsFacet() = default;

// Dispatch --------------------------------------------------------------------

bool MainDialogEventsFacet::HandlesEvent(int32_t code)
{
    // Within this range the table alone decides, the same one OnEvent runs from, so a new row is
    // known to both at once. Codes above it are listed by hand below and have to be kept in step
    // with OnEvent.
    if (code >= 5 && code <= 230)
        return FindFirstTable(code) != nullptr;
    // Transcript edits, tool windows, analysis results, start screen and settings
    // (main_dialog_tool_events.cpp).
    if (MainDialogToolEventsFacet::HandlesToolWindowEvent(code))
        return true;
    // Guide progress events (main_dialog_guide_progress.cpp).
    if (MainDialogGuideFacet::HandlesGuideEvent(code))
        return true;
    // Suggestions, notices and search results (main_dialog_suggestions.cpp).
    if (HandlesSuggestionEvent(code))
        return true;
    // These codes are named one by one because OnEvent tests them one by one and not through a
    // table.
    return code == int32_t(KREditableSndTimeQuad::kEditedEvent) || code == 400 || code == 402 ||
           code == kQuickMenuEvent || code == kFeatureSearchResultMessage || code == 903 ||
           (code >= 601 && code <= 603) || (code >= 820 && code <= 822) || // the history window
           code == kHelpOverlayClosedMessage || code == kOpenFileForEditingMessage || code == 810 ||
           code == 814 || code == 815 || code == 908 || code == 909 || code == 834 || code == 905 || code == 701 ||
           code == 702;
}

// Codes up to 349 go through the table or are dropped. Higher ones are offered to the tool events,
// the guide and the suggestions in turn, and the first that answers true ends the dispatch; what
// remains is matched below.
void MainDialogEventsFacet::OnEvent(int32_t code, int64_t p1, int64_t p2)
{
    if (code <= 349) {
        // Codes below 5 and from 231 to 349 end here without reaching another facet.
        if (code < 5 || code > 230)
            return;
        if (Handler run = FindFirstTable(code))
            run(routes_, p1, p2);
        return;
    }
    // Transcript edits, tool windows, analysis results, start screen and settings
    // (main_dialog_tool_events.cpp).
    if (routes_.facets.toolEvents.OnToolWindowEvent(code, p1, p2))
        return;
    // Guide progress events (main_dialog_guide_progress.cpp).
    if (routes_.facets.guide.OnGuideEvent(code, p1, p2))
        return;
    // Suggestions, notices and search results (main_dialog_suggestions.cpp).
    if (OnSuggestionEvent(code, p1, p2))
        return;
    // What is left up to 600 ends in this block: edited times, the two time selection codes, or
    // nothing.
    if (code <= 600) {
        if (code == KREditableSndTimeQuad::kEditedEvent)
            ApplyEditedTimes(p1);
        else if (code == 400 || code == 402)
            routes_.facets.commandGroups.ApplySelectTimeEvent(code, p1, p2);
        return;
    }
    if (code >= 601 && code <= 603) {
        routes_.facets.notices.SelectTypedLength(code, p1);
        return;
    }
    // The transcript editor (834) and a command for the active file window (905).
    if (code == 834) {
        routes_.facets.speech.OpenTranscriptEditor();
        return;
    }
    if (code == 905) {
        routes_.facets.speech.ForwardCommandToActiveFile(905);
        return;
    }
    // The Navigate Speech window and its commands (speech/main_dialog_speech_navigator.cpp).
    if (code == 810 || code == 814 || code == 815 || code == 908 || code == 909) {
        routes_.facets.speech.OnSpeechWindowEvent(code, p1, p2);
        return;
    }
    // The history window: closed (820), jump to a state (821), show a file (822).
    if (code >= 820 && code <= 822) {
        routes_.facets.play.OnHistoryEvent(code, p1);
        return;
    }
    // A row of the waveform's quick menu: its command goes the way a menu
    // item's does, posted, so the view's press is over before it runs. "More"
    // (0) only opens the submenu.
    if (code == kQuickMenuEvent) {
        // The command is narrowed to 32 bits when it is posted, so larger values are refused
        // first.
        if (p1 > 0 && p1 <= INT32_MAX && routes_.window.view)
            PostCommandToView(routes_.window.view.get(), int32_t(p1));
        return;
    }
    // The first-run help overlay closed.
    if (code == kHelpOverlayClosedMessage) {
        routes_.facets.furniture.OnHelpOverlayClosed();
        return;
    }
    // The Cloud Upload (701: p1 what, p2 service) and Cloud Download (702: p1
    // service) choices, run once their dialog has closed.
    if (code == 701 || code == 702) {
        // The service sits in a different parameter for each code. {701, 1, 2} runs an upload to
        // service 2 with the last argument 1; {702, 3, 0} runs a download from service 3 with the
        // last argument 0. Services outside 0 to 3 are ignored.
        const int64_t service = code == 701 ? p2 : p1;
        if (service >= 0 && service <= 3)
            routes_.facets.commandGroups.RunCloudTransfer(code == 701, int32_t(service), code == 701 && p1 == 1 ? 1u : 0u);
        return;
    }
}

// Tool windows ------------------------------------------------------------------

void MainDialogEventsFacet::CloseFileToolWindows()
{
    // The live FFT, temporal FFT and speech slots are not touched here. The FFT window goes
    // through the clipboard facet, which has its own way of closing it.
    CloseToolWindow(bookmarkListWindow);
    routes_.facets.clipboard.CloseFFTWindow(routes_.window.view.get());
    CloseToolWindow(effectChainWindow);
    CloseToolWindow(routes_.facets.windowTabs.historyWindow);
    CloseToolWindow(regionListWindow);
}

// Takes the slot by reference and leaves it empty after closing an open window. It may be called
// with an empty slot too: the layout is then still marked as pending and the file windows are laid
// out again.
void MainDialogEventsFacet::CloseToolWindow(std::unique_ptr<LWindow>& slot)
{
    layoutRefreshPending = true;
    if (slot && slot->view) {
        // A floating pane's frame only asks its pane to close: it closes here
        // with it, or it would stay on screen pointing at a deleted pane.
        if (auto* pane = dynamic_cast<LMDIWindow*>(slot.get()); pane && pane->frame)
            routes_.window.CloseMDIChild(pane->view.get());
        // Closing the floating pane may have cleared the view already, so it is tested once more.
        if (slot->view)
            slot->view->RemoveFromSuperview();
        // The slot is empty from here on, while the window object lives until the deferred
        // deletion. Code of that window still on the call stack can therefore return into it.
        routes_.facets.save.DeferDeletion(new LWindowDeleteChildSafeListItem<LWindow>(std::move(slot)));
        LResizable::FitToScreen(&routes_.window, &routes_.window);
    }
    routes_.host.UpdateFileWindowLayout();
}

void MainDialogEventsFacet::ReleaseClosedPluginWindows()
{
    // A plug-in window that still has its object but no view has been closed. Its slot is emptied
    // but not removed, so the list keeps its length during the loop.
    for (std::unique_ptr<LWindow>& slot : pluginWindows)
        if (slot && !slot->view)
            routes_.facets.save.DeferDeletion(new LWindowDeleteChildSafeListItem<LWindow>(std::move(slot)));
}

void MainDialogEventsFacet::UpdateFileWindowLayout()
{
    // The tabs are updated even when the main window has no view yet; only the frame layout needs
    // its bounds.
    routes_.facets.windowTabs.UpdateWindowTabs();
    if (!routes_.window.view)
        return;
    const platform::Rect bounds = routes_.window.view->Bounds();
    routes_.window.LayoutFrame(int(bounds.width), int(bounds.height));
}

// Remembers the native window when it belongs to one of the tool windows listed here. Activating
// any other window leaves the remembered one as it is, so the last tool window used can still be
// found.
void MainDialogEventsFacet::NoteActiveToolWindow(platform::Window* native)
{
    const LWindow* tools[] = {liveFftWindow.get(),     fftWindow.get(),
                              temporalFftWindow.get(), bookmarkListWindow.get(),
                              regionListWindow.get(),  routes_.facets.windowTabs.historyWindow.get(),
                              effectChainWindow.get(), speechWindow.get()};
    bool open = false;
    for (const LWindow* tool : tools) {
        if (!tool)
            continue;
        open = true;
        if (native && tool->view && tool->view->GetWindow() == native)
            lastToolWindow = native;
    }
    // With no tool window left the pointer is forgotten, so that it cannot outlive the window it
    // named.
    if (!open)
        lastToolWindow = nullptr;
}

// Time displays and the magnifier ------------------------------------------------

void MainDialogEventsFacet::InitTimeDisplays()
{
    const std::string zero = TimeText(0);
    timeDisplay.text = zero;
    // The four fields follow the labels below: text is the start, valueB the end, valueC the
    // selection's length and valueD the file's length.
    timeQuad.text = timeQuad.valueB = timeQuad.valueC = timeQuad.valueD = zero;
    timeQuad.labelA = "Start:";
    timeQuad.labelB = "End:";
    timeQuad.labelC = "Sel Length:";
    timeQuad.labelD = "File Length:";
    for (KRSndTimeDisplayBase* d : std::array<KRSndTimeDisplayBase*, 2>{&timeDisplay, &timeQuad}) {
        d->topColour.rgb = LRGBColor::FromBytes(55, 56, 64);
        d->bottomColour.rgb = LRGBColor::FromBytes(39, 39, 46);
        d->frameBrush = LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(33, 34, 36), 255});
    }
    // Called by the display with the lowest, current and highest value in milliseconds. When the
    // popup is cancelled it returns false and leaves both outputs untouched.
    timeQuad.timeEntry = [this](int64_t minimum, int64_t value, int64_t maximum, int64_t* entered,
                                bool* fieldChanged) {
        TimeEntryPopup popup;
        // Until the display is attached it has no view of its own, and the popup then belongs to
        // the main window.
        platform::View* owner = timeQuad.view ? timeQuad.view.get() : routes_.window.view.get();
        if (!RunTimeEntryPopup(&popup, owner, minimum, value, maximum))
            return false;
        *entered = popup.valueMs;
        *fieldChanged = popup.changed != 0;
        return true;
    };
    // The same exchange for the single time field, with that field's own view as the popup's
    // owner.
    timeDisplay.timeEntry = [this](int64_t minimum, int64_t value, int64_t maximum, int64_t* entered,
                                   bool* fieldChanged) {
        TimeEntryPopup popup;
        platform::View* owner = timeDisplay.view ? timeDisplay.view.get() : routes_.window.view.get();
        if (!RunTimeEntryPopup(&popup, owner, minimum, value, maximum))
            return false;
        *entered = popup.valueMs;
        *fieldChanged = popup.changed != 0;
        return true;
    };
}

void MainDialogEventsFacet::AttachTimeDisplays()
{
    // The displays attach to controls of the main window, so this has to run once its view exists;
    // before that it does nothing.
    if (!routes_.window.view)
        return;
    timeDisplay.Attach(&routes_.window, kTimeFieldView);
    timeQuad.Attach(&routes_.window, kTimeQuadView);
    magnifier.Attach(&routes_.window, kMagnifierView);
}

// Copies the active document's selection and cursor into both displays, as text to show and as
// milliseconds with the sample rate. ApplyEditedTimes later turns such milliseconds back into
// frames with the same rate.
void MainDialogEventsFacet::UpdateSelectionStatus(bool refreshCommandBar)
{
    KRFileWindow* window = routes_.documents.GetActiveFileWindow();
    // A file being recorded counts as no file here: the displays are disabled and the selection
    // fields show zero.
    if (window && window->recording)
        window = nullptr;
    KREditDocument* document = window ? window->Document() : nullptr;
    if (!document) {
        const std::string zero = TimeText(0);
        // The file length in valueD is left alone, as UpdateFileLengthStatus looks after it.
        timeQuad.text = timeQuad.valueB = timeQuad.valueC = zero;
        timeQuad.Redraw();
        timeQuad.enabled = timeDisplay.enabled = false;
        if (timeQuad.selectionNotEmpty) {
            timeQuad.selectionNotEmpty = false;
            timeQuad.Redraw();
        }
        // Without a document the command bar is refreshed whatever the caller asked for.
        routes_.host.UpdateCommandBar();
        return;
    }
    const int32_t rate = document->sound.GetRate();
    const int64_t start = FramesToMilliseconds(document->selectionStart, rate);
    const int64_t end = FramesToMilliseconds(document->selectionEnd, rate);
    const int64_t cursor = FramesToMilliseconds(document->cursor, rate);
    timeQuad.text = TimeText(start);
    timeQuad.Redraw();
    timeQuad.valueB = TimeText(end);
    timeQuad.Redraw();
    // The length is taken from the two rounded values, so it agrees with the start and end on
    // show. At 48000 frames a second, frames 48000 to 120000 read as 1000, 2500 and 1500 ms.
    timeQuad.valueC = TimeText(end - start);
    timeQuad.Redraw();
    timeDisplay.text = TimeText(cursor);
    timeDisplay.Redraw();
    // Compared in frames, not milliseconds: ten frames at 48000 a second are less than a
    // millisecond but still a selection.
    const bool notEmpty = document->selectionEnd != document->selectionStart;
    if (timeQuad.selectionNotEmpty != notEmpty) {
        timeQuad.selectionNotEmpty = notEmpty;
        timeQuad.Redraw();
    }
    timeDisplay.cursorMs = cursor;
    timeDisplay.startMs = start;
    timeDisplay.endMs = end;
    timeDisplay.fileLengthMs = FramesToMilliseconds(document->sound.GetLength(), rate);
    timeDisplay.sampleRate = rate;
    timeDisplay.enabled = true;
    timeQuad.cursorMs = cursor;
    timeQuad.sampleRate = rate;
    timeQuad.enabled = true;
    timeDisplay.Redraw();
    timeQuad.Redraw();
    if (refreshCommandBar)
        routes_.host.UpdateCommandBar();
    // The speech window shows the selection it would transcribe.
    if (speechWindow && speechWindow->view) {
        // Reuses the start and end texts set above, so both windows show the same figures; this
        // has to stay after those assignments.
        LTextField::SetText(speechWindow.get(), 1017, timeQuad.text.c_str());
        LTextField::SetText(speechWindow.get(), 1019, timeQuad.valueB.c_str());
    }
}

// Unlike UpdateSelectionStatus, a window that is recording is not left out, so its length is shown
// as well.
void MainDialogEventsFacet::UpdateFileLengthStatus()
{
    KRFileWindow* window = routes_.documents.GetActiveFileWindow();
    KREditDocument* document = window ? window->Document() : nullptr;
    if (!document) {
        // Without a document the cursor field is cleared along with the length, which
        // UpdateSelectionStatus does not do in its own empty case.
        timeDisplay.text = timeQuad.valueD = TimeText(0);
        timeDisplay.Redraw();
        timeQuad.Redraw();
        return;
    }
    const int64_t length = FramesToMilliseconds(document->sound.GetLength(), document->sound.GetRate());
    timeQuad.valueD = TimeText(length);
    timeQuad.fileLengthMs = length;
    timeQuad.Redraw();
}

// Runs when a time display reports an edit. A parameter other than 1, a recorder that is waiting
// or recording, a transport that may not be stopped, or no usable file window each end it before
// the document is touched.
void MainDialogEventsFacet::ApplyEditedTimes(int64_t fieldChanged)
{
    if (fieldChanged != 1)
        return;
    if (routes_.host.RecorderState() == 1 || routes_.host.RecorderState() == 2)
        return;
    // The stop is asked for only while something plays or scrubs. If it is refused, the typed
    // times are not applied, so the cursor does not move under a running transport.
    if ((routes_.frame.EditorTransport().IsPlaying() ||
         (routes_.facets.windowTabs.ScrubPlayer().IsScrubPlayerActive() && routes_.facets.commandGroups.scrubbing)) &&
        !routes_.frame.StopTransport(true))
        return;
    // Once the scrub player is no longer active, the scrubbing flag and position left over from it
    // are cleared.
    if (!routes_.facets.windowTabs.ScrubPlayer().IsScrubPlayerActive()) {
        routes_.facets.commandGroups.scrubbing = false;
        routes_.facets.windowTabs.scrubPosition = 0;
    }
    KRFileWindow* window = routes_.documents.GetActiveFileWindow();
    if (!window || !window->Document() || window->closing)
        return;
    // The middle of the file's last millisecond lies past its end: positions
    // stay inside the sound.
    const LSoundTime length = window->Length();
    // In a file of 48000 frames at 48000 a second, a typed 1000 ms comes out near frame 48024 and
    // is held to 48000.
    auto frame = [length](int64_t ms, int32_t rate) {
        return std::clamp<LSoundTime>(MsToFrame(ms, rate), 0, length);
    };
    // Sets the cursor first and the selection second, both under the same source number. The
    // frequency bounds and the spectral flag are taken over from the document, so typing a time
    // changes only the selection's extent in time.
    auto apply = [window, &frame](int32_t rate, int64_t cursor, int64_t start, int64_t end) {
        window->SetCursorPosition(frame(cursor, rate), kSelectionSource);
        KREditDocument* d = window->Document();
        SelectionRange range;
        range.start = frame(start, rate);
        range.end = frame(end, rate);
        range.lowFrequency = d->lowFrequency;
        range.highFrequency = d->highFrequency;
        range.spectral = d->spectralSelection;
        window->SetSelection(range, kSelectionSource);
    };
    // Clearing the flag keeps the next event from applying the same edit again. If both displays
    // hold an edit, the four-field one below is applied last and its values stand.
    if (timeDisplay.edited) {
        apply(timeDisplay.sampleRate, timeDisplay.cursorMs, timeDisplay.startMs, timeDisplay.endMs);
        timeDisplay.edited = false;
    }
    if (timeQuad.changed) {
        // The four-field display keeps the typed values in its requested fields, apart from the
        // texts it shows.
        apply(timeQuad.sampleRate, timeQuad.requestedCursorMs, timeQuad.requestedStartMs,
              timeQuad.requestedEndMs);
        timeQuad.changed = false;
    }
    // Reads everything back from the document, so the displays show the positions as they were
    // applied, including any that were clamped.
    UpdateSelectionStatus(false);
}
