#pragma once

// The Amplify dialog: one gain for all channels as a percentage (1..400,
// shown in dB beside it), or one gain in dB per channel in a panel of rows.
// It edits the caller's settings record in place.

#include "effects/framework/base/channel_gain.h"
#include "effects/framework/base/effect_dialog.h"
#include "effects/processors/amplify.h"
#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/window/frames/embedded_window.h"

#include <cstdint>
#include <string>

enum : int32_t
{
    kAmplifyPercentId = 101,
    kAmplifyPresetComboId = 103,
    kAmplifyDbChangedCommand = 1002,
    kAmplifyPresetLabelId = 1005,
    kAmplifyPercentLabelId = 16006,
    kAmplifyDbEditId = 16007,
    kAmplifyDbLabelId = 16008,
    kAmplifyChannelEditFirst = 16100,
    kAmplifyChannelEditLast = 16199,
    kAmplifyChannelLabelFirst = 16200,
    kAmplifyJointRadioId = 16300,
    kAmplifySeparateRadioId = 16301,
};

struct AmplifySettings
{
    uint8_t separate = 0;
    AmplifyProcess joint;
    ChannelGainProcess perChannel;
};

// The row text of channel i of count.
std::string AmplifyChannelLabel(int channel, int count);
// Whole dB, halves away from zero; silence (129) for a gain of 0 or less,
// below -126 dB, or a channel at or past the count.
LdB<signed char> ChannelGainToDb(float gain, int channel, int count);
// 10^(dB/20) x 100, truncated.
int32_t DbToPercent(LdB<signed char> level);

class ChannelGainsPanel : public LEmbeddedWindow
{
public:
    explicit ChannelGainsPanel(AmplifySettings* settings) : settings(settings) {}
    ~ChannelGainsPanel() override;

    void Create() override;
    void OnCommand(int command, int extra) override;
    void OnLayout(int x, int y, int width, int height) override;
    void EnableRows(bool enable);
    int RowCount() const { return rows_; }

    AmplifySettings* settings;

private:
    int rows_ = 0;
};

class AmplifyDialog : public KREffectDialog
{
public:
    static constexpr int kFactoryPresets = 5;

    AmplifyDialog(const LSoundSource& playInput, const LSoundSource& waveformInput, LSoundPlayer* player,
                  AmplifySettings* settings);
    ~AmplifyDialog() override;

    void Destroy() override;
    bool OnOK() override { return true; }
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    const char* GetPresetName() override { return "Amplify"; }
    void LayoutControls() override;
    void WritePresetValues() override;
    void ReadPresetValues(const char* name) override;
    int32_t GetPresetComboId() override { return kAmplifyPresetComboId; }
    int32_t GetFactoryPresetCount() override { return kFactoryPresets; }

    // The dB control shows the percent window's value.
    void ShowPercentAsDb();
    // The joint gain as the percent window shows it: x 100, rounded up.
    int32_t JointPercent() const;

    AmplifySettings* settings;
    KRSliderEditDialog percentWindow{1, 400, kAmplifyPercentId};
    ChannelGainsPanel channelPanel;
};
