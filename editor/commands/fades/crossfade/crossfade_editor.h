#pragma once

// The interactive crossfade editor: the crossfade settings dialog with the
// two sounds drawn above its fields (draggable fade points), Beat Match and
// Phase Match, and a preview that processes the crossfade and plays it on
// the main window's player. OK processes it and leaves the result in the job.

#include "audio/storage/cut_list.h"
#include "audio/stream/sound_source.h"
#include "editor/commands/fades/crossfade/crossfade_job.h"
#include "editor/commands/fades/crossfade_dialog.h"
#include "playback/player/player.h"

#include <cstdint>

class KRFadeOutClipView;
class KRFadeInClipView;
class LWindow;

constexpr int32_t kXfFadeOutNameId = 1100;
constexpr int32_t kXfFadeOutViewId = 1101;
constexpr int32_t kXfFadeInNameId = 1102;
constexpr int32_t kXfFadeInViewId = 1103;
constexpr int32_t kXfPreviewId = 1122;
// The mode the snaps get before OK.
constexpr uint32_t kXfSnapForOk = 0x6F6B2020; // 'ok  '

// The tip shown when both start times are the same.
extern const char* const kCrossfadeStartsTip;

class CrossfadeEditorDialog : public CrossfadeDialog, public LSoundPlayerNotify
{
public:
    // The sounds are not owned and may be one object; the caller keeps them
    // alive until the editor is gone.
    CrossfadeEditorDialog(const LCutListAudio* fadeOutSound, const char* fadeOutName,
                          const LCutListAudio* fadeInSound, const char* fadeInName, int32_t rate,
                          uint8_t channels, LSoundPlayer* player, const char* section);
    ~CrossfadeEditorDialog() override;

    // The dialog's parts. Opened, the focus is in the fade-out start field.
    void OnCreate() override;
    void BuildControls() override;
    void Layout() override;
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    bool ValidateOK() override;
    bool ValidateCancel() override;
    void OnPresetSelected() override;
    void RestoreDefaults() override;
    void LoadSettings(const char* fromSection) override;
    void LoadOwnSettings() override { InitValues(!building); }

    // The player's reports while the editor lives.
    void OnPlayStarted(int64_t context) override;
    void OnPlayStopped(int64_t context) override;
    void OnPlayPosition(int64_t frames, int64_t context) override;

    // Values.
    void InitValues(bool keepStarts);
    void ClampToClips();
    bool StartsAreEqual();
    void RefreshFadeOutView();
    void RefreshFadeInView();
    void SyncViewRanges();
    void RedrawClipViews();
    void FillJob();
    bool IsChecked(int32_t id);

    // Beat and phase snapping of the gap: mode 1 forward, 2 backward, any
    // other value nearest. True when the gap moved.
    bool SnapToBeatAndPhase(uint32_t mode);
    bool BeatMatch(uint32_t mode);
    bool PhaseMatch(uint32_t mode);
    void SetGap(int32_t value, bool clamp);

    // Preview. startAt below 0: from where the last preview was heard.
    void TogglePreview(int64_t startAt = -1);
    void RestartPreviewIfPlaying();

    int64_t FadeOutSoundMs() const;
    int64_t FadeInSoundMs() const;

    KRFadeOutClipView* fadeOutView = nullptr;
    KRFadeInClipView* fadeInView = nullptr;
    LSoundPlayer* player;
    LSoundPlayerNotify* previousListener = nullptr;
    int64_t previousContext = 0;
    LSoundSource previewSource;
    bool changed = true;
    bool closing = false;
    bool created = false;
    bool startsFromCaller = false;
    int64_t callerFadeOutStart = 0;
    int64_t callerFadeInStart = 0;
    const LCutListAudio* fadeOutSound;
    const LCutListAudio* fadeInSound;
    const char* fadeOutName;
    const char* fadeInName;
    CrossfadeJob job;
    int32_t rate;
    uint8_t channels;
    LSoundTime lastPreviewPosition = 0;
    // The gap as last shown, to tell a step of its arrows.
    int32_t shownGap = 0;
    // Runs of ProcessCrossfade so far (a preview and OK each count one).
    int processCount = 0;
};

// Runs the editor modally over the owner in a 140 x 39.64 unit host; on OK
// out takes the processed crossfade (rate, channels and edit list) when it
// holds segments. True when out holds segments.
bool RunCrossfadeTask(LWindow* owner, LCutListAudio* out, const LCutListAudio* fadeOutSound,
                      const char* fadeOutName, const LCutListAudio* fadeInSound, const char* fadeInName,
                      int32_t rate, uint8_t channels, LSoundPlayer* player, const char* section);
