// Paste, Paste Mix and Paste Cycle through the clipboard history and Paste
// as New of the main window, and the small selection and transport commands
// of its menus and keys: Select to Start and End and Play Again.

#include "app/mainwindow/main_dialog.h"

#include "editor/files/open_file.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/commands/clipboard/clipboard_edit.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/transfer/clipboard.h"

namespace {

// Looks at the types on offer and reads no audio, so ReadClipboardAudio can still come back with
// nothing after this said yes.
bool PasteboardHoldsAudioOrText()
{
    return ClipboardHasType(kUTTypeAIFFAudio) || ClipboardHasText();
}

// "MarkPastedClip" is on unless it starts with "0" (absent is on).
bool MarkPastedClip()
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "MarkPastedClip", "", value);
    return value[0] != '0';
}

// Needs a stored value to be on: a first character of nul or '0' is off, "1" is on. An absent
// setting therefore counts the other way round from MarkPastedClip.
bool AutoArrangeWindows()
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", value);
    return value[0] != 0 && value[0] != '0';
}

} // namespace

// Pastes into the active window when it is usable, otherwise into a new file. Both ways leave
// early on failure, so the region at the end is added only for audio that did arrive.
void MainDialogClipboardFacet::PasteCommand()
{
    if (!PasteboardHoldsAudioOrText()) {
        if (!documents_.HasActiveAudioFile())
            host_.ShowToolbarButtonCallout(1002, 0, "Please open a file and copy a selection");
        else
            facets_.pasteMix.ShowPasteMixTip(documents_.GetActiveFileWindow(), "Please make a selection and copy");
        return;
    }
    // Read before ShowDocumentArea changes the state; it is needed again after the paste.
    const bool areaHidden = documents_.IsDocumentAreaHidden();
    if (areaHidden)
        facets_.files.ShowDocumentArea();
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (IsUsableFileWindow(window)) {
        // The disk space check comes first and a refusal skips Paste. The controls are updated
        // even when the paste failed, since the document area has been shown by then.
        const bool pasted = CheckDiskSpaceForEdit(window) && frame_.Paste(window, -1);
        if (areaHidden)
            window_.UpdateControls();
        if (!pasted)
            return;
    } else {
        if (!facets_.pasteCommands.PasteAsNewCommand())
            return;
        // The new file is the pasted clip: selected, it becomes the region.
        window = documents_.GetActiveFileWindow();
        if (window && window->Document())
            frame_.SetActiveSelection(window, 0, window->Document()->sound.GetLength(), 0);
    }
    if (MarkPastedClip())
        facets_.regions.AddRegion(true, true);
}

void MainDialogClipboardFacet::PasteMixCommand()
{
    facets_.pasteMix.PasteMix(false);
}

void MainDialogClipboardFacet::PasteCycleCommand()
{
    // The step wraps at the bottom: with count 3, lastWritten goes 2, 1, 0 and back to 2. It is
    // taken before the pasteboard check, so the ring moves on even when nothing can be pasted.
    LAudioClipboardRing& ring = GetAudioClipboardRing();
    // Back through the copies, from the oldest round to the newest again.
    if (ring.count > 0)
        ring.lastWritten = (ring.lastWritten > 0 ? ring.lastWritten : ring.count) - 1;
    if (!PasteboardHoldsAudioOrText())
        return;
    PasteCommand();
    IncrementUsageCounter("PasteCycle");
}

// True once the new window exists. PasteCommand relies on this, as it then treats the active
// window as the pasted clip.
bool MainDialogPasteCommandsFacet::PasteAsNewCommand()
{
    if (!PasteboardHoldsAudioOrText())
        return false;
    LCutListAudio sound;
    // Text alone passes the first check, so a failed read, no segments and zero length are each
    // turned away before a window is made.
    if (ReadClipboardAudio(&sound, &frame_) != 0 || sound.SegmentCount() == 0 || sound.GetLength() == 0)
        return false;
    if (!documents_.CheckOpenFileLimit())
        return false;
    // Taken before the new window is created, because the active window may be another one
    // afterwards. It notes an unmodified document of zero length, which calls for the refresh at
    // the end.
    KRFileWindow* active = documents_.GetActiveFileWindow();
    const bool wasEmpty = active && active->Document() && active->Document()->sound.GetLength() == 0 &&
                          !active->Document()->modified;
    facets_.files.NewFileWindowForSound(sound);
    SetFirstHistoryName(&files_, 3); // "Paste to New File"
    facets_.play.UpdateHistoryDialog();
    const bool arrange = AutoArrangeWindows();
    if (arrange)
        window_.CascadeMDIChildren();
    facets_.layout.RequestArrange();
    IncrementUsageCounter("PasteAsNew");
    if (wasEmpty)
        frame_.EditorActiveFileRefresh().RefreshActiveFileState(true, nullptr);
    return true;
}

// Select to Start and Select to End: the range from the cursor to that end,
// playback restarted from the cursor when it ran.
bool MainDialogPasteCommandsFacet::SelectToFileEnd(bool toStart)
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!documents_.HasActiveAudioFile() || !window)
        return false;
    // Playback is restarted if it runs now or if a scrub left a request to do so; keep overrides
    // both. With no scrub player running, the leftover scrub state is cleared instead of being
    // consulted.
    const bool restart = facets_.commandGroups.restartAfterScrub || host_.IsPlayerPlaying();
    bool keep = facets_.commandGroups.keepStoppedAfterScrub;
    if (host_.IsScrubPlayerRunning()) {
        keep = keep || facets_.windowTabs.scrubActive;
    } else {
        facets_.windowTabs.scrubActive = false;
        facets_.windowTabs.scrubPosition = 0;
    }
    if (restart && !keep)
        frame_.StopTransport(true);
    KREditDocument& d = *window->Document();
    // Read after the transport was stopped and kept as a copy for both calls below. With the
    // cursor at 5000 in a sound of 20000, toStart selects 0 to 5000, otherwise 5000 to 20000.
    const LSoundTime cursor = d.cursor;
    SelectionRange range;
    range.start = toStart ? 0 : cursor;
    range.end = toStart ? cursor : d.sound.GetLength();
    window->SetCursorPosition(cursor, kSourceOther);
    window->SetSelection(range, kSourceOther);
    if (restart && !keep)
        host_.Play(-1);
    // Both flags serve one command; left set, they would steer the next one too.
    facets_.commandGroups.restartAfterScrub = false;
    facets_.commandGroups.keepStoppedAfterScrub = false;
    IncrementUsageCounter(toStart ? "Sel2Start" : "Sel2End");
    return true;
}

// While playing, starts over from the remembered position; when stopped, calls Play(-1) and
// remembers the cursor. If the remembered position is negative, it is still handed to Play but the
// cursor is stored: with -1 and a cursor at 4000, the next press during playback starts from 4000.
void MainDialogPasteCommandsFacet::PlayAgain()
{
    KRFileWindow* window = facets_.layout.ActiveAudioFileWindow();
    if (!window || !documents_.HasActiveAudioFile())
        return;
    const LSoundTime cursor = window->Document()->cursor;
    LSoundTime used = cursor;
    // A reference into the shared field, so the assignment at the end is what the next call sees.
    LSoundTime& playAgainPosition = facets_.toolEvents.playAgainPosition;
    if (host_.IsPlayerPlaying()) {
        facets_.regions.StopCommand();
        host_.Play(playAgainPosition);
        if (playAgainPosition >= 0)
            used = playAgainPosition;
    } else {
        host_.Play(-1);
    }
    playAgainPosition = used;
}
