#pragma once

// A small player window that plays one sound outside the editor (the file
// just saved, for one): transport buttons, a position slider, the time, a
// level meter, a volume slider, the output device and, when asked for, a
// waveform strip of two seconds around the play position. It owns its
// player; the panel that derives or hosts it supplies the sound.

#include "audio/stream/sound_source.h"
#include "playback/player/player.h"
#include "playback/preview/player_wave_view.h"
#include "toolkit/paint/meters/level_meter.h"
#include "toolkit/paint/meters/time_display.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <string>

// What the panel plays and how it is titled.
class PlayDlgSoundProvider
{
public:
    // The volume runs -127..0 dB instead of -48..0 dB.
    static constexpr uint32_t kWideVolumeRange = 8;

    virtual ~PlayDlgSoundProvider() = default;
    virtual std::string Title() { return "Player"; }
    virtual uint32_t Flags() { return 0; }
    virtual void GetSound(LSoundSource& out) = 0;
    // The strip reads on its own worker, so it gets a stream of its own.
    virtual void GetStripSound(LSoundSource& out) { GetSound(out); }
};

// Control ids and the commands beside them.
enum PlayDlgId : int32_t
{
    kPlayDlgDevice = 102,
    kPlayDlgVolume = 103,
    kPlayDlgMeter = 104,
    kPlayDlgStrip = 105,
    kPlayDlgTime = 106,
    kPlayDlgPosition = 107,
    kPlayDlgPlay = 108,
    kPlayDlgPause = 109,
    kPlayDlgStop = 110,
    kPlayDlgToStart = 111,
    kPlayDlgRewind = 112,
    kPlayDlgForward = 113,
    kPlayDlgToEnd = 114,
    kPlayDlgDragEnd = 120,
    kPlayDlgClose = 123,
    kPlayDlgLastSeconds = 124,
    kPlayDlgPlayPause = 125,
    kPlayDlgRewindUp = 128,
    kPlayDlgForwardUp = 129,
    kPlayDlgDeviceChanged = 133,
    kPlayDlgDragBegin = 134,
};

inline constexpr const char* kPlayDlgSection = "Player";
inline constexpr const char* kPlayDlgVolumeKey = "VolumeDB";
inline constexpr const char* kPlayDlgDeviceKey = "Device";

class PlayDlg : public LLayoutWindow,
                public LSoundPlayerNotify,
                public LEventTimerOwner,
                public LWindowEventHandler
{
public:
    explicit PlayDlg(PlayDlgSoundProvider* provider, bool withStrip = true);
    ~PlayDlg() override;

    // Opens the panel as a top-level window (Create runs on the way).
    bool Open(platform::View* ownerView = nullptr);

    void Create() override;
    void OnDestroy() override { Destroy(); }
    virtual void Destroy();
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    // The keyboard table; true when the key was taken.
    virtual bool TranslateKey(LKey key);
    // Releasing Left or Right ends the fast play they started.
    bool OnKeyUp(LKey key);

    void Stop();
    void Pause();
    void OnTimer(uint32_t id) override;
    // Message 1 (a click in the strip, (0, frame)): play from that frame.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    void OnPlayStarted(int64_t context) override;
    void OnPlayStopped(int64_t context) override;
    void OnPlayTime(const int64_t* ms, int64_t context) override;
    void OnPlayLevels(const LPlayerLevels* levels, int64_t context) override;
    void OnDeviceChanged();

    void PlayFromPosition();
    // False, after saying so in a message box, when there is no output device.
    bool CheckPlaybackDevice();
    void SetPlayPosition(int64_t ms);
    void SeekTo(int64_t ms);
    void EndFastPlay();
    void GoToStart();
    void FastPlay(bool forward);

    // ms <-> frames at the sound's rate (0 for a rate below 1).
    static int64_t FramesOf(int64_t ms, int32_t rate);
    static int64_t MsOf(int64_t frames, int32_t rate);
    // The volume slider's level 0..100 and the dB it stands for.
    int32_t VolumeDbOfLevel(int32_t level) const;
    int32_t LevelOfVolumeDb(int32_t db) const;
    // The level shown (kept when the panel has no view).
    int32_t VolumeLevel() const;
    void SetVolumeLevel(int32_t level);
    // The device index the "Device" setting names: 0 for the default, an
    // empty text, the legacy "[Default Sound Out]" or a device that is gone.
    static int32_t StoredDeviceIndex();

    int32_t SoundRate() const;
    int64_t LengthMs() const;
    bool Started() const;

    PlayDlgSoundProvider* provider;
    LSoundPlayer player;
    LSoundSource sound;
    LSoundSource stripSound;
    PlayerWaveView strip;
    LDBDisplayHorizontal meter{false};
    KRSndTimeDisplay timeDisplay;
    const bool hasStrip;

    bool paused = false;
    bool rewinding = false, forwarding = false;
    bool ignoreNextStop = false;
    bool resumeAfterFastPlay = false;
    bool dragging = false;
    int32_t playRate = 0;
    int64_t positionMs = 0;
    int32_t volumeMaxDb = 0, volumeMinDb = -48, volumeRange = 48;
    std::string timeText = "0:00:00.000";
    // What reached the strip last: start, length and position in frames.
    int64_t stripStart = 0, stripLength = 0, stripPosition = 0;

private:
    class KeyHandler : public LKeyHandler
    {
    public:
        bool OnKeyDown(LKey key) override;
        bool OnKeyUp(LKey key) override;
        PlayDlg* owner = nullptr;
    };

    void ApplyVolume();
    int64_t OutputMs();
    // The position slider's place as ms (extra stands in without a view).
    int64_t SliderMs(int extra);
    void ShowTime(int64_t ms);

    KeyHandler keys_;
    int32_t volumeLevel_ = 100;
    bool created_ = false;
};
