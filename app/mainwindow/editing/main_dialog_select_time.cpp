// Select Specified Time over the active file: the dialog works on a copy of
// the file's selection while its live updates (event 400) and preview
// positions (event 402) show in the file window; Cancel puts the old
// selection and cursor back.

#include "app/mainwindow/commands/main_dialog_command_groups_facet.h"

#include "core/settings/usage_counter.h"
#include "editor/commands/dialogs/select_time_dialog.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_view.h"
#include "toolkit/window/frames/main_window.h"

namespace {

// The dialog's state: the document's sound, selection and cursor.
KREditState StateOf(const KREditDocument& d)
{
    KREditState state;
    state.sound = d.sound;
    state.selectionStart = d.selectionStart;
    state.selectionEnd = d.selectionEnd;
    state.cursor = d.cursor;
    return state;
}

} // namespace

// The action text comes from the caller and is handed on to the dialog. False means an unusable
// window or a cancelled dialog.
bool MainDialogCommandGroupsFacet::RunSelectRegionDialog(KRFileWindow* window, const char* action)
{
    if (!IsUsableFileWindow(window))
        return false;
    KREditDocument& d = *window->Document();
    // Taken by value before the dialog opens: d refers to the live document, whose selection
    // changes while the dialog runs, so reading it afterwards would give the last range shown
    // instead of the old one.
    const LSoundTime start = d.selectionStart, end = d.selectionEnd, cursor = d.cursor;
    KREditState state = StateOf(d);
    if (!::RunSelectRegionDialog(window_.view.get(), &state, d.sound.GetRate(), true, false, action, false, &d.sound)) {
        frame_.SetActiveSelection(window, start, end, cursor);
        return false;
    }
    // The cursor goes to the start of the accepted range and state.cursor is ignored;
    // SelectSpecifiedTimeCommand keeps the dialog's cursor instead.
    frame_.SetActiveSelection(window, state.selectionStart, state.selectionEnd, state.selectionStart);
    return true;
}

void MainDialogCommandGroupsFacet::SelectSpecifiedTimeCommand()
{
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    KREditDocument& d = *window->Document();
    const LSoundTime start = d.selectionStart, end = d.selectionEnd, cursor = d.cursor;
    KREditState state = StateOf(d);
    if (!::RunSelectRegionDialog(window_.view.get(), &state, d.sound.GetRate(), true, true, nullptr, true, &d.sound)) {
        frame_.SetActiveSelection(window, start, end, cursor);
        return;
    }
    frame_.SetActiveSelection(window, state.selectionStart, state.selectionEnd, state.cursor);
    IncrementUsageCounter("SetMarkPos");
}

void MainDialogCommandGroupsFacet::ApplySelectTimeEvent(int32_t code, int64_t p1, int64_t p2)
{
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (code == kEventSelectTimeRange) {
        // p1 carries the address of the range as an integer and p2 the cursor. A null range leaves
        // the selection as it is.
        const auto* range = reinterpret_cast<const SelectTimeRange*>(intptr_t(p1));
        if (range && IsUsableFileWindow(window))
            frame_.SetActiveSelection(window, range->start, range->end, p2);
        return;
    }
    if (code != kEventSelectTimePreviewPosition)
        return;
    if (host_.IsPlayerPlaying())
        host_.StopPlayback();
    // Stored before the window check, so the position is kept even when there is no file window to
    // draw it in.
    selectTimePreviewPosition = p2;
    if (!IsUsableFileWindow(window))
        return;
    KRWaveformView& v = window->mainView;
    // The old column has to be invalidated before playColumn is overwritten, or the old line would
    // stay on screen. The strip starts one pixel to the left: column 120 repaints 119 and 120.
    v.InvalidatePixels(v.playColumn - 1, 0, 2, v.height);
    v.playShown = true;
    v.playColumn = v.SampleToColumn(p2);
    v.InvalidatePixels(v.playColumn - 1, 0, 2, v.height);
}
