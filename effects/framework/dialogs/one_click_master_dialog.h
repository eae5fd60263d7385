#pragma once

// One Click Master: a style and an intensity over a mastered copy of the
// selection. The copy is made again, in a progress window over the owner
// with the dialog hidden, whenever the settings changed since it was made and
// a preview or OK needs it; OK with unchanged settings keeps the copy made
// before the dialog opened.

#include "audio/storage/cut_list.h"
#include "effects/framework/base/effect_dialog.h"
#include "toolkit/paint/dialogs/slider_panel.h"

#include <cstdint>

enum : int32_t
{
    kOneClickStyleLabelId = 20001,
    kOneClickStyleListId = 20002,
    kOneClickIntensityLabelId = 20003,
    kOneClickIntensityId = 20004,
    kOneClickHintId = 20005,
    kOneClickStyleChangedCommand = 20006,
};

inline constexpr const char* kOneClickMasterTitle = "One Click Master";
inline constexpr const char* kOneClickMasterHint =
    "Choose a style and intensity, then preview or apply. Use bypass to compare the original.";
inline constexpr float kOneClickMasterWidthUnits = 55.0f;
inline constexpr float kOneClickMasterHeightUnits = 18.0f;

struct OneClickMasterSettings
{
    uint32_t style = 0;      // 0 Music, 1 Voice, 2 Podcast
    uint32_t intensity = 50; // percent

    bool operator==(const OneClickMasterSettings&) const = default;
};

// "OneClickMaster"/"Style" (0; above 2 reads 2, below 0 reads 0) and
// "Intensity" (50; above 100 reads 100, below 0 reads 0).
OneClickMasterSettings ReadOneClickMasterSettings();
void WriteOneClickMasterSettings(const OneClickMasterSettings& settings);

// Masters sound in place under a progress window over ownerView: 0 done, 1
// cancelled, 2 failed (sound unchanged unless done).
uint32_t RunOneClickMasterWithProgress(platform::View* ownerView, const OneClickMasterSettings& settings,
                                       LCutListAudio* sound);

class OneClickMasterDialog : public KREffectDialog
{
public:
    // processed was made from unprocessed with *settings; both stay the caller's.
    OneClickMasterDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                         platform::View* ownerView, const LCutListAudio* unprocessed, OneClickMasterSettings* settings,
                         LCutListAudio* processed);
    ~OneClickMasterDialog() override;

    void Destroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    // The processed copy.
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    void LayoutControls() override;
    const char* GetPresetName() override { return kOneClickMasterTitle; }

    // True when the processed copy was made with the current settings.
    bool EnsureProcessed();

    platform::View* ownerView;
    const LCutListAudio* unprocessed;
    OneClickMasterSettings* settings;
    OneClickMasterSettings lastProcessed;
    LCutListAudio* processed;
    KRSliderEditDialog intensityWindow{0, 100, kOneClickIntensityId};
};
