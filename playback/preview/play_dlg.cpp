/*
 * Runs a small player window: buttons, keys and the slider go through OnCommand to the player
 * member, and the player's notices come back through the OnPlay methods. Pausing stops the player
 * and keeps positionMs; resuming seeks the sound there and plays again. player.Stop calls
 * OnPlayStopped before it returns, and that moves the position to 0, so code that stops only in
 * order to go on sets ignoreNextStop first. Fast play sends the same sound through a speed stream
 * until the button or key is released.
 */
#include "playback/preview/play_dlg.h"

#include "audio/stream/sound_source.h"
#include "audio/stream/speed_source.h"
#include "core/settings/settings_store.h"
#include "core/text/time_text.h"
#include "platform/ui/event_keys.h"
#include "playback/devices/audio_devices.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/dialogs/message_box.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kSliderTimer = 126;
constexpr int64_t kRestartMarginMs = 500;
constexpr int64_t kLastSecondsMs = 3000;
constexpr int64_t kStripMs = 2000;

// Key codes the table names beyond the platform's list.
constexpr uint8_t kKeyHome = 115;
constexpr uint8_t kKeyEnd = 119;
constexpr uint8_t kModifierCommand = 0x01; // LKey modifier bits: Command

// Printable keys arrive as characters, the others as key codes.
struct KeyEntry
{
    // A zero keyCode or character means that this half of the entry is not compared.
    uint8_t keyCode;
    uint16_t character;
    uint8_t modifiers;
    int32_t command;
};

// First match wins.
constexpr KeyEntry kKeys[] = {
    {platform::kKeySpace, ' ', 0, kPlayDlgPlayPause},
    {platform::kKeySpace, ' ', 0, kPlayDlgPause},
    {platform::kKeySpace, ' ', 0, kPlayDlgPlay},
    {platform::kKeyEscape, 0, 0, kPlayDlgClose},
    {platform::kKeyLeft, 0, 0, kPlayDlgRewind},
    {platform::kKeyRight, 0, 0, kPlayDlgForward},
    {kKeyHome, 0, 0, kPlayDlgToStart},
    {kKeyEnd, 0, 0, kPlayDlgToEnd},
    {0, 'w', kModifierCommand, kPlayDlgClose},
    {platform::kKeyReturn, '\r', 0, kPlayDlgClose},
};

LKey KeyOf(const KeyEntry& k)
{
    // The key code goes into the top byte, the modifiers into the next and the character into the
    // low 16 bits, so Command-W becomes 0x00010077.
    return LKey::Raw(uint32_t(k.keyCode) << 24 | uint32_t(k.modifiers) << 16 | k.character);
}

struct ButtonEntry
{
    int32_t id;
    const char* label;
    const char* tip;
};
constexpr ButtonEntry kButtons[] = {
    {kPlayDlgPlay, "Play", "Play"},     {kPlayDlgPause, "Pause", "Pause"},
    {kPlayDlgStop, "Stop", "Stop"},     {kPlayDlgToStart, "|<", "Go to Start"},
    {kPlayDlgRewind, "<<", "Rewind"},   {kPlayDlgForward, ">>", "Forward"},
    {kPlayDlgToEnd, ">|", "Go to End"},
};

} // namespace

PlayDlg::PlayDlg(PlayDlgSoundProvider* p, bool withStrip) : provider(p), hasStrip(withStrip)
{
    keys_.owner = this;
}

// created_ tells whether Destroy has already run during the window's teardown. The last two lines
// also cover a dialog that was never created.
PlayDlg::~PlayDlg()
{
    if (IsAlive())
        DestroyWindow();
    if (created_)
        Destroy();
    player.Stop();
    player.listener = &player;
}

bool PlayDlg::Open(platform::View* ownerView)
{
    if (!LWindow::CreateTopLevelWindow(this, 460, hasStrip ? 214 : 144, platform::kStyleTitled, false, ownerView))
        return false;
    PrepareAndShow(ownerView ? kPositionOnOwner : kPositionOnScreen, true);
    return IsAlive();
}

int64_t PlayDlg::FramesOf(int64_t ms, int32_t rate)
{
    return MillisecondsToFrames(ms, rate);
}

// Whole seconds and the remainder are converted separately, so a large frame count is not
// multiplied by 1000 as a whole. 66150 frames at 44100 Hz give 1000 + 22050 * 1000 / 44100 = 1500
// ms.
int64_t PlayDlg::MsOf(int64_t frames, int32_t rate)
{
    if (rate < 1)
        return 0;
    return frames / rate * 1000 + (frames % rate) * 1000 / rate;
}

int32_t PlayDlg::SoundRate() const
{
    return sound.IsEmpty() ? 44100 : sound->GetRate();
}

int64_t PlayDlg::LengthMs() const
{
    if (sound.IsEmpty() || sound->GetStatus() != kStreamOk)
        return 0;
    return std::max<int64_t>(MsOf(sound->GetLength(), SoundRate()), 0);
}

// The output state is checked as well, because the player raises its own flag only at the end of
// Play, after the output has been started.
bool PlayDlg::Started() const
{
    return player.IsPlaying() || player.output.state.load() != 0;
}

// Maps 0..100 linearly onto the dB range. With the wide range (-127, span 127) level 50 gives -127
// + 63 = -64 dB, as the division drops the half.
int32_t PlayDlg::VolumeDbOfLevel(int32_t level) const
{
    return std::clamp(volumeMinDb + level * volumeRange / 100, volumeMinDb, volumeMaxDb);
}

// The reverse mapping, also rounded down: with the wide range -64 dB gives 63 * 100 / 127 = 49. An
// empty range returns 0 instead of dividing by zero.
int32_t PlayDlg::LevelOfVolumeDb(int32_t db) const
{
    if (volumeRange <= 0)
        return 0;
    return std::clamp((std::clamp(db, volumeMinDb, volumeMaxDb) - volumeMinDb) * 100 / volumeRange, 0, 100);
}

// The slider holds the current level while it exists; volumeLevel_ serves a dialog without a view.
int32_t PlayDlg::VolumeLevel() const
{
    if (view && LControl::Find(view.get(), kPlayDlgVolume))
        return LVolumeSlider::GetLevel(view.get(), kPlayDlgVolume);
    return volumeLevel_;
}

void PlayDlg::SetVolumeLevel(int32_t level)
{
    volumeLevel_ = std::clamp(level, 0, 100);
    if (view && LControl::Find(view.get(), kPlayDlgVolume))
        LVolumeSlider::SetLevel(view.get(), kPlayDlgVolume, volumeLevel_);
}

void PlayDlg::ApplyVolume()
{
    const int32_t level = VolumeLevel();
    // The bottom of the range is silence.
    const int32_t db = level <= 0 ? LdB<signed char>::kSilence : VolumeDbOfLevel(level);
    // Levels just above 0 can round down to the bottom of the range, so the dB value is tested as
    // well as the level.
    player.output.SetVolume(int8_t(db <= volumeMinDb ? LdB<signed char>::kSilence : db));
}

// The setting holds the text that OnDeviceChanged writes, not an index, so it is looked up among
// the present devices. Index 0 is the default device.
int32_t PlayDlg::StoredDeviceIndex()
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kPlayDlgSection, kPlayDlgDeviceKey, "", text);
    if (!text[0] || std::strcmp(text, "[Default Sound Out]") == 0)
        return 0;
    return int32_t(FindPlaybackDeviceIndex(text));
}

// Sets up sound, controls, stored settings and player in that order. Each step that touches a
// control checks for the view, so the sound, volume and device are also set up without one.
void PlayDlg::Create()
{
    created_ = true;
    if (provider) {
        provider->GetSound(sound);
        if (hasStrip)
            provider->GetStripSound(stripSound);
        // The range has to be settled before the stored volume is turned into a slider level
        // further down.
        if ((provider->Flags() & PlayDlgSoundProvider::kWideVolumeRange) != 0)
            volumeMinDb = -127, volumeRange = 127;
    }
    if (view) {
        SetTitle(provider ? provider->Title().c_str() : "Player");
        LWindow* w = this;
        int y = 10;
        if (hasStrip) {
            AddPaintControlHost(w, kPlayDlgStrip);
            PlaceSubview(LControl::Find(view.get(), kPlayDlgStrip), 10, y, 440, 60);
            strip.Create(w, kPlayDlgStrip);
            strip.SetSound(stripSound);
            if (!stripSound.IsEmpty() && stripSound->GetStatus() != kStreamOk) {
                strip.caption = "The sound cannot be shown";
                strip.captionShown = true;
            }
            y += 66;
        }
        LTrackBar::CreateAt(w, kPlayDlgPosition, LTrackBarFlags{}, 10, y, 440);
        // The slider counts thousandths of the sound's length, so its range does not depend on the
        // sound.
        LTrackBar::SetRange(view.get(), kPlayDlgPosition, 0, 1000);
        LTrackBar::SetCommand(view.get(), kPlayDlgPosition, kPlayDlgPosition);
        if (platform::View* bar = LControl::Find(view.get(), kPlayDlgPosition)) {
            // The begin and end commands bracket a drag, so OnCommand can hold back the seek until
            // the knob is released.
            SetCommandId(bar, kPlayDlgDragBegin, &kCommandKeyTrackBegin);
            SetCommandId(bar, kPlayDlgDragEnd, &kCommandKeyTrackEnd);
        }
        y += 28;
        AddPaintControlHost(w, kPlayDlgTime);
        PlaceSubview(LControl::Find(view.get(), kPlayDlgTime), 10, y, 140, 21);
        timeDisplay.topColour = LGuiColor{LRGBColor::FromBytes(55, 56, 64)};
        timeDisplay.bottomColour = LGuiColor{LRGBColor::FromBytes(39, 39, 46)};
        timeDisplay.frameBrush = LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(33, 34, 36), 255});
        timeDisplay.text = timeText;
        timeDisplay.Attach(w, kPlayDlgTime);
        AddPaintControlHost(w, kPlayDlgMeter);
        PlaceSubview(LControl::Find(view.get(), kPlayDlgMeter), 160, y, 290, 21);
        meter.Attach(w, kPlayDlgMeter);
        meter.Reset();
        y += 30;
        int x = 10;
        for (const ButtonEntry& b : kButtons) {
            LButton::CreatePushButtonAt(w, b.id, b.label, x, y, 58, 28);
            x += 63;
        }
        // Rewind and Forward also send a command on release, which is what ends the fast play.
        LButton::SetCommandUp(w, kPlayDlgRewind, kPlayDlgRewindUp);
        LButton::SetCommandUp(w, kPlayDlgForward, kPlayDlgForwardUp);
        y += 38;
        LVolumeSlider::Create(w, kPlayDlgVolume);
        LVolumeSlider::Initialize(w, kPlayDlgVolume);
        PlaceSubview(LControl::Find(view.get(), kPlayDlgVolume), 10, y, 200, 24);
        LPullDownList::CreateAt(w, kPlayDlgDevice, 220, y, 230);
        LPullDownList::FillPlaybackDevices(w, kPlayDlgDevice);
        LPullDownList::SetSelectionChangeCommand(view.get(), kPlayDlgDevice, kPlayDlgDeviceChanged);
        // Tool tips, with the key the table gives the command.
        LKeyToCommandMap table[std::size(kKeys)];
        for (size_t i = 0; i < std::size(kKeys); ++i) {
            table[i].key = KeyOf(kKeys[i]);
            table[i].command = kKeys[i].command;
        }
        for (const ButtonEntry& b : kButtons)
            LControl::SetToolTip(w, b.id, b.tip, table, std::size(table));
        LControl::SetToolTip(w, kPlayDlgDevice, "Playback Device", nullptr, 0);
        LControl::SetToolTip(w, kPlayDlgVolume, "Volume", nullptr, 0);
    }

    // The stored volume: 100 (the default) stands for the top of the range.
    int32_t db = ReadSettingInt(kPlayDlgSection, kPlayDlgVolumeKey, 100);
    db = std::clamp(db, -127, 127);
    SetVolumeLevel(LevelOfVolumeDb(db));

    const int32_t device = StoredDeviceIndex();
    if (view && LControl::Find(view.get(), kPlayDlgDevice))
        LPullDownList::SetSelectedIndex(view.get(), kPlayDlgDevice, device);

    player.listener = this;
    player.listenerContext = 0;
    player.Stop();
    LSoundPlayDevice choice;
    choice.deviceIndex = device;
    player.output.SetDevice(choice);
    ApplyVolume();

    if (view) {
        RegisterWindowEventHandler(this, this);
        if (auto* base = dynamic_cast<LCocoaViewBase*>(view.get())) {
            keys_.window = this;
            keys_.view = view.get();
            base->SetKeyHandler(&keys_);
        }
    }
    SetPlayPosition(0);
    UpdateControls();
}

// The player's listener is set back to the player itself before Stop, so that the stop does not
// call into a dialog being taken down. The strip's worker is stopped before the sounds are
// released. A second call returns at the flag.
void PlayDlg::Destroy()
{
    if (!created_)
        return;
    created_ = false;
    // The handler is removed only if it is still this dialog's own; one set by someone else since
    // then stays.
    if (keys_.view)
        if (auto* base = dynamic_cast<LCocoaViewBase*>(keys_.view); base && base->KeyHandler() == &keys_)
            base->SetKeyHandler(nullptr);
    keys_.view = nullptr;
    strip.StopWorker();
    player.listener = &player;
    player.Stop();
    KillAllTimers();
    const int32_t level = VolumeLevel();
    const int32_t db = level <= 0 ? -127 : std::max(VolumeDbOfLevel(level), -127);
    // The bottom of the range is stored as -127 whatever the range is, so silence also reads back
    // as the bottom in a dialog with another range.
    WriteSettingInt(kPlayDlgSection, kPlayDlgVolumeKey, db <= volumeMinDb ? -127 : db);
    if (view)
        UnregisterWindowEventHandler(this);
    sound = LSoundSource();
    stripSound = LSoundSource();
    paused = false;
    meter.Reset();
}

// Without a slider, extra is taken as the slider value. A value of 250 in an 8000 ms sound gives
// 2000 ms.
int64_t PlayDlg::SliderMs(int extra)
{
    const int32_t value = view && LControl::Find(view.get(), kPlayDlgPosition)
                              ? LTrackBar::GetValue(view.get(), kPlayDlgPosition)
                              : int32_t(extra);
    return int64_t(std::clamp(value, 0, 1000)) * LengthMs() / 1000;
}

int64_t PlayDlg::OutputMs()
{
    return MsOf(player.output.position.load(), playRate > 0 ? playRate : SoundRate());
}

void PlayDlg::ShowTime(int64_t ms)
{
    char text[64];
    FormatTimeCentis(ms, text);
    timeText = text;
    timeDisplay.text = timeText;
    if (timeDisplay.view)
        timeDisplay.Redraw();
}

// Resumes at positionMs by seeking the sound first, as Play starts from wherever the stream
// stands. In a 10000 ms sound, position 9600 is within 500 ms of the end and goes back to 0.
void PlayDlg::PlayFromPosition()
{
    if (sound.IsEmpty() || sound->GetStatus() != kStreamOk)
        return;
    if (!CheckPlaybackDevice())
        return;
    // Play near the end starts over.
    if (positionMs + kRestartMarginMs > LengthMs())
        positionMs = 0;
    sound->Seek(FramesOf(positionMs, SoundRate()));
    playRate = sound->GetRate();
    player.Play(sound, LSoundPlayer::kPlayNow);
}

bool PlayDlg::CheckPlaybackDevice()
{
    // The count includes the "Default Playback Device" entry.
    if (GetPlaybackDeviceCount() > 1)
        return true;
    ShowCriticalMessage(view.get(), "There are no audio playback devices available. Please check your audio settings.",
                        "No Playback Devices");
    return false;
}

// Starts winding from the current position. A repeated command for the direction already running
// changes nothing but the buttons, so a held key does not restart the ramp; the opposite direction
// ends the current run first.
void PlayDlg::FastPlay(bool forward)
{
    if ((forward && forwarding) || (!forward && rewinding)) {
        UpdateControls();
        return;
    }
    if (forwarding || rewinding)
        EndFastPlay();
    if (sound.IsEmpty() || sound->GetStatus() != kStreamOk)
        return;
    if (Started()) {
        // The position is read before the stop, while the output still has it.
        positionMs = OutputMs();
        ignoreNextStop = true;
        player.Stop();
        paused = false;
        resumeAfterFastPlay = false;
    } else {
        // Set when nothing was playing. EndFastPlay then leaves the player stopped; it plays on
        // only when this flag is false.
        resumeAfterFastPlay = true;
    }
    if (!forward && positionMs < 1) {
        positionMs = 0;
        UpdateControls();
        return;
    }
    sound->Seek(FramesOf(positionMs, SoundRate()));
    GranularSpeedProcess fast;
    // Negative speeds run backwards. Both directions start slowly and build up to seven times
    // normal speed over the ramp.
    fast.start_speed = forward ? 1.5 : -0.5;
    fast.target_speed = forward ? 7.0 : -7.0;
    fast.ramp_ms = 8000;
    LSoundSource stream;
    fast.CreateStream(stream, sound);
    // Taken from the sound, not from the speed stream, so OutputMs converts positions at the
    // sound's own rate.
    playRate = sound->GetRate();
    if (!player.Play(stream, LSoundPlayer::kPlayNow))
        ShowCriticalMessage(view.get(), "There was an unknown problem when starting the sound device.",
                            "Sound Device Error");
    (forward ? forwarding : rewinding) = true;
    UpdateControls();
}

// Reads the position, stops the speed stream and then either plays on at normal speed or stays
// stopped, depending on whether sound was playing when the fast play began.
void PlayDlg::EndFastPlay()
{
    if (Started())
        positionMs = OutputMs();
    const int64_t length = LengthMs();
    if (forwarding && positionMs >= length)
        positionMs = length;
    const bool keepPaused = paused;
    if (Started()) {
        ignoreNextStop = true;
        player.Stop();
    }
    paused = keepPaused;
    // Kept in a local because the flags are cleared before PlayFromPosition, whose start notice
    // redraws the buttons from them.
    const bool wasForwarding = forwarding;
    rewinding = forwarding = false;
    if (!resumeAfterFastPlay) {
        // Past the end a fast play leaves the position there, paused.
        if (wasForwarding && positionMs >= length)
            paused = true;
        else
            PlayFromPosition();
    } else if (wasForwarding) {
        paused = true;
    }
    // PlayFromPosition may have moved positionMs back to the start, so the display is updated
    // last.
    SetPlayPosition(positionMs);
}

// During a fast play this only ends the winding, and normal play may go on from there. Otherwise
// the position is saved before the player stops, and a later Play continues from it.
void PlayDlg::Pause()
{
    if (paused)
        return;
    if (!forwarding && !rewinding) {
        if (Started()) {
            positionMs = OutputMs();
            ignoreNextStop = true;
            player.Stop();
        }
        paused = true;
    } else {
        EndFastPlay();
    }
    UpdateControls();
}

void PlayDlg::Stop()
{
    player.Stop();
    positionMs = 0;
    paused = false;
}

// A running sound is stopped and played again from 0; a stopped one only has its display moved.
void PlayDlg::GoToStart()
{
    SetPlayPosition(0);
    if (Started()) {
        ignoreNextStop = true;
        player.Stop();
        PlayFromPosition();
    }
}

// A running player is restarted at the new place rather than moved. positionMs is set before
// PlayFromPosition, which reads it and starts over when the target lies within the last 500 ms.
void PlayDlg::SeekTo(int64_t ms)
{
    ms = std::max<int64_t>(ms, 0);
    if (!Started()) {
        SetPlayPosition(ms);
        return;
    }
    ignoreNextStop = true;
    player.Stop();
    positionMs = ms;
    PlayFromPosition();
}

// Brings time text, slider and strip to one position. It moves only the display and positionMs,
// not the sound, so the player's own time notices can use it without causing a seek.
void PlayDlg::SetPlayPosition(int64_t ms)
{
    ms = std::max<int64_t>(ms, 0);
    positionMs = ms;
    ShowTime(ms);
    const int64_t length = LengthMs();
    // The slider is left alone during a drag, or the time notices would pull the knob away from
    // the pointer. A length of 0 gives 0 instead of a division by zero.
    if (!dragging && view && LControl::Find(view.get(), kPlayDlgPosition))
        LTrackBar::SetValue(view.get(), kPlayDlgPosition,
                            length < 1 ? 0 : int32_t(std::min<int64_t>(ms * 1000 / length, 1000)));
    if (!hasStrip || sound.IsEmpty())
        return;
    // Two seconds around the position, kept inside the sound.
    const int32_t rate = SoundRate();
    const int64_t p = FramesOf(ms, rate);
    const int64_t window = FramesOf(kStripMs, rate);
    // In a 10 s sound at 44100 Hz, position 9.5 s first gives start 374850. The window of 88200
    // frames would pass the end at 441000, so start becomes 352800. A sound shorter than the
    // window starts at 0.
    int64_t start = std::max<int64_t>(0, p - FramesOf(1000, rate));
    const int64_t soundLength = sound->GetLength();
    if (start + window > soundLength)
        start = std::max<int64_t>(0, soundLength - window);
    stripStart = start, stripLength = window, stripPosition = p;
    strip.SetRequest(start, window, p);
}

// The buttons show the state held in the flags and the player, not their own last press, so code
// that changes those calls this afterwards.
void PlayDlg::UpdateControls()
{
    if (!view)
        return;
    const uint16_t state = player.output.state.load();
    const bool started = Started();
    LButton::SetToggled(this, kPlayDlgPlay, started && !paused);
    LButton::SetToggled(this, kPlayDlgPause, paused);
    LButton::SetToggled(this, kPlayDlgStop, !paused && state == 0 && !started);
    LButton::SetToggled(this, kPlayDlgRewind, rewinding);
    LButton::SetToggled(this, kPlayDlgForward, forwarding);
}

void PlayDlg::OnCommand(int command, int extra)
{
    switch (command) {
    case kPlayDlgVolume:
        ApplyVolume();
        return;
    case kPlayDlgPlay:
        if (!Started()) {
            paused = false;
            PlayFromPosition();
        }
        UpdateControls();
        return;
    case kPlayDlgPause:
        Pause();
        return;
    case kPlayDlgStop:
        Stop();
        GoToStart();
        UpdateControls();
        return;
    case kPlayDlgToStart:
        GoToStart();
        return;
    case kPlayDlgRewind:
    case kPlayDlgForward:
        FastPlay(command == kPlayDlgForward);
        return;
    case kPlayDlgToEnd:
        // The stop notice puts the position at 0, so the end position has to be set after it.
        player.Stop();
        SetPlayPosition(LengthMs());
        UpdateControls();
        return;
    case kPlayDlgPosition: {
        const int64_t ms = SliderMs(extra);
        // While the knob is dragged only the time follows; the sound moves
        // when it is let go, not once per pixel.
        if (dragging)
            ShowTime(ms);
        else
            SeekTo(ms);
        if (Started())
            paused = false;
        return;
    }
    case kPlayDlgDragBegin:
        dragging = true;
        return;
    case kPlayDlgDragEnd:
        // Cleared before the seek, so that SetPlayPosition may move the slider again.
        dragging = false;
        KillTimer(kSliderTimer);
        SeekTo(SliderMs(extra));
        if (Started())
            paused = false;
        return;
    case kPlayDlgClose:
        EndDialog(int(('o' << 24) | ('k' << 16) | (' ' << 8) | ' '));
        return;
    case kPlayDlgLastSeconds:
        player.Stop();
        if (!sound.IsEmpty() && sound->GetStatus() == kStreamOk) {
            // A sound shorter than 3000 ms plays from its start.
            positionMs = std::max<int64_t>(LengthMs() - kLastSecondsMs, 0);
            sound->Seek(FramesOf(positionMs, SoundRate()));
            playRate = sound->GetRate();
            player.Play(sound, LSoundPlayer::kPlayNow);
        }
        return;
    case kPlayDlgPlayPause:
        if (!Started()) {
            paused = false;
            PlayFromPosition();
        } else {
            Pause();
        }
        UpdateControls();
        return;
    case kPlayDlgRewindUp:
    case kPlayDlgForwardUp:
        EndFastPlay();
        UpdateControls();
        return;
    case kPlayDlgDeviceChanged:
        OnDeviceChanged();
        return;
    default:
        LWindow::OnCommand(command, extra);
    }
}

// An entry matches by character or by key code. Only the Command modifier is compared, and it has
// to agree both ways: Command-space matches no row, and a plain W does not close the window.
// Letters are lowered first, so Shift or Caps Lock makes no difference.
bool PlayDlg::TranslateKey(LKey key)
{
    const uint16_t character = key.Character();
    for (const KeyEntry& k : kKeys) {
        const uint16_t lower = character < 128 ? uint16_t(std::tolower(character)) : character;
        const bool same = (k.character && lower == k.character) || (k.keyCode && key.KeyCode() == k.keyCode);
        if (same && (key.Modifiers() & kModifierCommand) == k.modifiers) {
            OnCommand(k.command, 0);
            return true;
        }
    }
    return false;
}

// Releasing an arrow key does what releasing the button does. Modifiers are not looked at, so
// letting go of the key ends the winding whichever of them are down.
bool PlayDlg::OnKeyUp(LKey key)
{
    if (key.KeyCode() == platform::kKeyLeft || key.KeyCode() == platform::kKeyRight) {
        const bool right = key.KeyCode() == platform::kKeyRight;
        if (view)
            LButton::SetToggled(this, right ? kPlayDlgForward : kPlayDlgRewind, false);
        OnCommand(right ? kPlayDlgForwardUp : kPlayDlgRewindUp, 0);
        return true;
    }
    return false;
}

bool PlayDlg::KeyHandler::OnKeyDown(LKey key)
{
    return owner && owner->TranslateKey(key);
}

bool PlayDlg::KeyHandler::OnKeyUp(LKey key)
{
    return owner && owner->OnKeyUp(key);
}

void PlayDlg::OnTimer(uint32_t id)
{
    if (id == kSliderTimer)
        KillTimer(id);
}

void PlayDlg::OnMessage(int32_t id, int64_t, int64_t frame)
{
    if (id != int32_t(kWaveViewPlayPositionMessage))
        return;
    // The message carries a frame number of the sound; a negative one counts as the start.
    const int64_t ms = MsOf(std::max<int64_t>(frame, 0), SoundRate());
    SeekTo(ms);
    positionMs = ms;
    ShowTime(ms);
}

void PlayDlg::OnPlayStarted(int64_t)
{
    UpdateControls();
}

void PlayDlg::OnPlayStopped(int64_t)
{
    // A forward run that reaches the end also stops the player, while the key may still be down.
    // The position then stays at the end, where EndFastPlay finds it on release and leaves the
    // dialog paused.
    if (ignoreNextStop || forwarding) {
        ignoreNextStop = false;
        return;
    }
    meter.Reset();
    rewinding = false;
    paused = false;
    SetPlayPosition(0);
    UpdateControls();
}

void PlayDlg::OnPlayTime(const int64_t* ms, int64_t)
{
    if (ms)
        SetPlayPosition(*ms);
}

void PlayDlg::OnPlayLevels(const LPlayerLevels* levels, int64_t)
{
    // Levels that arrive after the output has stopped are dropped, so they do not light the meter
    // again after its reset.
    if (!levels || player.output.state.load() == 0)
        return;
    meter.levels = *levels;
    meter.Redraw();
}

// Playback ends with the change and is not resumed on the new device. A negative index, meaning no
// selection, counts as 0, the default device.
void PlayDlg::OnDeviceChanged()
{
    player.Stop();
    const int32_t index = view && LControl::Find(view.get(), kPlayDlgDevice)
                              ? LPullDownList::GetSelectedIndex(view.get(), kPlayDlgDevice)
                              : 0;
    char uid[260];
    GetPlaybackDeviceUID(std::max(index, 0), uid);
    WriteSettingString(kSettingsCurrentUser, kPlayDlgSection, kPlayDlgDeviceKey, uid);
    LSoundPlayDevice choice;
    choice.deviceIndex = std::max(index, 0);
    player.output.SetDevice(choice);
    ApplyVolume();
}
