// Undo points, Undo and Redo on the frame side, and the checks after an edit.

#include "editor/commands/editor_frame.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "editor/commands/edits/separate_channel.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/base/command_routing.h"

#include <string>

namespace {

// Saves, restores and drops document states kept in a ring of slots, and runs the checks that
// close an edit. An edit starts in CreateUndoPoint and ends in FinishEditAction, or in
// RevertUncommittedEdit when it is given up. undoIndex names the slot the next Undo copies from,
// while Redo reads two slots further on. In a separate-channel edit, savedFullSound is shared by
// the extraction at the start and the merge at the end. The ForActive forms look up the active
// window and check it before they pass it on.
uint32_t Before(uint64_t i)
{
    // The size is added first so that slot 0 steps back to kUndoRingSize - 1 without the unsigned
    // value going below zero.
    return uint32_t((i + kUndoRingSize - 1) % kUndoRingSize);
}

uint32_t After(uint64_t i, uint32_t step)
{
    return uint32_t((i + step) % kUndoRingSize);
}

void PostToHost(KRFileWindow* window, int32_t code)
{
    if (window->host)
        SendInterWinMessage(window->host, code, int64_t(intptr_t(window)), 0);
}

// "not '0'": unset counts as on.
bool SettingNotZero(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != '0';
}

// "set and not '0'".
bool SettingSetAndNotZero(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != 0 && value[0] != '0';
}

} // namespace

KREditorFrame::KREditorFrame()
{
    EmptySavedFullSound(&savedFullSound);
}

KREditorFrame::~KREditorFrame() = default;

// A window counts as usable only while its outer view still sits in a superview; the null test
// comes first because the later ones read the window.
bool IsUsableFileWindow(const KRFileWindow* window)
{
    if (!window || window->closing || !window->Document())
        return false;
    const platform::View* v = window->OuterView();
    return v && v->Superview();
}

bool KREditorFrame::IsSeparateChannelEdit(const KRFileWindow* window)
{
    return window && window->separateChannelView && window->Document() &&
           window->Document()->channelEditMode == 2;
}

bool KREditorFrame::ExtractSeparateChannel(KRFileWindow* window, LTaskContext* task)
{
    return ExtractChannelForEditing(savedFullSound, window, task);
}

bool KREditorFrame::MergeSeparateChannel(KRFileWindow* window, LTaskContext* task)
{
    return MergeSeparateChannelEdit(savedFullSound, window, task);
}

void KREditorFrame::DropSavedFullSound()
{
    EmptySavedFullSound(&savedFullSound);
}

bool KREditorFrame::CreateUndoPoint(KRFileWindow* window, const char* name, bool push, bool markModified,
                                    LTaskContext* task)
{
    if (!window || !window->Document())
        return false;
    KREditDocument* document = window->Document();
    if (push) {
        // Pushed while the document is still as the edit finds it; the modified flags and the
        // channel extraction come after.
        document->PushUndoState(name, markModified, EditorProject().ProjectRegions());
        if (markModified) {
            document->modified = 1;
            document->projectModified = 1;
            PostToHost(window, kEventRestoredModified);
        }
        EditorUndoLabels().UpdateUndoRedoLabels();
    }
    // A failed extraction returns false although the point may already be pushed, so the caller
    // has to take it back, as UndoTransaction does through End.
    if (IsSeparateChannelEdit(window))
        return ExtractSeparateChannel(window, task);
    return true;
}

bool KREditorFrame::CreateUndoPointForActive(const char* name, bool push, KRFileWindow** out)
{
    KRFileWindow* window = EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    // Handed out before the point is made, so the caller knows the window even when
    // CreateUndoPoint then fails.
    if (out)
        *out = window;
    return CreateUndoPoint(window, name, push, true, 0);
}

bool KREditorFrame::RestoreUndoState(KRFileWindow* window, int target)
{
    if (!IsUsableFileWindow(window))
        return false;
    KREditDocument* d = window->Document();
    const uint64_t i = d->undoIndex;
    // An Undo runs only when the slot before the index holds a state as well; at that end a target
    // is passed to the redo side instead.
    if (!d->undoRing[Before(i)].HoldsState()) {
        if (target >= 0)
            RedoUndoState(target);
        return false;
    }
    // A second Undo in a row finds here the slot it has just restored from, so it pushes nothing.
    if (!d->undoRing[After(i, 1)].HoldsState()) {
        // The state from before the Undo, for Redo.
        d->PushUndoState("Redo", true, EditorProject().ProjectRegions());
        // Set back because the push moves the index: the copy below must read the slot of the
        // edit, not the one just pushed.
        d->undoIndex = i;
    }
    if (target < 0) {
        // Away from the wrap, an index of 5 copies slot 5 and becomes 4. A Redo from there reads
        // slot 4 + 2 = 6, the one tested for a state above.
        d->CopyStateFrom(uint32_t(d->undoIndex), false, EditorProject().ProjectRegions());
        d->undoIndex = Before(d->undoIndex);
    } else {
        d->CopyStateFrom(uint32_t(target), true, EditorProject().ProjectRegions());
        // A jump to slot 3 leaves the index at 2, so the next Undo copies slot 2 and the next Redo
        // slot 4.
        d->undoIndex = Before(uint64_t(target));
    }
    d->AdvanceOldestIfEmpty();
    PostToHost(window, d->modified ? kEventRestoredModified : kEventRestoredUnmodified);
    EditorUndoLabels().UpdateUndoRedoLabels();
    EditorActiveFileRefresh().RefreshActiveFileState(window);
    EditorViews().UpdateFileDependentViews(false);
    window->SyncWithDocument();
    EditorProjectRegions().RefreshRegions();
    IncrementUsageCounter("CmUndo");
    if (SettingNotZero("Settings", "SilenceDetectionEnable")) {
        // Looks at the new index: while another Undo is possible silence detection runs, otherwise
        // the trim analysis does.
        if (d->undoRing[Before(d->undoIndex)].HoldsState())
            EditorTools().RunSilenceDetection();
        else
            EditorTools().RunTrimAnalysis();
    }
    return true;
}

bool KREditorFrame::RestoreUndoStateForActive(int target)
{
    KRFileWindow* window = EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    StopTransport(true);
    return RestoreUndoState(window, target);
}

bool KREditorFrame::RedoUndoState(int target)
{
    KRFileWindow* window = EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    if (!StopTransport(true))
        return false;
    KREditDocument* d = window->Document();
    // The current state belongs to the slot one past the index, so the next newer one is two past
    // it.
    if (!d->undoRing[After(d->undoIndex, 2)].HoldsState())
        return false;
    if (target < 0) {
        d->CopyStateFrom(After(d->undoIndex, 2), false, EditorProject().ProjectRegions());
        d->undoIndex = After(d->undoIndex, 1);
    } else {
        d->CopyStateFrom(uint32_t(target), true, EditorProject().ProjectRegions());
        d->undoIndex = Before(uint64_t(target));
    }
    d->AdvanceOldestIfEmpty();
    PostToHost(window, d->modified ? kEventRestoredModified : kEventRestoredUnmodified);
    EditorUndoLabels().UpdateUndoRedoLabels();
    EditorActiveFileRefresh().RefreshActiveFileState(window);
    EditorViews().UpdateFileDependentViews(false);
    window->SyncWithDocument();
    EditorProjectFile().AutoSaveProject();
    EditorProjectRegions().RefreshRegions();
    IncrementUsageCounter("CmRedo");
    if (SettingNotZero("Settings", "SilenceDetectionEnable"))
        EditorTools().RunSilenceDetection();
    return true;
}

void KREditorFrame::DiscardLastUndoState(KRFileWindow* window)
{
    if (!window || !window->Document())
        return;
    // The full sound kept for the merge belongs to the edit being dropped; left in place it would
    // outlive its undo point.
    if (IsSeparateChannelEdit(window))
        DropSavedFullSound();
    window->Document()->DiscardLastUndoState();
}

void KREditorFrame::DiscardLastUndoStateForActive()
{
    KRFileWindow* window = EditorDocuments().GetActiveFileWindow();
    if (IsUsableFileWindow(window))
        DiscardLastUndoState(window);
}

void KREditorFrame::RevertUncommittedEdit(KRFileWindow* window)
{
    if (!window || !window->Document())
        return;
    KREditDocument* d = window->Document();
    // Copied before the discard, since the slot at the index is the point about to be dropped.
    d->CopyStateFrom(uint32_t(d->undoIndex), false, EditorProject().ProjectRegions());
    DiscardLastUndoState(window);
    PostToHost(window, d->modified ? kEventRestoredModified : kEventRestoredUnmodified);
    EditorUndoLabels().UpdateUndoRedoLabels();
    EditorActiveFileRefresh().RefreshActiveFileState(window);
    EditorViews().UpdateFileDependentViews(false);
    window->SyncWithDocument();
    EditorProjectRegions().RefreshRegions();
}

bool KREditorFrame::FinishEditAction(KRFileWindow* window, LTaskContext* task)
{
    if (!window || !window->Document())
        return false;
    // Merged before the checks and the auto-save, so they deal with the whole sound; a failed
    // merge returns false and leaves the revert to the caller.
    if (IsSeparateChannelEdit(window) && !MergeSeparateChannel(window, task))
        return false;
    std::string folder = GetWorkingFolder();
    char message[1024 + 260];
    FormatToBuffer(
        message, sizeof message,
        "The last action you performed to the file \"%s\" might not be saved because you have very low "
        "free disk space. Please try saving the file to a different location or making more space by "
        "removing unwanted files then try again.",
        window->Document()->Path());
    // Low disk space only warns: the edit still counts as finished and the result stays true.
    if (!window->HasEnoughDiskSpace(folder.c_str(), message))
        EditorWindowNotes().ShowLowDiskSpaceMessage();
    EditorActiveFileRefresh().RefreshActiveFileState(window);
    EditorProjectFile().AutoSaveProject();
    if (SettingSetAndNotZero("Settings", "AutoPlaybackAfterEffects"))
        EditorTransport().PlayFromCursor();
    EditorWindowNotes().NoteAction(kActionFinishedEdit);
    return true;
}

bool KREditorFrame::FinishEditForActive()
{
    KRFileWindow* window = EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return false;
    return FinishEditAction(window, 0);
}
