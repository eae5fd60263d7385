// Go to Start, Go to End and Select None: they move the cursor or drop the
// selection of the active file window and keep a running playback going
// from the new place.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"

namespace {

bool UsableSelection(const KREditDocument& d)
{
    return d.IsSelectionEffective();
}

} // namespace

void MainDialog::BeginGoToBracket()
{
    // The held-movement bracket notes playing and scrubbing the same way.
    HeldMovementStart();
}

void MainDialog::EndGoToBracket()
{
    if (wasPlaying && !wasScrubbing)
        Play(-1);
    wasPlaying = false;
    wasScrubbing = false;
}

void MainDialog::GoToStartCommand(uint32_t mode)
{
    if (!HasActiveAudioFile()) {
        ShowOpenFileFirstPrompt(-1);
        return;
    }
    if (!PrepareRecorderForPlay(true))
        return;
    if (!activeContainer || activeContainer->windows.empty())
        return;
    KRFileWindow* window = TransportWindow();
    if (!window || window->closing)
        return;
    BeginGoToBracket();
    KREditDocument& d = *window->Document();
    const bool usable = UsableSelection(d);
    const LSoundTime s = usable ? d.selectionStart : 0;
    if (mode == 2)
        mode = (usable && s > 0 && d.cursor != s) ? 0 : 1;
    LSoundTime target = 0;
    if (mode == 1) {
        if (s > 0)
            SelectNone();
    } else {
        target = s;
    }
    SetPlayPosition(target, false, false, false);
    EndGoToBracket();
    if (IsAssistantBarActive())
        NoteAction(8);
    IncrementUsageCounter("CmStart");
}

void MainDialog::SelectNone()
{
    if (!HasActiveAudioFile())
        return;
    KRFileWindow* window = GetActiveFileWindow();
    BeginGoToBracket();
    SelectionRange none;
    none.start = none.end = window->Document()->cursor;
    window->SetSelection(none, 4);
    EndGoToBracket();
    IncrementUsageCounter("SelNone");
}

void MainDialog::GoToEnd(int32_t mode)
{
    if (!HasActiveAudioFile()) {
        ShowOpenFileFirstPrompt(117);
        return;
    }
    if (!PrepareRecorderForPlay(true))
        return;
    KRFileWindow* window = TransportWindow();
    if (!window)
        return;
    KREditDocument& d = *window->Document();
    const LSoundTime processEnd = d.GetProcessEnd();
    const LSoundTime length = d.sound.GetLength();
    const LSoundTime cursor = d.cursor;
    const bool usable = UsableSelection(d);
    LSoundTime target = 0;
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
    if (IsPlayerPlaying()) {
        // A running scrub only follows the new place.
        if (scrubActive && IsScrubPlayerRunning()) {
            SetPlayPosition(target, false, false, false);
            IncrementUsageCounter("CmEnd");
            return;
        }
        scrubActive = false;
        StopTransport(true);
        // The last three seconds before the target are heard.
        const LSoundTime lead = 3 * LSoundTime(d.sound.GetRate());
        if (target > lead && target - lead > cursor) {
            MoveCursorTo(target - lead, false, false, false);
            Play(-1);
            IncrementUsageCounter("CmEnd");
            return;
        }
    }
    MoveCursorTo(target, false, false, false);
    IncrementUsageCounter("CmEnd");
}
