// Playback around gestures on a waveform: a click or drag pauses playback and
// the scrub while it lasts and resumes them after it; a finished selection
// drag plays the new selection when the user wants that. Also the fade-length
// prompt's "Select" button, which selects a typed length at the start, the
// end or around the cursor.

#include "app/mainwindow/events/main_dialog_notices_facet.h"
#include "app/mainwindow/frame/window_layout.h"

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_window_tabs_facet.h"

#include "audio/stream/sound_source.h"
#include "core/settings/settings_store.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/frames/main_window.h"

#include <algorithm>

namespace {

// Menu command whose check mark goes with the tab bar's scrub: StartScrubAtPosition sets it,
// EndTabScrub clears it when it stops a running scrub.
constexpr int kScrubCommand = 112;
constexpr uint32_t kActionCursorMoved = 512;
constexpr uint32_t kActionSelectionDragged = 16;

bool PlayRegionOn()
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "PlayRegion", "", value);
    // An empty text counts as off, and so does one that starts with '0'.
    return value[0] && value[0] != '0';
}

} // namespace

bool MainDialogNoticesFacet::EndTabScrub()
{
    MainDialogScrubPlayer& player = windowTabs_.ScrubPlayer();
    if (!player.IsScrubPlayerActive()) {
        windowTabs_.scrubActive = false;
        windowTabs_.scrubPosition = 0;
        return false;
    }
    // The player runs, but not for the tab bar's scrub: it is left alone, and false tells the
    // caller that nothing was stopped.
    if (!windowTabs_.scrubActive)
        return false;
    player.StopScrubPlayer();
    windowTabs_.scrubActive = false;
    windowTabs_.scrubPosition = 0;
    window_.CheckMenuItem(kScrubCommand, false);
    return true;
}

void MainDialogNoticesFacet::StartScrubAtPosition(LSoundTime position)
{
    windowTabs_.scrubPosition = position;
    windowTabs_.ScrubPlayer().StartScrub();
    windowTabs_.scrubActive = true;
    window_.CheckMenuItem(kScrubCommand, true);
}

void MainDialogNoticesFacet::OnGestureEvent(int32_t code, int64_t, int64_t p2)
{
    // The common start of 27 and 229: what ran when the gesture began.
    auto begin = [this](bool nested) {
        // Or-ed, not assigned: 229 can follow 27 in one gesture, when the transport is already
        // stopped, and must not lose the first answer. Events 28 and 230 clear both flags.
        gestureWasPlaying = gestureWasPlaying || host_.IsPlayerPlaying();
        if (gestureScrubActive && !nested)
            return false;
        const bool scrubPlays = windowTabs_.ScrubPlayer().IsScrubPlayerActive();
        gestureScrubActive = gestureScrubActive || (scrubPlays && windowTabs_.scrubActive);
        if (!scrubPlays) {
            windowTabs_.scrubActive = false;
            windowTabs_.scrubPosition = 0;
        }
        // A scrub is left running here; plain playback stops until 28 or 230 plays it again.
        if (gestureWasPlaying && !gestureScrubActive)
            frame_.StopTransport(true);
        return true;
    };
    switch (code) {
    case 5:
        windowTabs_.OnCursorMoved(p2, false);
        if (host_.IsAssistantBarShown()) {
            frame_.EditorWindowNotes().NoteAction(kActionCursorMoved);
            assistantCursorMoved = true;
        }
        break;
    case 27:
        // A recording has to end before the gesture counts. When StopRecording answers false,
        // nothing is noted and playback stays as it is.
        if (host_.RecorderActive() && !host_.StopRecording(true))
            return;
        begin(false);
        break;
    case 28:
        if (!gestureScrubActive)
            EndTabScrub();
        if (gestureWasPlaying && !gestureScrubActive)
            host_.Play(-1);
        gestureWasPlaying = gestureScrubActive = false;
        break;
    case 229:
        begin(true);
        // EndTabScrub answers true when it stopped a running scrub, so the scrub is started anew
        // at the dragged position p2 just in that case.
        if (host_.IsPlayerPlaying() && EndTabScrub())
            StartScrubAtPosition(p2);
        break;
    case 230: {
        // Event 5 sets the mark and this clears it, so several cursor moves in one drag are noted
        // as a single selection drag.
        if (host_.IsAssistantBarShown() && assistantCursorMoved) {
            frame_.EditorWindowNotes().NoteAction(kActionSelectionDragged);
            assistantCursorMoved = false;
        }
        // Playback goes on from p2, where the gesture ended. The check of IsPlayerPlaying further
        // down keeps the selection from being started on top of it.
        if (gestureWasPlaying && !gestureScrubActive)
            host_.Play(p2);
        gestureWasPlaying = gestureScrubActive = false;
        KRFileWindow* window = layout_.ActiveAudioFileWindow();
        const KREditDocument* d = window ? window->Document() : nullptr;
        // With channelMode set, the selection must span more than one channel to be played:
        // firstChannel 0 and lastChannel 1 pass, 1 and 1 do not.
        const bool channelsOk = d && (!d->channelMode || d->firstChannel != d->lastChannel);
        if (d && d->selectionStart != d->selectionEnd && channelsOk && PlayRegionOn() &&
            !host_.IsPlayerPlaying())
            host_.Play(-1);
        window_.UpdateControls();
        break;
    }
    default:
        break;
    }
}

void MainDialogNoticesFacet::SelectTypedLength(int32_t code, int64_t ms)
{
    if (!documents_.HasActiveAudioFile())
        return;
    KRFileWindow* window = layout_.ActiveAudioFileWindow();
    if (!window || !window->Document() || ms < 0)
        return;
    const KREditDocument& d = *window->Document();
    const int64_t rate = d.sound.GetRate();
    const LSoundTime n = MillisecondsToFrames(ms, int32_t(rate));
    const LSoundTime length = d.sound.GetLength();
    ViewRange& range = window->ruler.range;
    // Taken before SetRange changes the range, so the view moves but keeps its zoom.
    const LSoundTime width = range.end - range.start;
    SelectionRange selection;
    LSoundTime viewStart = 0;
    if (code == 601) {
        viewStart = 0;
        selection.start = 0;
        selection.end = std::min(n, length);
    } else if (code == 602) {
        viewStart = length - width;
        // A typed length beyond the file selects all of it: with length 100000, n = 30000 selects
        // 70000 to 100000, and n = 150000 selects 0 to 100000.
        selection.start = std::max<LSoundTime>(length - n, 0);
        selection.end = length;
    } else {
        const LSoundTime half = n / 2;
        const LSoundTime cursor = d.cursor;
        viewStart = std::max<LSoundTime>(cursor - width / 2, 0);
        // Half the length goes to each side, cut off at the file's ends and not moved to the other
        // side: cursor 300 with n = 1000 selects 0 to 800. An odd n loses one frame in the
        // halving.
        selection.start = std::max<LSoundTime>(cursor - half, 0);
        selection.end = std::min(cursor + half, length);
    }
    range.SetRange(viewStart, viewStart + width);
    range.NotifyIfChanged();
    window->ruler.UpdateZoomState();
    window->SetSelection(selection, kSourceOther);
}
