#pragma once

// The dialogs of the simple filters: high-pass and low-pass (one cut-off
// frequency, factory presets then the user's) and band-pass (bottom and top
// frequency and a number of sections, factory presets only). Each value is
// a slider-and-number window; every change goes straight into the caller's
// values and the playing preview follows it.

#include "audio/stream/one_pole_filter.h"
#include "effects/framework/base/effect_dialog.h"
#include "toolkit/paint/dialogs/slider_panel.h"

#include <cstdint>
#include <string>
#include <vector>

enum : int32_t
{
    kFilterPresetLabelId = 1005,
    kHighPassPresetComboId = 103,
    kHighPassLabelId = 16005,
    kHighPassFrequencyId = 16006,
    kLowPassLabelId = 16001,
    kLowPassFrequencyId = 16002,
    kLowPassPresetComboId = 16004,
    kBandPassBottomLabelId = 16001,
    kBandPassBottomId = 16002,
    kBandPassTopLabelId = 16003,
    kBandPassTopId = 16004,
    kBandPassSectionsLabelId = 16005,
    kBandPassSectionsId = 16006,
    kBandPassPresetComboId = 16007,
};

inline constexpr const char* kHighPassDialogTitle = "High-Pass Filter";
inline constexpr const char* kLowPassDialogTitle = "Low Pass Filter";
inline constexpr const char* kBandPassDialogTitle = "Band Pass Filter";
// Sizes in dialog units (average character widths, line heights).
inline constexpr float kFilterDialogWidthUnits = 62.5f;
inline constexpr float kFrequencyDialogHeightUnits = 17.0f;
inline constexpr float kBandPassDialogHeightUnits = 20.0f;

// A band whose top is not above its bottom: equal ends become (1, 2) at 1 Hz
// and (bottom - 1, top) otherwise; reversed ends swap.
void OrderFilterBand(int32_t* bottom, int32_t* top);

// One frequency with a slider window and a preset pull-down: "Select
// Preset", the factory presets, then the user's under the effect's name,
// each storing "Frequency".
class FrequencyFilterDialog : public KREffectDialog
{
public:
    struct Factory
    {
        std::string name;
        int32_t hz;
    };
    struct Ids
    {
        int32_t label, window, combo;
        int32_t min, max;
        const char* presetName;
        const char* helpTopic;
    };

    FrequencyFilterDialog(const LSoundSource& playInput, const LSoundSource& waveformInput,
                          LSoundPlayer* player, const char* title, const Ids& ids,
                          std::vector<Factory> factory);
    ~FrequencyFilterDialog() override;

    void Destroy() override;
    bool OnOK() override { return true; }
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void BuildControls() override;
    const char* GetPresetName() override { return ids.presetName; }
    void LayoutControls() override;
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;
    int32_t GetPresetComboId() override { return ids.combo; }
    int32_t GetFactoryPresetCount() override { return int32_t(factory.size()) + 1; }

    // The caller's frequency.
    virtual int32_t Frequency() const = 0;
    virtual void SetFrequency(int32_t hz) = 0;
    // The pull-down's first row.
    virtual int32_t OpeningRow() const { return 0; }

    Ids ids;
    std::vector<Factory> factory;
    KRSliderEditDialog frequencyWindow;
};

class HighPassDialog : public FrequencyFilterDialog
{
public:
    HighPassDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                   const char* title, int32_t* frequency);

    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    int32_t Frequency() const override { return *frequency; }
    void SetFrequency(int32_t hz) override { *frequency = hz; }

    int32_t* frequency;
};

class LowPassDialog : public FrequencyFilterDialog
{
public:
    LowPassDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                  const char* title, LowPassProcess* process);

    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    int32_t Frequency() const override { return process->frequency; }
    void SetFrequency(int32_t hz) override { process->frequency = hz; }
    // The row of the factory preset the object matches.
    int32_t OpeningRow() const override;

    LowPassProcess* process;
};

class BandPassDialog : public KREffectDialog
{
public:
    BandPassDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                   const char* title, int32_t* bottom, int32_t* top, int64_t* sections);
    ~BandPassDialog() override;

    void Destroy() override;
    // Puts the caller's band in order.
    bool OnOK() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    // Opens at 20 to 20000 Hz with 1 section, whatever the caller held.
    void BuildControls() override;
    // No user presets: its pull-down is its own.
    const char* GetPresetName() override { return "Band Pass"; }
    void LayoutControls() override;

    int32_t* bottom;
    int32_t* top;
    int64_t* sections;
    KRSliderEditDialog bottomWindow{1, 20000, kBandPassBottomId};
    KRSliderEditDialog topWindow{1, 20000, kBandPassTopId};
    KRSliderEditDialog sectionsWindow{1, 10, kBandPassSectionsId};
};
