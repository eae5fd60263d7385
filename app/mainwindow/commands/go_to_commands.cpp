// Go to Start, Go to End and Select None: they move the cursor or drop the
// selection of the active file window and keep a running playback going
// from the new place.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"

namespace {

// The one test both Go to commands use to decide whether a selection counts, so they can't
// disagree about it.
bool UsableSelection(const KREditDocument& d)
{
    return d.IsSelectionEffective();
}

} // namespace

void MainDialogEditCommandsFacet::BeginGoToBracket()
{
    // The held-movement bracket notes playing and scrubbing the same way.
    facets_.play.HeldMovementStart();
}

void MainDialogEditCommandsFacet::EndGoToBracket()
{
    // Playback resumes only if it was running before the move and wasn't a scrub. Clearing both
    // notes afterwards means that a second end without a new begin starts nothing.
    if (facets_.play.wasPlaying && !facets_.play.wasScrubbing)
        host_.Play(-1);
    facets_.play.wasPlaying = false;
    facets_.play.wasScrubbing = false;
}

// Mode 1 goes to the start of the file, mode 2 chooses by the cursor, and any other value goes to
// the start of the selection, or to 0 when no selection is usable.
void MainDialogEditCommandsFacet::GoToStartCommand(uint32_t mode)
{
    if (!documents_.HasActiveAudioFile()) {
        facets_.dispatch.OpenFilePrompt().ShowOpenFileFirstPrompt(-1);
        return;
    }
    if (!facets_.play.PrepareRecorderForPlay(true))
        return;
    KRTabbedFileWindow* activeContainer = documents_.ActiveContainer();
    if (!activeContainer || activeContainer->windows.empty())
        return;
    KRFileWindow* window = facets_.play.TransportWindow();
    if (!window || window->closing)
        return;
    BeginGoToBracket();
    KREditDocument& d = *window->Document();
    const bool usable = UsableSelection(d);
    const LSoundTime s = usable ? d.selectionStart : 0;
    // Repeated presses step outwards. With a selection from 5000 and the cursor at 9000, the first
    // press goes to 5000; the next finds the cursor there, drops the selection and goes to 0.
    if (mode == 2)
        mode = (usable && s > 0 && d.cursor != s) ? 0 : 1;
    LSoundTime target = 0;
    if (mode == 1) {
        // A selection that already begins at 0 is kept, as going to the start doesn't leave it.
        if (s > 0)
            SelectNone();
    } else {
        target = s;
    }
    facets_.play.SetPlayPosition(target, false, false, false);
    EndGoToBracket();
    if (frame_.EditorViews().IsAssistantBarActive())
        frame_.EditorWindowNotes().NoteAction(8);
    IncrementUsageCounter("CmStart");
}

void MainDialogEditCommandsFacet::SelectNone()
{
    if (!documents_.HasActiveAudioFile())
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    BeginGoToBracket();
    SelectionRange none;
    // No selection is written as an empty range at the cursor, so the cursor stays where it is.
    none.start = none.end = window->Document()->cursor;
    window->SetSelection(none, 4);
    EndGoToBracket();
    IncrementUsageCounter("SelNone");
}

bool MainDialogEditCommandsFacet::SelectToStart()
{
    return facets_.pasteCommands.SelectToFileEnd(true);
}

bool MainDialogEditCommandsFacet::SelectToEnd()
{
    return facets_.pasteCommands.SelectToFileEnd(false);
}

// Mode 1 goes to the end of the file, mode 2 chooses, and any other value goes to the process end.
// Unlike Go to Start, this doesn't use the bracket: it stops and restarts playback itself.
void MainDialogEditCommandsFacet::GoToEnd(int32_t mode)
{
    if (!documents_.HasActiveAudioFile()) {
        facets_.dispatch.OpenFilePrompt().ShowOpenFileFirstPrompt(117);
        return;
    }
    if (!facets_.play.PrepareRecorderForPlay(true))
        return;
    KRFileWindow* window = facets_.play.TransportWindow();
    if (!window)
        return;
    KREditDocument& d = *window->Document();
    const LSoundTime processEnd = d.GetProcessEnd();
    const LSoundTime length = d.sound.GetLength();
    const LSoundTime cursor = d.cursor;
    const bool usable = UsableSelection(d);
    LSoundTime target = 0;
    // With a length of 100000 and both the selection and the process end at 40000, the first press
    // goes to 40000 and the next to 100000. A selection that reaches the end of the file keeps
    // mode 2, which goes to the end without dropping it.
    if (mode == 2) {
        if (!usable)
            mode = 1;
        else if (d.selectionEnd != length)
            mode = cursor == processEnd ? 1 : 0;
    }
    if (mode == 2) {
        target = length;
    } else if (mode == 1) {
        if (processEnd < length)
            SelectNone();
        target = length;
    } else {
        target = processEnd;
    }
    if (host_.IsPlayerPlaying()) {
        // A running scrub only follows the new place.
        if (facets_.windowTabs.scrubActive && host_.IsScrubPlayerRunning()) {
            facets_.play.SetPlayPosition(target, false, false, false);
            IncrementUsageCounter("CmEnd");
            return;
        }
        facets_.windowTabs.scrubActive = false;
        frame_.StopTransport(true);
        // The last three seconds before the target are heard.
        const LSoundTime lead = 3 * LSoundTime(d.sound.GetRate());
        // At 44100 Hz the lead is 132300 frames, so a target of 441000 plays from 308700. A cursor
        // already at or past that point isn't moved back: playback stays stopped and the cursor
        // goes to the target.
        if (target > lead && target - lead > cursor) {
            facets_.play.MoveCursorTo(target - lead, false, false, false);
            host_.Play(-1);
            IncrementUsageCounter("CmEnd");
            return;
        }
    }
    facets_.play.MoveCursorTo(target, false, false, false);
    IncrementUsageCounter("CmEnd");
}
