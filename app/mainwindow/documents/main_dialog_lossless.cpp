// Editing services the file windows and commands reach through the main
// window: the lossless MP3 editing mode of all open documents (the main window
// owns the mode every document's edit list follows), the automatic trim
// command's silence suggestions, and the offer to bookmark both ends of a file
// inserted into another.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/analysis/silence_analyzers.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/commands/bookmarks/bookmark_list.h"
#include "editor/commands/bookmarks/bookmark_names.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "toolkit/window/dialogs/message_box.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

constexpr int32_t kLosslessCommand = 7013;

// "set and not '0'".
bool SetAndNotZero(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] && value[0] != '0';
}

// Each window of every container that is not being closed, the list held.
// The ids of the document's silence suggestions in the project.
std::set<uint32_t> SuggestionIds(const KRProject& project, const KREditDocument* document)
{
    std::set<uint32_t> ids;
    const std::string name = GetFileNamePart(document->Path());
    for (const RegionNode& r : project.regions)
        if (IsSilenceSuggestion(r) && r.fileName == name)
            ids.insert(r.id);
    return ids;
}

template <class W, class F> void ForEachOpenWindow(W& w, F f)
{
    for (KRTabbedFileWindow* container : w.LockFileWindowList())
        for (auto& window : container->windows)
            if (!window->closing)
                f(window.get());
    w.UnlockFileWindowList();
}

} // namespace

bool MainDialogLifeFacet::IsInsertNewFileBookmarkOn()
{
    static const bool on = ChooseFeatureVariant("KLANGORInsrtnwfilewbkmkon", "KLANGORInsrtnwfilewbkmkoff");
    return on;
}

void MainDialogLifeFacet::RegisterLosslessListener(KREditDocument* document)
{
    if (!document || document->sound.GetContext() == &furniture_.losslessContext)
        return;
    document->sound.SetContext(&furniture_.losslessContext);
    // A document that comes while the mode is on shows its frames whole too.
    if (furniture_.losslessContext.IsLossless())
        document->sound.OnLosslessModeChanged(true);
}

void MainDialogLifeFacet::SetLosslessMP3Mode(bool on)
{
    furniture_.losslessContext.SetLossless(on);
    window_.CheckMenuItem(kLosslessCommand, on);
    facets_.dispatch.SetToolBarButtonChecked(kLosslessCommand, on);
    KRProject& project = *frame_.EditorProject().GetProject();
    project.losslessMode = on;
    project.losslessModeSet = true;
    // The views draw and snap from their own copies of the edit lists, which
    // the mode has just changed.
    ForEachOpenWindow(documents_, [](KRFileWindow* window) {
        if (window->OuterView())
            window->SyncWithDocument();
    });
    if (!on) {
        IncrementUsageCounter("DsMP3Lslss");
        return;
    }
    bool asked = SetAndNotZero("Settings", "LosslessMP3AdjustSelection");
    ForEachOpenWindow(documents_, [&](KRFileWindow* window) {
        KREditDocument* d = window->Document();
        if (!d || d->selectionStart == d->selectionEnd)
            return;
        if (d->channelMode && d->firstChannel == d->lastChannel)
            return; // one channel edited on its own keeps its selection
        if (!asked) {
            asked = true;
            LMessageBox box(window_.view.get(),
                            "Selections in Lossless MP3 Editing mode are frame-wise, they will be "
                            "adjusted automatically.",
                            "Selection Adjustment");
            box.showSuppression = true;
            strcpy(box.suppressionText, "Don't show this message again");
            box.Show();
            if (box.suppressed)
                WriteSettingString(kSettingsCurrentUser, "Settings", "LosslessMP3AdjustSelection", "1");
        }
        const LSoundTime start = window->mainView.SnapPosition(d->selectionStart, true, true);
        const LSoundTime end = window->mainView.SnapPosition(d->selectionEnd, true, true);
        frame_.SetActiveSelection(window, start, end, end);
    });
    IncrementUsageCounter("EnMP3LslsS");
}

void MainDialogActiveRefreshFacet::DisableAutoTrimRegions()
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || window->suggestionsDismissed)
        return;
    window->suggestionsDismissed = true;
    KRProject& project = *frame_.EditorProject().GetProject();
    // Only the suggestions go: the user's own regions share the list.
    DropSilenceSuggestions(&project);
    project.trimRegions.clear();
    ForEachOpenWindow(documents_, [this](KRFileWindow* w) { overlays_.SyncRegionOverlays(w); });
}

void MainDialogActiveRefreshFacet::AutoTrim()
{
    if (!documents_.HasActiveAudioFile())
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    KREditDocument* document = window->Document();
    KRProject& project = *frame_.EditorProject().GetProject();
    // The command's own undo state, pushed without taking a channel out: it
    // is the one dropped again when nothing was suggested.
    document->PushUndoState("Auto Trim", false, frame_.EditorProject().ProjectRegions());
    frame_.EditorUndoLabels().UpdateUndoRedoLabels();
    DisableAutoTrimRegions();
    window->suggestionsDismissed = false;
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableTrimAnalyzer", "1");
    const std::set<uint32_t> before = SuggestionIds(project, document);
    const LCutListAudio::Segments segments = document->sound.GetSegments();
    host_.RunEffectTask("Trim analyzing", [&](LTaskContext* task) {
        for (const LCutListSegment& segment : segments) {
            if (task && task->IsCancelled())
                return 1;
            const uint16_t id = segment.id;
            if (id == kSilenceCacheId)
                continue;
            AnalyzeTrimNow(id, task);
            if (AudInfoHasChunk(id, kAudInfoTrim))
                ShowTrimSuggestions(&project, window, id);
            AnalyzeMiddleSilencesNow(id, task);
            if (AudInfoHasChunk(id, kAudInfoMiddleSilence))
                ShowMiddleSilenceSuggestions(&project, window, id);
        }
        return 0;
    });
    IncrementUsageCounter("CmAutoTrim");
    const std::set<uint32_t> after = SuggestionIds(project, document);
    const bool added =
        std::any_of(after.begin(), after.end(), [&](uint32_t id) { return !before.count(id); });
    if (!added) {
        document->DiscardLastUndoState();
        frame_.EditorUndoLabels().UpdateUndoRedoLabels();
        return;
    }
    frame_.FinishEditAction(window, nullptr);
    overlays_.SyncRegionOverlays(window);
}

void MainDialogActiveRefreshFacet::BookmarkInsertedFile(KRFileWindow* window, LSoundTime start, LSoundTime end)
{
    if (!MainDialogLifeFacet::IsInsertNewFileBookmarkOn() || !IsUsableFileWindow(window))
        return;
    KREditDocument* document = window->Document();
    window->SetCursorPosition(start, kSourceOther);
    std::string startName = MakeBookmarkName(*document, kBookmarkNamePasteStart);
    window->SetCursorPosition(end, kSourceOther);
    std::string endName = MakeBookmarkName(*document, kBookmarkNamePasteEnd);
    const KRFileWindowGroups groups = frame_.EditorDocuments().FileWindowsByContainer();
    frame_.EditorDocuments().LockFileWindowList();
    if (RunBookmarkNewFileDialog(window_.view.get(), groups, &startName, &endName) &&
        (!startName.empty() || !endName.empty())) {
        frame_.CreateUndoPoint(window, "Bookmark", true, true, nullptr);
        if (!startName.empty())
            document->AddBookmark(startName.c_str(), start);
        if (!endName.empty())
            document->AddBookmark(endName.c_str(), end);
        window->RefreshBookmarks();
        frame_.FinishEditAction(window, nullptr);
        regions_.RefreshBookmarkListDialog();
        IncrementUsageCounter("BMInsrtdFl");
    }
    frame_.EditorDocuments().UnlockFileWindowList();
}

bool MainDialogLifeFacet::ToggleLosslessMp3Editing()
{
    SetLosslessMP3Mode(!IsLosslessMP3Mode());
    return IsLosslessMP3Mode();
}
