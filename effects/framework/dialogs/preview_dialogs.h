#pragma once

// Two small bases for dialogs that are no effect dialog but preview their
// result: a Preview button that turns into Stop while the dialog's own
// player plays. KRPreviewDialog plays on the player's current device and can
// resume where the user stopped (its timer resumes too); KRDevicePreviewDialog
// picks the device from the player settings each time it starts and plays a
// copy of its edit list.

#include "audio/storage/cut_list.h"
#include "audio/stream/sound_source.h"
#include "playback/player/player.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/base/window.h"

#include <cstdint>

inline constexpr const char* kPreviewButtonText = "Preview";
inline constexpr const char* kPreviewStopText = "Stop";

class KRPreviewDialog : public LLayoutWindow, public LSoundPlayerNotify, public LEventTimerOwner
{
public:
    KRPreviewDialog();
    ~KRPreviewDialog() override;

    // The derived dialog builds its controls.
    void Create() override {}
    void OnDestroy() override { Destroy(); }
    virtual void Destroy();
    void OnCommand(int command, int extra) override;
    // The processed stream over the sound.
    virtual void MakePreviewStream(LSoundSource& out, const LSoundSource& sound) = 0;
    // Plays from the resume position.
    void StartPreview();
    virtual void OnPlaybackStarted();
    virtual void OnPlaybackStopped();

    void OnPlayStarted(int64_t) override { OnPlaybackStarted(); }
    void OnPlayStopped(int64_t) override { OnPlaybackStopped(); }
    void OnTimer(uint32_t) override { StartPreview(); }

    bool closing = false;
    int64_t resumePosition = 0;
    LSoundSource sound;
    LSoundPlayer player;
    uint32_t previewButtonId = 0;

private:
    void ShowButtonState();
};

class KRDevicePreviewDialog : public LLayoutWindow, public LSoundPlayerNotify
{
public:
    KRDevicePreviewDialog();
    ~KRDevicePreviewDialog() override;

    void OnDestroy() override { Destroy(); }
    virtual void Destroy();
    void OnCommand(int command, int extra) override;
    virtual void MakePreviewStream(LSoundSource& out, const LSoundSource& source) = 0;
    // Whether a preview may start now (its inputs are valid).
    virtual bool CanStartPreview(int command, int extra) = 0;
    virtual void OnPlaybackStarted();
    virtual void OnPlaybackStopped();

    void OnPlayStarted(int64_t) override { OnPlaybackStarted(); }
    void OnPlayStopped(int64_t) override { OnPlaybackStopped(); }

    // The device index the settings name ("Player"/"Device"): 0 for none,
    // the default device or a name no device has.
    static int32_t SettingsDeviceIndex();

    LCutListAudio sound;
    LSoundPlayer player;
    uint32_t previewButtonId = 0;
    bool closing = false;

private:
    void ShowButtonState();
};
