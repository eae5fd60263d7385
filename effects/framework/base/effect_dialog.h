#pragma once

// The frame every effect dialog shares: Apply, Cancel and Help, the preset
// pull-down's Save and Delete entries, and the preview row (Play/Stop, a
// press-and-hold Bypass, the processed waveform, Reload). The derived dialog
// builds its own controls and layout rows and the effect's stream.
//
// Preview plays the play input through the effect on the shared player and
// follows value changes while it plays by replacing the playing stream in
// place (no stop, no gap). The waveform of the processed waveform input is
// computed on a worker at priority 8 that the main thread always stops and
// joins before it rebuilds that stream or goes away; the worker reports back
// with message 9100 and the view's redraw notifier only.
//
// The play input and the waveform input must be two streams (the worker reads
// one while the player reads the other), even over the same audio.

#include "audio/stream/sound_source.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/thread.h"
#include "effects/framework/base/effect_presets.h"
#include "playback/player/player.h"
#include "toolkit/paint/dialogs/effect_preview_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/base/window.h"

#include <atomic>
#include <cstdint>

enum : int32_t
{
    kEffectPreviewViewId = 10001,
    kEffectPlayButtonId = 10002,
    kEffectTopSeparatorId = 10003,
    kEffectBottomSeparatorId = 10005,
    kEffectSavePresetCommand = 10006,
    kEffectDeletePresetCommand = 10007,
    kEffectBypassButtonId = 10008,
    kEffectReloadButtonId = 10009,
    kEffectBypassOnCommand = 10010,
    kEffectBypassOffCommand = 10011,
    kEffectPresetChangedCommand = 1004,
};

// Posted to the dialog when the preview worker is done.
inline constexpr int32_t kEffectPreviewDoneMessage = 9100;
// Timers the derived dialogs arm.
inline constexpr uint32_t kEffectReloadTimer = 1;
inline constexpr uint32_t kEffectRestartTimer = 2;
// Sources shorter than this play without the excerpt stream.
inline constexpr int64_t kEffectExcerptMinimum = 8192;

// Button images: normal appearance, dark appearance.
struct KREffectButtonImages
{
    int normal, dark;
};
inline constexpr KREffectButtonImages kEffectPlayImage{413, 405};
inline constexpr KREffectButtonImages kEffectStopImage{415, 407};
inline constexpr KREffectButtonImages kEffectBypassImage{416, 408};
inline constexpr KREffectButtonImages kEffectReloadImage{417, 409};
inline constexpr KREffectButtonImages kEffectReloadDisabledImage{418, 410};

class KREffectDialog : public LLayoutWindow,
                       public LSoundPlayerNotify,
                       public LEventTimerOwner,
                       public LWindowEventHandler,
                       public KREffectPresetList
{
public:
    KREffectDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                   const char* title, bool regenerateWaveform);
    ~KREffectDialog() override;

    // Window operations.
    void Create() override;
    void OnDestroy() override { Destroy(); }
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;

    // The effect's stream over the input with the dialog's current values.
    virtual void MakePreviewStream(LSoundSource& out, const LSoundSource* input) = 0;
    // The effect's own controls.
    virtual void BuildControls() = 0;
    void OnTimer(uint32_t id) override;
    // Worker thread: the body, then message 9100.
    virtual void RunPreviewWorker();
    virtual void InvalidatePreviewView();
    // Worker thread, after the waveform work: further views of the processed audio.
    virtual void BuildExtraPreview(const LSoundSource& /*processed*/, LTaskContext* /*context*/) {}
    // Worker thread, before the waveform work: the dialog's own picture of the
    // sound (a curve editor over the selection) under the worker's task, which
    // a reload or the dialog's end cancels. Nothing by default.
    virtual void SetPreviewSound(const LSoundSource& /*sound*/, LTaskContext* /*task*/) {}
    // The effect's name for its user presets; "" offers none.
    virtual const char* GetPresetName() { return ""; }
    virtual void PlaceExtraControls(int32_t* /*y*/) {}
    virtual void OnPlayerPosition(const int64_t* milliseconds);
    virtual void OnPlayerStopped();
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    virtual void BuildLayout();
    virtual void LayoutControls() {}
    virtual void LayoutBelowControls(LGUILayoutTable* /*table*/, int /*unused*/) {}
    // Last in a derived dialog's own Destroy.
    virtual void Destroy();

    // After every change of a value.
    void ValuesChanged();
    // Preview.
    void StartPreview();
    void RestartPreview();
    void SetBypass(bool on);
    void ReloadPreviewWaveform();
    // Main thread: has the worker run SetPreviewSound over the waveform input;
    // a cancelled run is taken up again by the worker's next start.
    void BuildPreviewSound();
    bool IsPreviewSoundPending() const { return previewSoundPending_.load(); }
    // The worker's priority when BuildPreviewSound starts it.
    int previewSoundPriority = kThreadPriorityLow;
    void SetPlayPosition(int64_t frames);
    const LSoundSource* GetPreviewSource(bool rebuild);
    // Out is the source, or an excerpt of it from 8192 frames on; statuses
    // 8 and 9 are reported.
    void PreparePlayStream(LSoundSource& out, const LSoundSource* source);
    void ReplacePreviewSource(bool rebuild);
    void RunWorkerBody();

    // Player listener.
    void OnPlayStopped(int64_t context) override;
    void OnPlayTime(const int64_t* milliseconds, int64_t context) override;

    bool IsWaveformStale() const { return waveformStale; }
    bool IsWorkerRunning() { return worker_.IsRunning(); }
    KREffectPreviewView& PreviewView() { return preview_; }
    // The image the button shows now (its normal or dark number).
    static int ButtonImage(LWindow* window, int32_t id);

    LSoundSource playInput;
    LSoundSource waveformProcessed;
    LSoundSource waveformInput;
    LSoundSource playProcessed;
    bool previewShown = true;
    bool previewPlayable = true;
    LSoundPlayer* player;
    bool created = false;
    bool regenerateWaveform;
    int64_t playPosition = 0;
    // The worker measures it while the main thread may start playing.
    std::atomic<int64_t> previewLength{0};
    const char* title;
    const char* promptHelpTopicForPresets = nullptr;
    bool waveformStale = false;
    // A change while the preview plays is heard in place; a dialog whose
    // preview is a long run clears it: the change only marks the playing
    // preview stale and the next Play renders it.
    bool changesReplacePlayingPreview = true;
    bool previewStale = false;
    // Set by a derived MakePreviewStream whose own run failed or was
    // cancelled and handed back a stand-in (its input): the waveform is
    // still to be computed, so the reload leaves it stale.
    bool previewRunFailed = false;
    bool bypass = false;
    LSoundPlayerNotify* previousListener = nullptr;
    int64_t previousListenerContext = 0;
    bool noStandardFrame = false;
    bool topSpacing = true;
    // A button of the derived dialog left of Cancel in the button row (0: none).
    int32_t extraButtonId = 0;

protected:
    void OnPresetSaved() override { UpdateControls(); }
    // Adds the preview rows spanning the widest row so far.
    void LayoutPreviewRow(LGUILayoutTable* table);
    void SetButtonImage(int32_t id, const KREffectButtonImages& images);
    // Cancels the worker and waits for it: before the stream it reads is
    // rebuilt, and before a derived dialog's views it draws into go away.
    void StopWorker();

private:
    struct Worker : LThread
    {
        explicit Worker(KREffectDialog* d) : dialog(d) {}
        ~Worker() override { StopAndWait(); }
        void Run() override { dialog->RunPreviewWorker(); }
        KREffectDialog* dialog;
    };
    struct Notifier : LThreadQueuedNotify
    {
        explicit Notifier(KREffectDialog* d) : dialog(d) {}
        void OnNotify() override { dialog->InvalidatePreviewView(); }
        KREffectDialog* dialog;
    };
    void ReportStreamStatus(int32_t status);

    KREffectPreviewView preview_;
    bool previewCreated_ = false;
    bool hooked_ = false;
    Notifier notifier_{this};
    std::atomic<bool> previewSoundPending_{false};
    Worker worker_{this};
};
