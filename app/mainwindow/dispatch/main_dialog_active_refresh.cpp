// What follows a change of the active file: the refresh of everything that
// shows it, and the silence suggestions of newly opened files (leading and
// trailing silence as trim suggestions, long silences inside as remove
// suggestions), kept in the project's region list and shown as the file
// window's suggestion overlays.

#include "app/mainwindow/dispatch/shown_active_refresh_readings.h"
#include "app/mainwindow/main_dialog.h"
#include "audio/analysis/silence_analyzers.h"
#include "audio/storage/audinfo.h"
#include "audio/stream/stream_time.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "effects/processors/silence_tools.h"
#include "toolkit/window/base/window_manager.h"
#include "tools/analysis/tfft_window.h"

#include <algorithm>
#include <atomic>

namespace {

// Atomic, so each suggestion of a run draws a different id whichever thread adds it. fetch_add
// returns the old value: the first id is 0.
std::atomic<uint32_t> gSuggestionIds{0};

// "not '0'": unset counts as on.
bool SettingOn(const char* name)
{
    // Only the first character counts: "" and "1" are on, "0" is off.
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", name, "", value);
    return value[0] != '0';
}

// The name without its folder, which is how AddSilenceSuggestion matches a region to its file. A
// null document gives "".
const char* DocumentFileName(const KREditDocument* document)
{
    return document ? GetFileNamePart(document->Path()) : "";
}

} // namespace

// The readings are kept twice: readings_ is the pointer in use, shownReadings_ the one
// SetReadings(nullptr) goes back to. Everything else is held by reference and must outlive the
// facet.
MainDialogActiveRefreshFacet::MainDialogActiveRefreshFacet(LMainWindow& window, MainDialogActiveRefreshHost& host,
                                                           KREditorFrame& frame, MainDialogDocuments& documents,
                                                           MainDialogRefreshFacet& refresh,
                                                           MainDialogEffectCommandsFacet& effectCommands,
                                                           MainDialogPasteCommandsFacet& pasteCommands,
                                                           MainDialogPlayFacet& play, MainDialogRegionsFacet& regions,
                                                           MainDialogEventsFacet& events, MainDialogRegionOverlays& overlays,
                                                           MainDialogFurnitureFacet& furniture,
                                                           MainDialogActiveRefreshReadings& readings,
                                                           LFileCommandWindow& files, MainDialogCreationFacet& creation,
                                                           MainDialogGuideRunning& guide)
    : window_(window), host_(host), frame_(frame), documents_(documents), refresh_(refresh),
      effectCommands_(effectCommands), pasteCommands_(pasteCommands), play_(play), regions_(regions), events_(events),
      overlays_(overlays), furniture_(furniture), shownReadings_(readings), readings_(&readings), files_(files),
      creation_(creation), guide_(guide)
{
}

// The user's own regions stay: only the suggestions go.
void MainDialogActiveRefreshFacet::DropSilenceSuggestions(KRProject* target)
{
    // No file name is compared, so the suggestions go for the whole project. target is not checked
    // here; the two Show methods test it before they call.
    target->regions.remove_if(IsSilenceSuggestion);
}

// The refresh ------------------------------------------------------------------------

void MainDialogActiveRefreshFacet::UpdateFileDependentViews(bool isNewFile)
{
    frame_.EditorProjectFile().AutoSaveProject();
    if (events_.bookmarkListWindow)
        regions_.RefreshBookmarkListDialog();
    if (events_.regionListWindow)
        regions_.RefreshRegionListDialog();
    host_.UpdateFileWindowLayout();
    // A null window is fine here, as the refresh then falls back on the active one.
    RefreshActiveFileState(isNewFile, creation_.GetActiveFileWindow());
    window_.UpdateControls();
    if (window_.view)
        LResizable::FitToScreen(&window_, &window_);
    // Last, because the suggestions are laid over a window whose layout and state are up to date
    // by then.
    if (isNewFile && SettingOn("SilenceDetectionEnable"))
        SuggestSilences(creation_.GetActiveFileWindow(), true);
}

void MainDialogActiveRefreshFacet::AddRecentFile(const char* path)
{
    files_.AddRecentFile(path);
}

void MainDialogActiveRefreshFacet::UpdateSelectionStatus()
{
    events_.UpdateSelectionStatus(true);
}

bool MainDialogActiveRefreshFacet::IsAssistantBarActive()
{
    return creation_.assistantBarAttached;
}

void MainDialogActiveRefreshFacet::RefreshActiveFileState(KRFileWindow* window)
{
    RefreshActiveFileState(false, window);
}

void MainDialogActiveRefreshFacet::RefreshActiveFileState(bool isNewFile, KRFileWindow* window)
{
    // Callers may pass null for the active window.
    if (!window)
        window = documents_.GetActiveFileWindow();
    // A window that is closing or recording counts as having no document, so its cursor and
    // selection status are left alone and only the command bar, length and format are refreshed.
    KREditDocument* document =
        window && !window->closing && !window->recording ? window->Document() : nullptr;
    if (!document) {
        host_.UpdateCommandBar();
        events_.UpdateFileLengthStatus();
        UpdateFormatStatus();
        return;
    }
    activeFileLength = document->sound.GetLength();
    // An edit can shorten the sound below the cursor: with 1000 frames left, a cursor at 1500
    // moves to 1000.
    if (document->cursor > activeFileLength)
        window->SetCursorPosition(activeFileLength, kSourceOther);
    if (isNewFile) {
        window->SyncWithDocument();
        // The cast gives null when no pane is open or it is of another class. The scale is then
        // set only if the pane shows this very document, not another file's analysis.
        auto* pane = dynamic_cast<LKRTFFTDlg*>(events_.TemporalFftWindow());
        if (pane && pane->document == document) {
            char scale[kSettingTextSize];
            ReadSettingString(kSettingsCurrentUser, "Settings", "TFFTWindowDefault", "", scale);
            effectCommands_.SetTemporalFftView(scale[0] && scale[0] != '0');
        }
    }
    events_.UpdateSelectionStatus(true);
    events_.UpdateFileLengthStatus();
    UpdateFormatStatus();
    play_.UpdateHistoryDialog();
}

void MainDialogActiveRefreshFacet::AutoArrangeIfEnabled()
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", value);
    // Unlike SettingOn, an unset value counts as off here, so the windows are tiled only after the
    // user has asked for it.
    if (value[0] && value[0] != '0')
        host_.TileHorizontally();
}

void MainDialogActiveRefreshFacet::RunSilenceDetection()
{
    // Started by command, so "SilenceDetectionEnable" is not asked, though the middle silences
    // still depend on their own setting.
    SuggestSilences(documents_.GetActiveFileWindow(), true);
}

void MainDialogActiveRefreshFacet::RunTrimAnalysis()
{
    // Leaves out the middle silences: only the leading and trailing ones are suggested.
    SuggestSilences(documents_.GetActiveFileWindow(), false);
}

void MainDialogActiveRefreshFacet::SuggestSilences(KRFileWindow* window, bool withMiddle)
{
    if (!IsUsableFileWindow(window))
        return;
    KREditDocument* document = window->Document();
    bool ran = false;
    // Copied: a suggestion never edits the sound, but the walk must not
    // depend on that.
    const LCutListAudio::Segments segments = document->sound.GetSegments();
    for (const LCutListSegment& segment : segments) {
        // The readers take a 16-bit id. A larger one would be narrowed, 65536 to 0, and read
        // another segment's results.
        if (segment.id >= 65535)
            continue;
        // Each reader answers false without its chunk, so the side file is
        // locked once per result and not again for a presence test.
        ran |= ShowTrimSuggestions(frame_.EditorProject().GetProject(), window, segment.id);
        if (withMiddle && SettingOn("MiddleSilenceDetectionEnable"))
            ran |= ShowMiddleSilenceSuggestions(frame_.EditorProject().GetProject(), window, segment.id);
    }
    // One sync for all segments, and none when no analysis result was found.
    if (ran)
        overlays_.SyncRegionOverlays(window);
}

// Suggestions -------------------------------------------------------------------------

int8_t MainDialogActiveRefreshFacet::AutoTrimThresholdDb()
{
    // One reading for the suggestions, the trim and the batch descriptions.
    return ReadAutoTrimThreshold();
}

bool ShownActiveRefreshReadings::ReadTrimSuggestionRanges(uint16_t id, int8_t thresholdDb, SilenceRangeList* ranges)
{
    // The trim analyzer stores the ranges it found at its own level; the
    // threshold is for readers that measure again.
    (void)thresholdDb;
    return ReadTrimRanges(id, ranges);
}

// True means that the segment has a trim result, even if nothing was added, and makes
// SuggestSilences renew the overlays.
bool MainDialogActiveRefreshFacet::ShowTrimSuggestions(KRProject* target, KRFileWindow* window, uint16_t id)
{
    KREditDocument* document = window ? window->Document() : nullptr;
    if (!target || !document)
        return false;
    if (document->noSuggestions) {
        // Without a stored result there is nothing to answer, and the list stays as it is.
        // Otherwise true is returned so that the dropped suggestions leave the screen too.
        if (!AudInfoHasChunk(id, kAudInfoTrim))
            return false;
        DropSilenceSuggestions(target);
        return true;
    }
    SilenceRangeList ranges;
    if (!readings_->ReadTrimSuggestionRanges(id, AutoTrimThresholdDb(), &ranges))
        return false;
    if (ranges.size() != 1 && ranges.size() != 2)
        return true;
    const SilenceRange first = ranges.front();
    // Kind 1 is the leading silence, 2 the trailing one. A single range that starts at frame 0 is
    // leading, any other is trailing.
    const uint32_t singleKind = first.start == 0 ? 1 : 2;
    // Two ranges are used only when they don't overlap. 0-800 with 700-1000 takes the else branch
    // and adds just 0-800, as kind 1.
    if (ranges.size() == 2 && first.end <= ranges.back().start) {
        const SilenceRange second = ranges.back();
        // Ranges 0-100 and 900-1000 get kinds 1 and 2. Ranges that touch, such as 0-500 and
        // 500-1000, get 2 and 1.
        const bool swap = first.end == second.start;
        AddSilenceSuggestion(target, document, first.start, first.end, swap ? 2 : 1);
        AddSilenceSuggestion(target, document, second.start, second.end, swap ? 1 : 2);
    } else {
        AddSilenceSuggestion(target, document, first.start, first.end, singleKind);
    }
    return true;
}

// Works as ShowTrimSuggestions does, with the same meaning of the result, but takes any number of
// ranges and adds them as kind 0.
bool MainDialogActiveRefreshFacet::ShowMiddleSilenceSuggestions(KRProject* target, KRFileWindow* window, uint16_t id)
{
    KREditDocument* document = window ? window->Document() : nullptr;
    if (!target || !document)
        return false;
    if (document->noSuggestions) {
        if (!AudInfoHasChunk(id, kAudInfoMiddleSilence))
            return false;
        DropSilenceSuggestions(target);
        return true;
    }
    SilenceRangeList silences;
    if (!ReadMiddleSilences(id, &silences))
        return false;
    char key[kSettingKeySize];
    MakeSettingKey(key, "Analyzers", "EnableMiddleSilenceAnalyzer");
    bool decided = SettingExists(kSettingsCurrentUser, key);
    const int32_t rate = document->sound.GetRate();
    for (const SilenceRange& silence : silences) {
        // Pauses under three seconds are not suggested: at 44100 Hz, 88200 frames are 2000 ms and
        // skipped, 132300 are 3000 ms and kept.
        if (FramesToMilliseconds(silence.end - silence.start, rate) < 3000)
            continue;
        // Reached only by a silence that is long enough, so a file with short pauses alone neither
        // asks for the feature variant nor writes the setting.
        if (!decided) {
            const bool on = IsFeatureVariantOn("FO3b");
            WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableMiddleSilenceAnalyzer",
                               on ? "1" : "0");
            if (!on)
                break;
            decided = true;
        }
        AddSilenceSuggestion(target, document, silence.start, silence.end, 0);
    }
    return true;
}

void MainDialogActiveRefreshFacet::AddSilenceSuggestion(KRProject* target, KREditDocument* document, LSoundTime start,
                                                        LSoundTime end, uint32_t kind)
{
    // An empty range would make a region of no length.
    if (!target || !document || start == end)
        return;
    const std::string fileName = DocumentFileName(document);
    RegionList& list = target->regions;
    for (auto it = list.begin(); it != list.end();) {
        if (it->fileName != fileName) {
            ++it;
            continue;
        }
        // A region of this file with the same start or the same end already covers the find, so
        // running an analysis again adds no duplicates.
        if (it->start == start || it->end == end)
            return;
        // Strict comparisons, so ranges that merely touch both stay. With 100-200 in the list, a
        // new 150-250 starts inside it and replaces it; a new 50-300 has neither edge inside and
        // is added beside it.
        const bool inside = (start > it->start && start < it->end) || (end > it->start && end < it->end);
        // erase returns the next element, which keeps the iterator valid while the list shrinks.
        it = inside ? list.erase(it) : std::next(it);
    }
    RegionNode node;
    node.fileName = fileName;
    node.colourId = kSilenceSuggestionType;
    node.value1 = -1;
    // 0 for a middle silence, 1 for leading, 2 for trailing, as the Show methods pass it.
    node.value2 = int32_t(kind);
    node.id = gSuggestionIds.fetch_add(1);
    node.start = start;
    node.end = end;
    // Clamped first, as a negative rate would turn into a huge unsigned number.
    node.rate = uint32_t(std::max(document->sound.GetRate(), 0));
    node.startMilliseconds = FramesToMilliseconds(start, document->sound.GetRate());
    node.endMilliseconds = FramesToMilliseconds(end, document->sound.GetRate());
    list.push_back(std::move(node));
    target->modified = true;
}

// Overlays ------------------------------------------------------------------------------

void MainDialogClipboardFacet::SyncRegionOverlays(KRFileWindow* window)
{
    if (!window)
        return;
    // The suggestions have overlays of their own, not region overlays.
    RegionList regions;
    // Copied without the suggestions, which would otherwise be drawn twice, once as regions and
    // once as suggestions.
    for (const RegionNode& region : frame_.EditorProject().GetProject()->regions)
        if (!IsSilenceSuggestion(region))
            regions.push_back(region);
    window->RefreshRegions(regions, true, 0, true, 0);
    // Takes the unfiltered list, as the suggestions are in it, and the setting that also gates the
    // middle pass in SuggestSilences.
    SyncSuggestionOverlays(window, frame_.EditorProject().GetProject()->regions, SettingOn("MiddleSilenceDetectionEnable"));
}
