// The transport around the main player: fine steps, pages, inches, bookmarks
// and snap points; the audible rewind and fast forward shuttle; scrub steps;
// zoom that keeps the play position; play speed and volume. Each acts on the
// active file window and does nothing without one.

#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/main_dialog.h"
#include "platform/ui/application.h"
#include "platform/ui/event_keys.h"
#include "platform/ui/view.h"

#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/documents/open_file_prompt.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"
#include "editor/furniture/options/record_page.h"
#include "playback/metronome/metronome_builder.h"
#include "playback/metronome/metronome_settings_dialog.h"
#include "playback/transport/scrub_source.h"
#include "playback/transport/transport_figures.h"
#include "toolkit/controls/value_controls.h"

#include <algorithm>
#include <cstdio>

namespace {

// The bottom band's volume slider.
constexpr int32_t kVolumeSliderId = 11100;

// An absent or empty setting leaves the volume alone, and so does one that starts with "0".
// Shuttle and RewindOrForward both ask this, one to lower the volume by 8 dB and the other to
// raise it again.
bool ReduceVolumeWhenRewinding()
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "ReduceVolWhenRewind", "", value);
    return value[0] != 0 && value[0] != '0';
}

} // namespace

// Stores the index as text; Shuttle reads it back as a number, with 3 as its default, to work out
// the shuttle speed.
void MainDialogPlayFacet::WritePlaySpeedSetting(int32_t index)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", index);
    WriteSettingString(kSettingsCurrentUser, "Settings", "PlaySpeed", text);
}

// Maps each transport call to the facet that carries it out. Only some cases use value: as a flag,
// a mode, a delay or an argument that is passed on. A call without a case does nothing.
void MainDialog::CallTransport(TransportCall call, int value)
{
    switch (call) {
    case TransportCall::kStopCommand:
        StopTransport(true);
        break;
    case TransportCall::kRewind:
        playFacet.Rewind();
        break;
    case TransportCall::kFastForward:
        playFacet.FastForward();
        break;
    case TransportCall::kRewindOrForward:
        playFacet.RewindOrForward(value != 0);
        break;
    // The divisor sets how far the cursor moves: 2 is half of the visible range for a page, 10 is
    // a tenth of it for an inch.
    case TransportCall::kPageForward:
        playFacet.PageOrInch(true, 2, false);
        break;
    case TransportCall::kPageBack:
        playFacet.PageOrInch(false, 2, false);
        break;
    case TransportCall::kInchForward:
        playFacet.PageOrInch(true, 10, true);
        break;
    case TransportCall::kInchBack:
        playFacet.PageOrInch(false, 10, true);
        break;
    // StepFine takes "back" as its flag, the opposite sense of the "forward" flag of PageOrInch,
    // so forward is false here.
    case TransportCall::kStepForwardFine:
        playFacet.StepFine(false);
        break;
    case TransportCall::kStepBackFine:
        playFacet.StepFine(true);
        break;
    case TransportCall::kNextCutPoint:
        playFacet.GoToCutPoint(true);
        break;
    case TransportCall::kPreviousCutPoint:
        playFacet.GoToCutPoint(false);
        break;
    case TransportCall::kNextBookmark:
        playFacet.GoToBookmark(true);
        break;
    case TransportCall::kPreviousBookmark:
        playFacet.GoToBookmark(false);
        break;
    case TransportCall::kSetScrubbing:
        windowTabsFacet.ToggleScrub(value != 0);
        break;
    case TransportCall::kAdvancePlayCursor:
        playFacet.OnPlayPositionTimerFired();
        break;
    // Recording: the record commands, the take's timers and the pause.
    case TransportCall::kRecordCommand:
        recordFacet.RecordCommand();
        break;
    case TransportCall::kSetRecordMode:
        recordFacet.SetRecordMode(value, true);
        break;
    case TransportCall::kRecordButtonPressed:
        recordFacet.StartRecordingCommand();
        break;
    case TransportCall::kStartPunchAndRoll:
        recordFacet.StartPunchAndRoll();
        break;
    case TransportCall::kUpdateRecordButtonForMode:
        recordFacet.UpdateRecordButtonForMode(RecorderActive());
        break;
    case TransportCall::kUpdateRecordModeUi:
        recordFacet.MergeRecordedAudio();
        break;
    case TransportCall::kStartRecording:
        recordFacet.StartRecording();
        break;
    // Ignores value: the target is punchPositions[2], the start of the selection that
    // StartPunchAndRoll stored there.
    case TransportCall::kMoveCursorTo:
        playFacet.MoveCursorTo(playFacet.punchPositions[2], false, false, false);
        break;
    case TransportCall::kStopRecorder:
        recordFacet.PauseRecorder();
        break;
    // The request flag goes up before the timer is armed. The value is the timer's delay, and 11
    // is the number that the record code kills in StopRecorderEngine.
    case TransportCall::kTimer11:
        notificationsFacet.busyWindowRequested = true;
        notificationsFacet.timers.SetTimer(11, uint32_t(value));
        break;
    case TransportCall::kStartRecordStandby:
        StartRecordStandby(value);
        break;
    // Play Again (commands/paste_commands.cpp).
    case TransportCall::kPlayAgain:
        pasteCommandsFacet.PlayAgain();
        break;
    // Go to start and end, play speeds, the Record Settings window.
    case TransportCall::kGoToStart:
        editCommandsFacet.GoToStartCommand(uint32_t(value));
        break;
    case TransportCall::kGoToEnd:
        editCommandsFacet.GoToEnd(value);
        break;
    case TransportCall::kSetPlaySpeed:
        editCommandsFacet.SetPlaySpeedCommand(value);
        break;
    case TransportCall::kShowRecordSettingsIfWanted:
        editCommandsFacet.ShowRecordSettingsWindow();
        break;
    // The recorder's metronome reads what the dialog stores at each take.
    case TransportCall::kMetronomeSettings: {
        MetronomeSettingsDialog dialog(GetMetronomeSoundsFolder());
        RunMetronomeSettingsDialog(view.get(), dialog);
        break;
    }
    case TransportCall::kShowSettingsDialog:
        quickActionCommandsFacet.SettingsCommand(value);
        break;
    case TransportCall::kListenWhileRecording:
        RunListenWhileRecordingDialog(view.get());
        break;
    case TransportCall::kPunchAndRollSettings:
        RunPunchAndRollDialog(view.get());
        break;
    default:
        // The settings dialogs come with their own parts.
        break;
    }
}

// Notes what was running before a step or shuttle takes over, then stops ordinary playback.
// RewindOrForward reads both flags at the release to decide whether to play again.
void MainDialogPlayFacet::HeldMovementStart()
{
    // The flag is only ever raised here. A repeated key comes back after the player was stopped,
    // and a plain assignment would then forget that playback had been running.
    wasPlaying = wasPlaying || host_.IsPlayerPlaying();
    if (!wasScrubbing) {
        if (!host_.IsPlayerPlaying())
            windowTabs_.scrubActive = false;
        wasScrubbing = windowTabs_.scrubActive;
    }
    // Scrubbing goes on during the movement; only ordinary playback is stopped.
    if (wasPlaying && !wasScrubbing)
        host_.StopTransport(true);
}

// The common end of the cursor commands: checks the range, snaps if asked, moves the cursor,
// scrolls only when needed and extends the selection while Shift is held.
void MainDialogPlayFacet::MoveCursorTo(LSoundTime position, bool back, bool forward, bool snap)
{
    KRFileWindow* window = TransportWindow();
    if (!window)
        return;
    KREditDocument& d = *window->Document();
    const LSoundTime length = d.sound.GetLength();
    // A position outside the sound goes to the start and is not clamped to the nearer end, so
    // callers that want the end must clamp before they call.
    if (position < 0 || position > length)
        position = 0;
    // With neither direction flag the position stays as it is, and the snap argument then has no
    // effect.
    if (back && forward)
        position = window->mainView.SnapPosition(position, true, snap);
    else if (back)
        position = window->mainView.SnapToPointBack(position, snap);
    else if (forward)
        position = window->mainView.SnapToPoint(position, snap);
    // True only for a non-empty selection that lies wholly inside the view. The cursor then moves
    // without a scroll, so the selection stays in sight.
    const bool visibleSelection =
        d.selectionStart != d.selectionEnd && d.selectionStart >= d.viewStart && d.selectionEnd <= d.viewEnd;
    if (visibleSelection) {
        window->SetCursorPosition(position, 4);
    } else if (position >= d.viewStart && position < d.viewStart + (d.viewEnd - d.viewStart) / 2) {
        window->SetCursorPosition(position, 4);
    } else if (position < d.viewStart && !host_.IsPlayerPlaying()) {
        window->SetCursorPosition(position, 4);
        window->EnsureVisible(position);
    } else {
        // Reached in the right half of the view or beyond it, and also left of it during playback.
        // The view keeps its length and is centred on the position: with a view of 0 to 1000,
        // position 400 scrolls nothing, while 600 shows 100 to 1100.
        const LSoundTime half = (d.viewEnd - d.viewStart) / 2;
        window->SetCursorPosition(position, 4);
        window->ScrollToPosition(position, position - half, position - half + (d.viewEnd - d.viewStart), 4,
                                 false);
    }
    facets_.toolCommands.RefreshFrequencyAnalysis();
    // The selection runs between the anchor and the new position, ordered by min and max: anchor
    // 500 and position 200 select 200 to 500. Playback switches this off.
    if (ShiftHeldInMainWindow() && !host_.IsPlayerPlaying())
        frame_.SetActiveSelection(window, std::min(facets_.keys.selectionAnchor, position),
                                  std::max(facets_.keys.selectionAnchor, position), position);
    facets_.events.UpdateSelectionStatus(true);
}

// Moves the cursor and, if something plays, takes the sound along: a scrub gets its window moved,
// ordinary playback is started again at the new place.
void MainDialogPlayFacet::SetPlayPosition(LSoundTime position, bool back, bool forward, bool snap)
{
    MoveCursorTo(position, back, forward, snap);
    if (!host_.IsPlayerPlaying())
        return;
    if (notifications_.player.get()->output.state == 0)
        windowTabs_.scrubActive = false;
    if (windowTabs_.scrubActive) {
        // The scrub window gets the position as it was passed in, before any snapping done by
        // MoveCursorTo.
        SetScrubWindowPosition(position);
        return;
    }
    KRFileWindow* window = TransportWindow();
    // Reads the cursor back from the document, because MoveCursorTo may have snapped it away from
    // the position asked for.
    host_.Play(window ? window->Document()->cursor : position);
}

void MainDialogPlayFacet::StepFine(bool back)
{
    KRFileWindow* window = TransportWindow();
    if (!window)
        return;
    HeldMovementStart();
    const KREditDocument& d = *window->Document();
    // At least one frame, so that the cursor still moves when a pixel covers less than one.
    const int64_t spp = std::max<int64_t>(SamplesPerPixel(window), 1);
    const LSoundTime to =
        back ? std::max<LSoundTime>(d.cursor - spp, 0) : std::min(d.cursor + spp, d.sound.GetLength());
    MoveCursorTo(to, back, !back, SnapFlag());
    IncrementUsageCounter(back ? "FineBack" : "FineFwd");
}

void MainDialogPlayFacet::GoToBookmark(bool next)
{
    // The bookmarks need not be sorted, as the loop keeps the nearest one on the wanted side. The
    // comparisons are strict, so a bookmark under the cursor is passed over and repeated calls
    // move on. With the cursor at 500 and bookmarks at 900, 300 and 700, next finds 700 and
    // previous 300.
    KRFileWindow* window = TransportWindow();
    if (!window)
        return;
    const KREditDocument& d = *window->Document();
    const BookmarkNode* found = nullptr;
    for (const BookmarkNode& b : d.bookmarks) {
        if (next && b.position > d.cursor && (!found || b.position < found->position))
            found = &b;
        if (!next && b.position < d.cursor && (!found || b.position > found->position))
            found = &b;
    }
    // Returns before HeldMovementStart, so a search that finds nothing does not interrupt
    // playback.
    if (!found)
        return;
    HeldMovementStart();
    MoveCursorTo(found->position, false, false, false);
    IncrementUsageCounter(next ? "BMGoToNext" : "BMGoToPrev");
}

void MainDialogPlayFacet::PageOrInch(bool forward, int64_t divisor, bool held)
{
    KRFileWindow* window = TransportWindow();
    if (!window)
        return;
    // Inches are held movements and stop ordinary playback first; pages leave the player running.
    if (held)
        HeldMovementStart();
    const KREditDocument& d = *window->Document();
    // For a view of 48000 frames and the cursor at 10000, a page forward goes to 34000 and an inch
    // forward to 14800.
    const LSoundTime step = (d.viewEnd - d.viewStart) / divisor;
    const LSoundTime to = forward ? std::clamp<LSoundTime>(d.cursor + step, 0, d.sound.GetLength())
                                  : std::max<LSoundTime>(d.cursor - step, 0);
    MoveCursorTo(to, false, false, false);
    if (divisor == 2)
        IncrementUsageCounter(forward ? "PageFwd" : "PageBack");
    else
        IncrementUsageCounter(forward ? "InchFwd" : "InchBack");
}

void MainDialogPlayFacet::GoToCutPoint(bool next)
{
    KRFileWindow* window = TransportWindow();
    if (!window)
        return;
    const KREditDocument& d = *window->Document();
    if (next && d.cursor >= d.sound.GetLength())
        return;
    const int64_t spp = std::max<int64_t>(SamplesPerPixel(window), 1);
    // Rounds the cursor down to the first frame of its pixel, then starts the search outside that
    // pixel, so that a point drawn under the cursor is not found again. With the view at 1000, 100
    // frames a pixel and the cursor at 1250, the pixel starts at 1200: next searches from 1300,
    // previous from 1199.
    const LSoundTime pixelStart = d.viewStart + (d.cursor - d.viewStart) / spp * spp;
    const LSoundTime from = next ? pixelStart + spp : std::max<LSoundTime>(pixelStart - 1, 0);
    const LSoundTime to =
        next ? window->mainView.SnapToPoint(from, true) : window->mainView.SnapToPointBack(from, true);
    MoveCursorTo(to, false, false, false);
    IncrementUsageCounter(next ? "Fwd2CutPt" : "Back2CutPt");
}

void MainDialogPlayFacet::ScrubStep(bool back)
{
    KRFileWindow* window = TransportWindow();
    if (!window)
        return;
    const KREditDocument& d = *window->Document();
    // A view without a width has no scale, so the step becomes zero.
    const int64_t spp = window->MainViewWidth() > 0 ? SamplesPerPixel(window) : 0;
    SetPlayPosition(back ? d.cursor - spp : d.cursor + spp, back, !back, SnapFlag());
    IncrementUsageCounter(back ? "ScrubBack" : "ScrubFwd");
}

void MainDialogPlayFacet::Rewind()
{
    Shuttle(true);
}

void MainDialogPlayFacet::FastForward()
{
    Shuttle(false);
}

// Both directions share this body. A running scrub is moved one step per call; otherwise a shuttle
// source is built at the cursor and played until RewindOrForward ends it.
void MainDialogPlayFacet::Shuttle(bool back)
{
    if (host_.StopsForOpenFilePrompt(back ? 115 : 116) || !PrepareRecorderForPlay(true))
        return;
    // References let the rest of the code ignore the direction. Starting one direction always
    // clears the flag of the other.
    bool& mine = back ? rewinding : forwarding;
    bool& other = back ? forwarding : rewinding;
    if (windowTabs_.scrubActive && host_.IsPlayerPlaying()) {
        other = false;
        bool& key = back ? scrubRewindKey : scrubForwardKey;
        // A held key calls this again and again. The latch lets only the first call lower the
        // volume; without it each repeat would take off another 8 dB.
        if (!key) {
            key = true;
            if (ReduceVolumeWhenRewinding())
                ChangePlayVolume(-8);
        }
        mine = true;
        ScrubStep(back);
        return;
    }
    KRFileWindow* window = TransportWindow();
    // The flag of this direction also stops key repeats from building a second shuttle and
    // lowering the volume twice.
    if (mine || !window || !documents_.HasActiveAudioFile())
        return;
    other = false;
    // Must be read before HeldMovementStart, which stops the player. It stays 0 when nothing was
    // playing.
    double speed = 0.0;
    if (host_.IsPlayerPlaying() && !windowTabs_.scrubActive)
        speed = PlaySpeedFactor(ReadSettingInt("Settings", "PlaySpeed", 3));
    HeldMovementStart();
    const KREditDocument& d = *window->Document();
    const LSoundTime cursor = d.cursor;
    if (back && cursor == 0)
        return;
    LSoundSource input;
    CreateCutListSource(input, d.sound);
    LSoundSource shuttle;
    // Direction is carried by signs: the limit is negated for rewind, and ShuttlePosition takes a
    // negative speed as backward.
    CreateShuttleSource(shuttle, input, ShuttleSpeed(speed, back), back ? -kShuttleLimit : kShuttleLimit,
                        kShuttleSpanMs, cursor);
    if (ReduceVolumeWhenRewinding())
        ChangePlayVolume(-8);
    mine = true;
    // The speed, start and start time are what ShuttlePosition later computes the heard place
    // from, so they must describe the shuttle about to play.
    lastShuttleSpeed = ShuttleSpeed(speed, back);
    shuttleStart = cursor;
    shuttleStartMs = MonotonicMilliseconds();
    playedSource = shuttle;
    if (notifications_.Player().Play(shuttle, LSoundPlayer::kPlayNow)) {
        // A fresh follower drops what the last playback left. It is set up and its timer armed
        // only if the player accepted the source.
        follower = PlayFollower();
        follower.position = cursor;
        follower.end = d.sound.GetLength();
        follower.rate = d.sound.GetRate();
        follower.baseMs = MainDialogNotificationsFacet::PlayCursorTickInterval(window);
        ArmPlayPositionTimer(follower.baseMs);
    }
    IncrementUsageCounter(back ? "CmRewind" : "FastFwd");
    host_.UpdatePauseScrubButton();
}

LSoundTime MainDialogPlayFacet::ShuttlePosition()
{
    // The player reads the shuttle seconds ahead and a backward stream stops
    // reporting at the start while it goes on consuming: the heard place is
    // taken from the shuttle's own course instead.
    KRFileWindow* window = TransportWindow();
    // Without a window there is neither a rate nor a length to compute with, so the starting point
    // is the best answer.
    if (!window)
        return shuttleStart;
    const KREditDocument& d = *window->Document();
    const int64_t walked =
        ShuttleDistanceFrames(lastShuttleSpeed, kShuttleLimit, kShuttleSpanMs,
                              int64_t(MonotonicMilliseconds() - shuttleStartMs), d.sound.GetRate());
    // Clamped because the clock runs on after the sound has run out: a rewind from 96000 that has
    // walked 120000 frames gives 0, not -24000.
    return std::clamp<LSoundTime>(lastShuttleSpeed < 0 ? shuttleStart - walked : shuttleStart + walked, 0,
                                  d.sound.GetLength());
}

// The release of rewind or fast forward. A shuttle is stopped, the cursor set to the place last
// heard and earlier playback resumed; a scrub just goes on. With step set, the cursor is then
// nudged once more in the same direction.
void MainDialogPlayFacet::RewindOrForward(bool step)
{
    // Cleared before the early return, so the next press can lower the volume again whatever state
    // the shuttle is in.
    scrubRewindKey = scrubForwardKey = false;
    if (!rewinding && !forwarding)
        return;
    if (ReduceVolumeWhenRewinding())
        ChangePlayVolume(8);
    // Kept because the flags are cleared before the final step needs the direction.
    const bool back = rewinding;
    if (!host_.IsPlayerPlaying() || !windowTabs_.scrubActive) {
        // Where the shuttle was heard last becomes the cursor.
        if (notifications_.player.get() && notifications_.player.get()->IsPlaying())
            follower.position = ShuttlePosition();
        host_.StopTransport(true);
        rewinding = forwarding = false;
        MoveCursorTo(follower.position, false, false, false);
        if (wasPlaying && !wasScrubbing)
            host_.Play(-1);
        wasPlaying = wasScrubbing = false;
    }
    rewinding = forwarding = false;
    KRFileWindow* window = TransportWindow();
    if (!window)
        return;
    const KREditDocument& d = *window->Document();
    if (step) {
        // The smaller of one pixel and one millisecond, but at least one frame: at 48000 Hz and
        // 200 frames a pixel this is 48. A back step that falls below zero ends at 0 in
        // MoveCursorTo.
        const int64_t n =
            std::max<int64_t>(std::min<int64_t>(SamplesPerPixel(window), MillisecondsToFrames(1, int32_t(d.sound.GetRate()))), 1);
        MoveCursorTo(back ? d.cursor - n : d.cursor + n, false, false, SnapFlag());
    }
    host_.UpdatePauseScrubButton();
}

void MainDialogPlayFacet::ChangePlayVolume(int32_t db)
{
    // The sum is held within -127 to 127 so that it fits the int8_t passed on below: -125 with a
    // change of -8 gives -127, not -133.
    const int32_t volume = std::clamp<int32_t>(refresh_.playerVolumeDb + std::max(db, -127), -127, 127);
    if (notifications_.player.get())
        notifications_.player.get()->output.SetVolume(int8_t(volume));
    refresh_.SetPlayerVolumeDb(int8_t(volume));
    const int32_t low = refresh_.volumeMinimumDb, high = refresh_.volumeMaximumDb;
    // At or below the minimum the slider is set to 0 without asking VolumeSliderLevel.
    if (window_.view)
        LVolumeSlider::SetLevel(window_.view.get(), kVolumeSliderId,
                                volume > low ? MainDialogRefreshFacet::VolumeSliderLevel(volume, low, high) : 0);
}

void MainDialogPlayFacet::ZoomIn()
{
    KRFileWindow* window = TransportWindow();
    if (!window)
        return;
    const KREditDocument& d = *window->Document();
    // Halves the view, but not below 30 frames, and centres it on the cursor. A view of 0 to 1000
    // with the cursor at 600 becomes 350 to 850; with the cursor at 100 it becomes 0 to 500.
    const LSoundTime length = std::max<LSoundTime>((d.viewEnd - d.viewStart) / 2, 30);
    const LSoundTime start = std::max<LSoundTime>(d.cursor - length / 2, 0);
    window->SetVisibleRange(start, start + length, 4, false);
    ZoomKeepingPlayPosition(window);
    IncrementUsageCounter("CmZoomIn");
}

void MainDialogPlayFacet::ZoomOut()
{
    KRFileWindow* window = TransportWindow();
    if (!window)
        return;
    const KREditDocument& d = *window->Document();
    const LSoundTime length = std::min<LSoundTime>(2 * (d.viewEnd - d.viewStart), d.sound.GetLength());
    // Going back by a quarter of the new length keeps the centre of the view: 1000 to 2000 becomes
    // 500 to 2500. Near the start the zero limit shifts the centre instead.
    const LSoundTime start = std::max<LSoundTime>(d.viewStart - length / 4, 0);
    window->SetVisibleRange(start, start + length, 4, false);
    ZoomKeepingPlayPosition(window);
    IncrementUsageCounter("CmZoomOut");
}

// Called after the visible range has changed, because the scrub window length and the follower's
// tick are both worked out from the new scale.
void MainDialogPlayFacet::ZoomKeepingPlayPosition(KRFileWindow* window)
{
    if (!host_.IsPlayerPlaying() || notifications_.player.get()->output.state == 0)
        windowTabs_.scrubActive = false;
    if (windowTabs_.scrubActive && scrubSource) {
        // The scrub window follows the zoom through the live re-render: what
        // plays never stops.
        notifications_.player.get()->HoldFeeder();
        const LSoundTime centre = scrubSource->WindowStart() + scrubSource->WindowLength() / 2;
        // A tenth of a second, or one pixel if that is longer: at 48000 Hz this is 4800 frames,
        // and 6000 when a pixel covers 6000. The centre stays where it was.
        const LSoundTime length = std::max<LSoundTime>(scrubSource->GetRate() / 10, SamplesPerPixel(window));
        scrubSource->SetWindow(centre - length / 2, length);
        notifications_.player.get()->RenderAgain();
        notifications_.player.get()->ReleaseFeeder();
    }
    const int32_t state = host_.RecorderState();
    if (state == 1 || state == 2 || !windowTabs_.scrubActive) {
        // The tick depends on the window, so it is fetched again after a zoom, and the step per
        // tick is recomputed to match it.
        const uint32_t tick = MainDialogNotificationsFacet::PlayCursorTickInterval(window);
        notifications_.tickInterval = tick;
        notifications_.trackStep = FollowerStepFrames(tick, window ? window->Document()->sound.GetRate() : 0);
        follower.baseMs = tick;
    }
}

void MainDialogPlayFacet::SetScrubWindowPosition(LSoundTime position)
{
    if (!host_.IsPlayerPlaying() || notifications_.player.get()->output.state == 0) {
        windowTabs_.scrubActive = false;
        return;
    }
    if (!windowTabs_.scrubActive || !scrubSource)
        return;
    // The window is changed while the feeder is held, and the rendering is asked for again before
    // the release, so that playback goes on from the new window.
    notifications_.player.get()->HoldFeeder();
    // Centres the window on the position and keeps its length. With a length of 4800, position
    // 1000 would start at -1400 and is held at 0.
    scrubSource->SetWindow(std::max<LSoundTime>(position - scrubSource->WindowLength() / 2, 0),
                           scrubSource->WindowLength());
    notifications_.player.get()->RenderAgain();
    notifications_.player.get()->ReleaseFeeder();
}

bool MainDialogPlayFacet::ShiftHeldInMainWindow()
{
    platform::Application& app = platform::Application::Shared();
    // Shift counts only while the main window is the key window; held in some other window it must
    // not stretch the selection.
    return (app.CurrentModifierFlags() & platform::kFlagShift) != 0 && window_.view &&
           app.KeyWindow() == window_.view->GetWindow();
}
