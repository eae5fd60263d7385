// The main window's Play: what to play (the file, the selection, the punch
// margins), wrapped in the options that are on (speed, band analysis, loop),
// handed to the main player; Stop Playback; the play-position follower that
// moves the cursor with the audio; the transport buttons' pressed states;
// the transport keys' shuttle, Play Again and record guard.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/commands/main_dialog_command_groups_facet.h"
#include "app/mainwindow/documents/open_file_prompt.h"
#include "audio/storage/cache_streams.h"
#include "audio/stream/audio_mixer.h"
#include "audio/stream/loop_source.h"
#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/speed_source.h"
#include "audio/stream/surround.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/spectrogram_band_copy.h"
#include "effects/plugins/plugin_window.h"
#include "playback/metronome/metronome.h"
#include "playback/transport/offset_source.h"
#include "playback/transport/scrub_source.h"
#include "playback/transport/transport_figures.h"
#include "toolkit/window/dialogs/message_box.h"

#include <algorithm>

namespace {

// The main window's timer the follower ticks on (the notifications' numbering).
constexpr uint32_t kPlayPositionTimer = 12;

// An empty value counts as off. Otherwise the first character alone decides: "1" and "yes" are on,
// "0" and "01" are off.
bool SettingOn(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != 0 && value[0] != '0';
}

bool IsMetronomeOnWhileRecording(int32_t state)
{
    return (state == 1 || state == 2) && SettingOn("Settings", "MetronomeEnabled");
}

// "PunchAndRoll"/"PlaybackAfter" seconds as frames at rate.
LSoundTime PlaybackAfterFrames(int32_t rate)
{
    // The widening to 64 bits comes before the multiplication, so a large setting can't overflow
    // it. The default of 3 seconds becomes 3000 ms, which is 132300 frames at a rate of 44100.
    return MillisecondsToFrames(int64_t(ReadSettingInt("PunchAndRoll", "PlaybackAfter", 3)) * 1000, rate);
}

} // namespace

bool MainDialog::StopsForOpenFilePrompt(int32_t command)
{
    return ::ShowOpenFileFirstPrompt(*this, command);
}

// Null unless the active window also has a document, so callers that check the window may use
// Document() without a second check.
KRFileWindow* MainDialogPlayFacet::TransportWindow()
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    return window && window->Document() ? window : nullptr;
}

// Record mode 1 silences the metronome whatever the setting says. IsMetronomeOnWhileRecording,
// which Play uses for its click track, does not look at that mode.
bool MainDialogPlayFacet::IsMetronomeOn(bool whileRecording)
{
    const int32_t state = host_.RecorderState();
    if (whileRecording && state != 1 && state != 2)
        return false;
    return MainDialogFrameFacet::RecordMode() != 1 && SettingOn("Settings", "MetronomeEnabled");
}

bool MainDialog::IsPlayerPlaying()
{
    return notificationsFacet.player && notificationsFacet.player->IsPlaying();
}

// True means Play may go on. With nothing recording or paused there is nothing to settle; in
// recorder mode 1, or with the metronome on, the recording is left running beside the playback.
// Otherwise the recording has to stop, and the result of StopRecording decides.
bool MainDialogPlayFacet::PrepareRecorderForPlay(bool byUser)
{
    const int32_t state = host_.RecorderState();
    if (state != 1 && state != 2 && !facets_.commandGroups.recordingPaused)
        return true;
    if (ReadSettingInt("Recorder", "Mode", 3) == 1)
        return true;
    if (SettingOn("Settings", "MetronomeEnabled"))
        return true;
    return host_.StopRecording(byUser);
}

// Plays start to end of the file's sound. The crop acts on a local copy, so the document keeps its
// full length, and the offset wrapper keeps positions in file frames: a range from 1000 to 5000
// starts at position 1000, not 0, which is what the cursor follower needs.
void MainDialogPlayFacet::CreateStretchSource(LSoundSource& out, KRFileWindow* window, LSoundTime start,
                                              LSoundTime end)
{
    out = LSoundSource();
    const KREditDocument& d = *window->Document();
    LCutListAudio copy(d.sound);
    copy.Crop(start, end);
    LSoundSource inner;
    CreateCutListSource(inner, copy);
    out = LSoundSource(new LOffsetSoundSource(inner, start));
    out->Seek(start);
}

// Leaves out empty when there is no window or document, so callers test IsEmpty before they use
// it.
void MainDialogPlayFacet::CreatePlaybackSource(LSoundSource& out, KRFileWindow* window)
{
    out = LSoundSource();
    if (!window || !window->Document())
        return;
    const KREditDocument& d = *window->Document();
    // An empty band is no selection: the whole file plays.
    const bool selection = d.IsSelectionEffective();
    LSoundSource stream;
    if (selection) {
        // A frequency selection plays through the effects' band filter.
        LCutListAudio copy(d.sound);
        copy.Crop(d.selectionStart, d.selectionEnd);
        CreateBandSource(stream, DocumentEffectSelection(d), copy);
    } else {
        CreateCutListSource(stream, d.sound);
    }
    const uint8_t channels = d.sound.GetChannels();
    // Routing is used only when the window's mute table has one entry for each channel of the
    // sound; if the counts differ, all channels are heard.
    if (channels >= 2 && window->channelMuteCount == channels && window->HasMutedChannel()) {
        int32_t map[LChannelRouteSource::kMapSize];
        std::fill(map, map + LChannelRouteSource::kMapSize, LChannelRouteSource::kDrop);
        // Unmuted channels keep their own number and the rest stay at kDrop. With channel 0 muted
        // in a stereo file, the map holds kDrop for 0 and 1 for 1, so the remaining channel does
        // not move to the other side.
        for (uint8_t c = 0; c < channels; ++c)
            if (!window->IsChannelMuted(c))
                map[c] = c;
        stream = LSoundSource(new LChannelRouteSource(stream, channels, map, LChannelRouteSource::kMapSize));
    }
    out = LSoundSource(new LOffsetSoundSource(stream, selection ? d.selectionStart : 0));
    // A cursor at or past the end of the range has nothing left to play, so playback starts over.
    // With a selection from 1000 to 5000, a cursor at 5000 goes to 1000 while one at 3000 stays. A
    // cursor before the selection is not corrected here; outside recording and punch, Play has
    // already moved it.
    LSoundTime p = d.cursor;
    if (p >= d.GetProcessEnd()) {
        if (!selection)
            return; // from the beginning
        p = d.selectionStart;
    }
    if (p != 0)
        out->Seek(p);
}

void MainDialogPlayFacet::ReplayFromLastStart()
{
    // Stopping comes first, and the window is looked up only afterwards, so the checks see the
    // state the stop left behind.
    facets_.regions.StopCommand();
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!documents_.HasActiveAudioFile() || !window || !window->Document())
        return;
    // A start beyond the file (another file played last) plays from the cursor.
    host_.Play(playFrom <= window->Document()->sound.GetLength() ? playFrom : -1);
}

// Goes straight to the player without Play's speed, loop, mute or plug-in steps, and does not arm
// the follower's timer. If StopTransport refuses, nothing has changed and the call ends.
void MainDialogPlayFacet::PlayFromCursorAtRate(double rate)
{
    if (!host_.StopTransport(true))
        return;
    KRFileWindow* window = facets_.layout.ActiveAudioFileWindow();
    if (!window || !documents_.HasActiveAudioFile()) {
        documents_.RequireOpenFile(true, 3002);
        return;
    }
    const KREditDocument& d = *window->Document();
    LSoundSource input;
    CreateCutListSource(input, d.sound);
    if (input.IsEmpty() || input->GetStatus() != kStreamOk)
        return;
    // A steady shuttle: the rate from the first frame, no ramp.
    LSoundSource shuttle;
    CreateShuttleSource(shuttle, input, rate, rate, 0, d.cursor);
    // Checked before playedSource is replaced, so a shuttle that can't be built leaves the last
    // played source in place.
    if (shuttle.IsEmpty() || shuttle->GetStatus() != kStreamOk)
        return;
    playedSource = shuttle;
    notifications_.Player().Play(shuttle, LSoundPlayer::kPlayNow);
    host_.UpdatePauseScrubButton();
}

// While recording, the answer is false in both variants, so the key never starts a second
// recording; the variant decides only whether the press also stops the current one.
bool MainDialogPlayFacet::MayStartRecordingFromKey()
{
    const int32_t state = host_.RecorderState();
    if (state != 1 && state != 2)
        return true;
    if (ChooseFeatureVariant("KLANGORRckyStpPrmpton", "KLANGORRckyStpPrmptoff"))
        host_.StopTransport(true);
    return false;
}

void MainDialog::Play(LSoundTime position)
{
    if (!playFacet.PrepareRecorderForPlay(!commandGroupsFacet.recordingPaused))
        return;
    // Read after PrepareRecorderForPlay, which may have stopped the recording. An earlier reading
    // would make the rest of Play choose its source for a recording that has ended.
    const int32_t state = RecorderState();
    const bool recording = state == 1 || state == 2;
    // A click track can play without an open audio file, so it skips the prompt. A window with a
    // document is still needed below, because the rate and channel count come from it.
    if (!IsMetronomeOnWhileRecording(state) && ::ShowOpenFileFirstPrompt(*this, 3002))
        return;
    KRFileWindow* window = playFacet.TransportWindow();
    if (!window)
        return;
    if (window->sampleEditMode)
        window->LeaveSampleEditMode();
    KREditDocument& d = *window->Document();
    // A position of 0 or more is an explicit start and moves the cursor there. With -1, a cursor
    // outside the selection jumps to its start; the end is exclusive, so for 1000 to 5000 a cursor
    // at 4999 stays and one at 5000 goes to 1000.
    if (position >= 0) {
        window->SetCursorPosition(position, 4);
    } else if (playFacet.punchPhase == 0 && d.IsSelectionEffective() && !recording &&
               (d.cursor < d.selectionStart || d.cursor >= d.selectionEnd)) {
        window->SetCursorPosition(d.selectionStart, 4);
    }
    if (messageBar.IsShown())
        messageBar.Hide();
    if (commandGroupsFacet.playRecordingFlag) {
        // Here only a leading "0" hides the menu and an empty value shows it, the opposite of
        // SettingOn's treatment of an empty value.
        char show[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Record", "ShowMenu", "", show);
        playFacet.ShowRecordMenu(window, show[0] != '0', d.selectionEnd, 0);
    }

    const bool hasAudio = d.sound.GetLength() > 0;
    const int32_t rate = d.sound.GetRate();
    const bool clickTrack = IsMetronomeOnWhileRecording(state);
    LSoundSource source;
    // The order of these cases is their priority: click track, then the punch phases, then
    // playRecordingFlag, then plain playback. A punch phase without audio falls through to the
    // later cases.
    if (clickTrack) {
        // The click track alone, or as mixer input 0 beside the sound in an
        // overdub, at the metronome's volume.
        metronome.Init(rate, d.sound.GetChannels());
        const LSoundSource clicks(
            new KRMetronomeSource(metronome.source, rate, d.sound.GetChannels(), metronome.volume));
        if (ReadSettingInt("Recorder", "Mode", 3) == 1 && hasAudio) {
            LSoundSource sound;
            MainDialogPlayFacet::CreatePlaybackSource(sound, window);
            MixMetronomeWithSound(audioMixer, clicks, sound, source);
        } else {
            source = clicks;
        }
    } else if (playFacet.punchPhase == 1 && hasAudio) {
        MainDialogPlayFacet::CreateStretchSource(source, window, playFacet.punchPositions[0],
                                                 playFacet.punchPositions[1]);
    } else if (playFacet.punchPhase == 3 && hasAudio) {
        // The tail after the punch is cut at the end of the file. From frame 100000 at 44100 with
        // 3 seconds, it would end at 232300, but in a file of 200000 frames it ends at 200000.
        MainDialogPlayFacet::CreateStretchSource(
            source, window, playFacet.punchPositions[3],
            std::min(playFacet.punchPositions[3] + PlaybackAfterFrames(rate), d.sound.GetLength()));
    } else if (commandGroupsFacet.playRecordingFlag) {
        // The margin is added on both sides of the selection and clamped to the file. For 100000
        // to 200000 with a margin of 132300, the start would be -32300 and becomes 0, and the end
        // is 332300 or the file's length if that is less.
        const LSoundTime after = PlaybackAfterFrames(rate);
        MainDialogPlayFacet::CreateStretchSource(source, window,
                                                 std::max<LSoundTime>(d.selectionStart - after, 0),
                                                 std::min(d.selectionEnd + after, d.sound.GetLength()));
    } else {
        MainDialogPlayFacet::CreatePlaybackSource(source, window);
    }

    // Speed is the innermost wrapper, so band analysis, loop and plug-ins all receive the stream
    // at its changed speed. Each later step checks the status again, because the one before may
    // have left an empty or failed stream.
    WrapAtPlaySpeed(source, ReadSettingInt("Settings", "PlaySpeed", 3));

    if (!recording && refreshFacet.spectrumDisplay && !source.IsEmpty() && source->GetStatus() == kStreamOk) {
        source = refreshFacet.spectrumDisplay->CreateSource(source);
        refreshFacet.spectrumDisplay->EnableFromSetting();
    }
    const LSoundTime loopStart = d.IsSelectionEffective() ? d.selectionStart : 0;
    if (frameFacet.loopPlay && !source.IsEmpty() && source->GetStatus() == kStreamOk)
        CreateLoopSource(source, source, loopStart, d.GetProcessEnd());
    // An open plug-in window plays the range in a loop; a live one plays it
    // through its plug-in (a bypassed plug-in is heard as it was).
    for (const std::unique_ptr<LWindow>& plugin : eventsFacet.pluginWindows) {
        // Windows are chained in list order, so a second plug-in processes the output of the
        // first. A click track skips them all and is neither looped nor processed here.
        if (clickTrack || !plugin || !plugin->view || source.IsEmpty() || source->GetStatus() != kStreamOk)
            continue;
        CreateLoopSource(source, source, loopStart, d.GetProcessEnd());
        // This name hides the file window for the rest of the loop body; the follower setup
        // further down uses the file window again.
        auto* window = dynamic_cast<KRVSTWindow*>(plugin.get());
        LSoundProcess* processor =
            window && window->live && window->plugin ? window->plugin->Processor() : nullptr;
        if (processor && !processor->bypass) {
            // The plug-in's stream is built in a separate handle, so if it fails, source is still
            // intact and plays unprocessed.
            LSoundSource through;
            processor->CreateStream(through, source);
            if (!through.IsEmpty() && through->GetStatus() == kStreamOk)
                source = through;
        }
    }

    if (!source.IsEmpty() && source->GetStatus() == kStreamOk) {
        // Taken before the player starts, since reading moves a source's position. Both the
        // follower and Play Again start from this value.
        const LSoundTime startAt = source->GetPosition();
        playFacet.playFrom = startAt;
        playFacet.playedSource = source;
        // Normal playback replaces a scrub on the same player.
        playFacet.scrubSource = nullptr;
        playFacet.scrubStream = LSoundSource();
        windowTabsFacet.scrubActive = commandGroupsFacet.scrubbing = false;
        if (Player().Play(source, LSoundPlayer::kPlayNow)) {
            // A new follower drops any step, hold or restart left from the last playback. skipOnce
            // makes the first tick show the start position without advancing it.
            playFacet.follower = MainDialogPlayFacet::PlayFollower();
            playFacet.follower.position = startAt;
            playFacet.follower.end = d.GetProcessEnd();
            playFacet.follower.rate = rate;
            playFacet.follower.baseMs = MainDialogNotificationsFacet::PlayCursorTickInterval(window);
            playFacet.follower.skipOnce = true;
            notificationsFacet.tickInterval = playFacet.follower.baseMs;
            notificationsFacet.trackStep = FollowerStepFrames(notificationsFacet.tickInterval, rate);
            playFacet.ArmPlayPositionTimer(playFacet.follower.baseMs);
        } else {
            const char* text =
                "Please check that you have selected the correct sound player device using Preferences";
            playFacet.shownMessages.push_back(text);
            ShowInfoMessage(view.get(), "Klangor Audio Editor", text);
        }
        if (IsAssistantBarShown())
            RefreshAssistantBar();
        // playStart keeps the cursor, while playFrom keeps where the stream began. They differ
        // when the cursor stood at the end of a file without a selection: the sound then starts
        // from 0.
        playFacet.playStart = d.cursor;
        IncrementUsageCounter("CmPlay");
    }
    source.Release();
    UpdatePauseScrubButton();
}

void MainDialog::StopPlayback()
{
    // An output that is not idle still has to be stopped, even when the player no longer reports
    // that it is playing.
    if (!IsPlayerPlaying() && !(notificationsFacet.player && notificationsFacet.player->output.state != 0))
        return;
    if (windowTabsFacet.scrubActive && playFacet.scrubSource) {
        // The scrub's end is shown on its menu item and button here; a posted
        // 112 would toggle the scrub on again.
        notificationsFacet.player->Stop();
        windowTabsFacet.scrubActive = false;
        commandGroupsFacet.scrubbing = false;
        playFacet.scrubSource = nullptr;
        playFacet.scrubStream = LSoundSource();
        CheckMenuItem(112, false);
        // Runs after the scrub flags are cleared because it works out the button states from them.
        UpdatePauseScrubButton();
        return;
    }
    notificationsFacet.player->Stop();
    notificationsFacet.timers.KillTimer(kPlayPositionTimer);
}

bool MainDialogPlayFacet::IsPlayerHeld()
{
    return follower.hold || (notifications_.player && notifications_.player->IsFeederHeld());
}

void MainDialogPlayFacet::ArmPlayPositionTimer(uint32_t ms)
{
    notifications_.timers.SetTimer(kPlayPositionTimer, ms);
}

// A tick with no player, a stopped player or an output error is ignored: the cursor stays where it
// is, and the timer is neither armed again nor killed here.
void MainDialogPlayFacet::OnPlayPositionTimerFired()
{
    if (notifications_.player.get() && notifications_.player.get()->IsPlaying() &&
        notifications_.player.get()->output.error.load() == 0)
        OnPlayPositionTimer();
}

void MainDialogPlayFacet::OnPlayPositionTimer()
{
    PlayFollower& f = follower;
    // The position is estimated from elapsed time: step holds the frames expected during the
    // interval that has just ended, set by the previous tick. At 44100, an interval of 20 ms
    // stands for about 882 frames. While rewinding, the estimate is not used, as the shuttle gives
    // the position.
    if (!f.skipOnce && !f.hold && !rewinding) {
        f.position += f.step;
        f.step = 0;
    }
    // Worked out before skipOnce is cleared, because it depends on it: a hold set before the first
    // tick still lets that tick place the cursor once.
    const bool holdOnly = f.hold && !f.skipOnce;
    f.skipOnce = false;
    if (!holdOnly) {
        if (rewinding || forwarding) {
            f.position = ShuttlePosition();
        }
        KRFileWindow* window = TransportWindow();
        if (punchPhase == 1 && f.countdown > 0 && window && f.rate > 0) {
            // Adding 1 before truncating counts whole seconds the way a person does: 2500 ms
            // before punchPositions[2] shows 3, and 400 ms shows 1. Past that position the sum
            // falls below 1, so n becomes 0 and the countdown is hidden. The text changes only
            // when n drops.
            const double ms = double(punchPositions[2] - f.position) * 1000.0 / double(f.rate);
            const int32_t n = std::max(0, int32_t(ms / 1000.0 + 1.0));
            if (n < f.countdown) {
                f.countdown = n;
                if (n > 0) {
                    window->SetCountdownText(n);
                } else {
                    window->mainView.countdownShown = false;
                    window->mainView.Redraw();
                }
            }
        }
        if (!f.restart) {
            // Forward play is capped at the range's end, so an estimate of 100682 with the end at
            // 100000 puts the cursor at 100000. Rewinding moves away from the end and needs no
            // cap.
            if (rewinding)
                MoveCursorTo(f.position, false, false, false);
            else
                MoveCursorTo(std::min(f.end, f.position + (f.hold ? 0 : f.step)), false, false, false);
        } else {
            // Play takes the position by value and then replaces the follower that f refers to.
            // The lines below therefore work with the new follower's rate and base interval.
            host_.StopTransport(true);
            host_.Play(f.position);
            if (host_.IsPlayerPlaying())
                host_.UpdatePauseScrubButton();
        }
    }
    f.restart = false;
    if (!f.hold) {
        // The interval can change from tick to tick, so the step is computed from the very
        // interval being armed; using baseMs for it would let the cursor drift from the sound.
        const uint32_t interval = NextFollowerIntervalMs(f.baseMs);
        f.lastIntervalMs = interval;
        f.step = FollowerStepFrames(interval, f.rate);
        ArmPlayPositionTimer(interval);
    } else {
        // No further tick comes after this, so code that clears the hold has to arm the timer
        // again for the cursor to move.
        notifications_.timers.KillTimer(kPlayPositionTimer);
    }
}

int64_t MainDialogPlayFacet::SamplesPerPixel(KRFileWindow* window)
{
    // Zero stands for no document, so a caller must check the result before dividing by it.
    if (!window || !window->Document())
        return 0;
    const KREditDocument& d = *window->Document();
    return MainDialogNotificationsFacet::FramesPerPixel(d.viewEnd - d.viewStart, window->MainViewWidth());
}

void MainDialog::UpdatePauseScrubButton()
{
    const bool scrub = IsScrubPlayerRunning() && windowTabsFacet.scrubActive;
    // Clears up after a scrub that ended without StopPlayback. scrubSource must not outlive the
    // scrub, or the next normal playback on the same player would count as one.
    if (!scrub && !IsScrubPlayerRunning()) {
        windowTabsFacet.scrubActive = false;
        playFacet.scrubSource = nullptr;
        playFacet.scrubStream = LSoundSource();
    }
    const bool plain = !scrub && IsPlayerPlaying() && !playFacet.rewinding && !playFacet.forwarding;
    KRFileWindow* window = playFacet.TransportWindow();
    const bool audio = window && window->Length() > 0;
    const int32_t state = RecorderState();
    const bool recording = state == 1 || state == 2;
    const bool stopped =
        !scrub && !plain && !recording && !commandGroupsFacet.recordingPaused && !playFacet.rewinding && !playFacet.forwarding;
    // The states are stored even when there is no player panel, and the loop below copies them to
    // the panel if it exists. Button 112 is pressed both for a running scrub and for a paused
    // recording, which is why its tip changes with the recorder. Button 113 is pressed only when
    // everything is stopped and the file has audio.
    playFacet.transportPressed[111] = plain;
    playFacet.transportPressed[118] = recording || commandGroupsFacet.recordingPaused;
    playFacet.transportPressed[119] = frameFacet.loopPlay;
    playFacet.transportPressed[112] = scrub || commandGroupsFacet.recordingPaused;
    playFacet.transportPressed[113] = audio && stopped;
    playFacet.transportPressed[115] = playFacet.rewinding;
    playFacet.transportPressed[116] = playFacet.forwarding;
    if (refreshFacet.playerPanel) {
        refreshFacet.playerPanel->SetButtonEnabled(118, true); // the record button
        for (const auto& [id, pressed] : playFacet.transportPressed)
            refreshFacet.playerPanel->SetButtonPressed(id, pressed);
    }
    playFacet.pauseScrubTip = recording         ? "Pause Recording (F6)"
                              : commandGroupsFacet.recordingPaused ? "Resume Recording (F6)"
                                                : "Turn scrub on or off (F6)";
    if (refreshFacet.playerPanel) {
        // SetButtonInfo takes the tip and the second id together, so the current id is read first
        // and passed back unchanged; it is 0 when the panel has no entry for 112.
        const KRPlayerButtonInfo* info = refreshFacet.playerPanel->FindInfo(112);
        refreshFacet.playerPanel->SetButtonInfo(112, playFacet.pauseScrubTip.c_str(), info ? info->secondId : 0);
    }
}

void MainDialogPlayFacet::ShowRecordMenu(KRFileWindow* window, bool show, LSoundTime position, uint32_t keep)
{
    (void)position;
    (void)keep;
    if (!window)
        return;
    // The waveform draws the menu from its flag; its items come with recording.
    window->mainView.recordMenuShown = show;
}

bool MainDialog::IsScrubPlayerRunning()
{
    // Scrub and normal playback share one player, so a playing player alone proves nothing. Play
    // clears scrubSource for this reason.
    return playFacet.scrubSource && IsPlayerPlaying();
}

bool MainDialogPlayFacet::IsScrubPlayerActive()
{
    return host_.IsScrubPlayerRunning();
}

// Not a plain query: once the player has stopped, it also drops the scrub's source and stream.
bool MainDialogPlayFacet::UpdateScrubState()
{
    if (!host_.IsPlayerPlaying()) {
        // The scrub ended with the player: its source goes now.
        windowTabs_.scrubActive = false;
        scrubSource = nullptr;
        scrubStream = LSoundSource();
        return false;
    }
    return windowTabs_.scrubActive && host_.IsScrubPlayerRunning();
}

bool MainDialogPlayFacet::ScrubSourceCanDeliver()
{
    return host_.IsScrubPlayerRunning();
}

void MainDialogPlayFacet::StartScrub()
{
    // The -1 stands for the document's cursor and the null for the active window.
    StartScrubAt(-1, nullptr);
}

void MainDialogPlayFacet::StartScrubAt(LSoundTime position, KRFileWindow* window)
{
    if (!window)
        window = TransportWindow();
    if (!window || !window->Document())
        return;
    const KREditDocument& d = *window->Document();
    if (position < 0)
        position = d.cursor;
    LSoundSource stream;
    CreateCutListSource(stream, *GetDocumentCutList(&d));
    if (stream.IsEmpty() || stream->GetStatus() != kStreamOk)
        return;
    const int64_t width = window->MainViewWidth();
    const int64_t length = d.viewEnd - d.viewStart;
    // Frames per pixel, rounded to nearest by adding half the width: 1500 frames over 800 pixels
    // give 1900 / 800 = 2, where plain division would give 1. A negative length subtracts the half
    // instead, and a width of 0 gives 0 rather than a division by zero.
    const LSoundTime minimumWindow = width == 0    ? 0
                                     : length >= 0 ? (length + width / 2) / width
                                                   : (length - width / 2) / width;
    windowTabs_.scrubActive = true;
    facets_.commandGroups.scrubbing = true;
    auto* source = new LScrubSource(stream, position, minimumWindow);
    scrubStream = LSoundSource(source);
    // Points at the object just handed to scrubStream, so the two are always set and cleared
    // together.
    scrubSource = source;
    if (!notifications_.Player().Play(scrubStream, LSoundPlayer::kPlayNow)) {
        // A refused start undoes the flags and the source set above, so later queries don't report
        // a scrub that never ran. The menu item is checked only after success.
        windowTabs_.scrubActive = facets_.commandGroups.scrubbing = false;
        scrubSource = nullptr;
        scrubStream = LSoundSource();
        return;
    }
    playedSource = scrubStream;
    windowTabs_.scrubPosition = position;
    window_.CheckMenuItem(112, true);
}

void MainDialogPlayFacet::StopScrubPlayer()
{
    // The player is stopped only if a scrub exists, so normal playback goes on undisturbed. The
    // stop comes before the stream is let go, since the player reads from it.
    if (scrubSource && notifications_.player.get())
        notifications_.player.get()->Stop();
    scrubSource = nullptr;
    scrubStream = LSoundSource();
    facets_.commandGroups.scrubbing = false;
}

void MainDialogPlayFacet::SetScrubPosition(LSoundTime position)
{
    SetScrubWindowPosition(position);
    // Keeps the stored position in step with the one just set, as StartScrubAt does for the
    // starting position.
    windowTabs_.scrubPosition = position;
}
