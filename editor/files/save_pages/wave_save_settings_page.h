#pragma once

// The WAV page: presets over the encoding, channels, rate and size lists.

#include "editor/files/save_format_dialogs.h"

#include <cstdint>

inline constexpr int32_t kWavePresetListId = 10001, kWavePresetLabelId = 10002;
inline constexpr int32_t kWaveEncodingListId = 10003, kWaveEncodingLabelId = 10004;
inline constexpr int32_t kWaveChannelListId = 10005, kWaveChannelLabelId = 10006;
inline constexpr int32_t kWaveRateListId = 10007, kWaveRateLabelId = 10008;
inline constexpr int32_t kWaveSizeListId = 10009, kWaveSizeLabelId = 10010;
inline constexpr int32_t kWaveDitherId = 10012;

enum WavePreset : int32_t
{
    kWavePresetAuto,
    kWavePresetCustom,
    kWavePresetHigh,
    kWavePresetMedium,
    kWavePresetLow,
};
extern const char* const kWavePresetNames[5];
// The data of the "32 bits Float" size entry, listed while Auto writes float.
inline constexpr uint64_t kWaveFloatSizeData = 0x100 | 32;

class WaveSaveSettingsPage : public LSaveFormatPanel
{
public:
    // automatic: what a save under Auto writes (null: 16-bit PCM).
    explicit WaveSaveSettingsPage(WaveSaveFormat* record, const WaveSaveFormat* automatic = nullptr);

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    WaveSaveFormat* record;
    int32_t encoding = -1;
    int32_t preset = -1;
    bool autoSelectsFirst = true;
    // The size entry's data of what Auto writes: the bits, or
    // kWaveFloatSizeData for 32-bit float.
    uint64_t autoSize = 16;

private:
    void ApplyPreset(int32_t chosen, bool loading);
    void ChangeEncoding(int32_t chosen);
    void FillStandardLists();
    void SelectAutoSize();
    void DetectPreset();
    uint64_t SelectedData(int32_t id) const;
};
