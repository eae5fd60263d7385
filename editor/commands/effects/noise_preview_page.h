#pragma once

// The noise removal wizard's preview page: a play/stop button over the
// processed stretch of the file and a level meter. The first press runs the
// removal for the chosen type over at most 30 seconds; later presses stop and
// resume the same processed sound on the page's own player.

#include "audio/stream/sound_source.h"
#include "effects/framework/dialogs/noise_wizard_pages.h"
#include "playback/player/player.h"
#include "toolkit/paint/meters/level_meter.h"

#include <cstdint>
#include <vector>

inline constexpr int32_t kNoisePreviewPlayImage = 694;
inline constexpr int32_t kNoisePreviewStopImage = 696;

inline constexpr const char* kNoisePreviewFailedText = "Cannot preview due to the process failure.";
inline constexpr const char* kNoisePreviewFailedTitle = "Noise removal process failed";

// Hears when the preview starts (its first start only) and stops.
class NoisePreviewListener
{
public:
    virtual ~NoisePreviewListener() = default;
    virtual void OnPreviewStarted() {}
    virtual void OnPreviewStopped() {}
};

class NoiseRemovalPreviewPage : public LWizardPage, public LSoundPlayerNotify
{
public:
    explicit NoiseRemovalPreviewPage(KRNoiseRemovalWizardData* data);
    ~NoiseRemovalPreviewPage() override;

    void Create() override;
    void OnDestroy() override;
    // Frees the processed sound: the removal runs again over the whole file.
    bool OnOK() override;
    // Stops the preview and frees the processed sound and the wizard's fields.
    bool CanClose() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;

    // Only with a processed sound: stops a running preview, or starts (or
    // resumes) the processed stretch.
    void TogglePreview();
    // Stops a running preview and the player, drops the player's source and
    // turns the meter off.
    void StopPreview();
    void SetMeterLevels(const LPlayerLevels* levels);
    // The player reached the end of the stretch.
    void PlaybackFinished();

    void OnPlayStopped(int64_t context) override;
    void OnPlayLevels(const LPlayerLevels* levels, int64_t context) override;

    // The image the button shows: play, or stop while playing.
    int32_t ButtonImage() const { return kNoisePreviewPlayImage + 2 * (playing ? 1 : 0); }

    KRNoiseRemovalWizardData* data;
    LSoundPlayer player;
    LSoundSource source; // over the processed stretch, while one was played
    LDBDisplayHorizontal meter{false};
    std::vector<NoisePreviewListener*> listeners;
    bool playing = false;
    // How the last play ended: at the end of the stretch, or stopped at resumeAt.
    bool finished = false;
    LSoundTime resumeAt = 0;
    bool startAnnounced = false;

private:
    void Announce(bool started);
    bool PlayFrom(LSoundTime frame);
    bool stopping_ = false; // a stop of ours, not the end of the stretch
};
