#pragma once

// The preview strip both Trim Silences pages share: play/stop, the waveform
// of the trimmed result, reload and a summary of the silences found. The
// pages edit one settings record in place; a reload trims a private copy of
// the caller's sound under a progress window, so the caller's sound is never
// touched, and both pages show the new result.
//
// Threads: each page draws its waveform on its own thread (priority 8) from
// its own reference to the display stream; the main thread always stops and
// joins that thread before it refreshes or restarts the drawing. The player
// and display streams are two streams over the same result, so the player's
// feeder and a drawing never share one.

#include "audio/stream/sound_source.h"
#include "core/threads/thread.h"
#include "effects/processors/silence_tools.h"
#include "playback/player/player.h"
#include "toolkit/paint/dialogs/effect_preview_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/dialogs/property_sheet.h"

#include <atomic>
#include <cstdint>
#include <string>

class LCutListAudio;
class KRTrimBasicsPage;
class KRTrimAdvancedPage;

enum : int32_t
{
    kTrimWaveformId = 9001,
    kTrimPlayButtonId = 9002,
    kTrimReloadButtonId = 9003,
    // Posted by the first page whose drawing ended after a reload.
    kTrimPreviewDrawnCommand = 9004,
    // Posted by any drawing that ended: the buttons follow the peaks.
    kTrimDrawingEndedCommand = 9005,
};

// Button pictures on the light appearance; the dark one adds 5.
inline constexpr int32_t kTrimPlayImage = 440;
inline constexpr int32_t kTrimPlayDisabledImage = 441;
inline constexpr int32_t kTrimStopImage = 442;
inline constexpr int32_t kTrimReloadChangedImage = 443;
inline constexpr int32_t kTrimReloadCurrentImage = 444;
inline constexpr int32_t kTrimDarkImageOffset = 5;
inline constexpr int32_t kTrimPlayDarkImage = 445;
inline constexpr int32_t kTrimPlayDisabledDarkImage = 446;
inline constexpr int32_t kTrimStopDarkImage = 447;
inline constexpr int32_t kTrimReloadChangedDarkImage = 448;
inline constexpr int32_t kTrimReloadCurrentDarkImage = 449;

inline constexpr const char* kTrimPressReloadText = "Press Reload to Preview Settings";
inline constexpr const char* kTrimNoAudioText = "No Audio After Applying Settings";
inline constexpr const char* kTrimSilenceNotFound = "Silence Not Found";
inline constexpr const char* kTrimExclusiveTitle = "Sound Device in Exclusive Mode";
inline constexpr const char* kTrimExclusiveText =
    "The device being used for audio output is in exclusive mode which means that only one application can "
    "play audio to it at a time. To allow Klangor access to the device, please stop playback from any other "
    "applications, or take the device out of exclusive mode.";
inline constexpr const char* kTrimRateTitle = "Unsupported sample rate";
inline constexpr const char* kTrimRateText =
    "The ASIO device you have selected as your audio output can't play this file as the sample rate is not "
    "supported by the driver. Please choose another audio output option.";

// The player's error codes the strip answers.
inline constexpr int32_t kPlayerErrorExclusive = 11;
inline constexpr int32_t kPlayerErrorSampleRate = 1;

// One dialog run's shared state; owned by the dialog runner.
struct TrimPreviewContext
{
    AutoTrimSettings* settings = nullptr;
    const LCutListAudio* sound = nullptr; // never modified
    LSoundSource playSource;              // over the trimmed copy, for the player
    LSoundSource displaySource;           // over the trimmed copy, for the waveform
    LSoundPlayer* player = nullptr;
    LSoundPlayerNotify* savedNotify = nullptr;
    int64_t savedNotifyContext = 0;
    char summary[260] = {};
    bool settingsChanged = true;
    // Read by the drawing threads.
    std::atomic<bool> previewPending{false};
    bool advancedPageReady = false;
    KRTrimBasicsPage* basicsPage = nullptr;
    KRTrimAdvancedPage* advancedPage = nullptr;
};

// The summary line for the silences the last trim recorded in the settings,
// for a sound of that rate and length (before trimming); at most 259 bytes.
std::string FormatTrimSummary(const AutoTrimSettings& settings, int32_t rate, LSoundTime length);

// Whether playing from positionMs of a result lengthMs long starts over.
constexpr bool TrimPreviewStartsOver(int64_t lengthMs, int64_t positionMs)
{
    return lengthMs - positionMs <= 1000;
}

// Trims a copy of the sound in a progress window titled "Trim Silences".
class TrimPreviewTask : public LTaskWorker
{
public:
    TrimPreviewTask(LWindow* owner, const TrimSilencesRequest& request);
    void Run() override;

    uint32_t status = 2; // 0 done, 1 cancelled, else failed; 2 before running
    TrimSilencesRequest request;
};

class KRTrimPreviewPage : public LPropertyPage, public LSoundPlayerNotify, public LWindowEventHandler
{
public:
    KRTrimPreviewPage(TrimPreviewContext* context, int32_t previewGroupId, int32_t summaryLabelId);
    ~KRTrimPreviewPage() override;

    // The preview strip and the base layout; concrete pages prepare their
    // own controls first.
    void Create() override;
    void OnReady() override;
    void OnDestroy() override;
    bool OnOK() override { return true; }
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    // The selected tab hears the player.
    void OnPageShown() override;

    void OnPlayStopped(int64_t context) override;
    void OnPlayTime(const int64_t* milliseconds, int64_t context) override;
    // Message 1 of the waveform: seek to the frame p2.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;

    void Reload();
    void PlayStop();
    void Seek(LSoundTime frame);
    void RefreshWaveform();
    // Stops this page's drawing (request, wait) and starts it again.
    void RestartDrawing();
    void StopDrawing();
    bool IsDrawing() { return drawer_.IsRunning(); }
    void BorrowPlayer();
    // The picture a button shows now (0 without the button).
    int ButtonImage(int32_t id) const;
    KREffectPreviewView& Preview() { return preview; }
    KRTrimPreviewPage* OtherPage() const;

    TrimPreviewContext* context;
    int32_t previewGroupId, summaryLabelId;
    bool hasThresholdRows = true;
    KREffectPreviewView preview;
    // The length of the sound the waveform showed last.
    LSoundTime shownLength = -1;

protected:
    // The play button, the waveform and reload inside the "Preview" group,
    // centred on the page, from the font's character width and line height.
    void PlaceStrip();
    void SetImage(int32_t id, int32_t lightImage);

private:
    struct Drawer : LThread
    {
        explicit Drawer(KRTrimPreviewPage* p) : page(p) {}
        ~Drawer() override { StopAndWait(); }
        void Run() override { page->DrawWaveform(); }
        KRTrimPreviewPage* page;
    };
    void DrawWaveform();
    void ShowPlayerError(int32_t code);
    void RestorePlayer();

    bool created_ = false;
    bool registered_ = false;
    LSoundSource drawSource_; // the drawing's own reference
    Drawer drawer_{this};
};
