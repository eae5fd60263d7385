/*
 * Declares the DCT options record, the rate rounding that its loader applies, and the page that
 * edits the record.
 */
#pragma once

#include "editor/files/save_format_dialogs.h"

#include <cstdint>

struct DctSaveSettings
{
    uint32_t sampleRate = 22050;
    uint8_t channels = 2;
    uint8_t matchSourceChannels = 0;
};
// "DCTEncoder", the rate brought to one of 8000, 11025, 16000, 22050 Hz.
DctSaveSettings LoadDctSaveSettings(uint32_t rate, uint8_t channels);
// The signed 64-bit parameter holds negative stored numbers as well as the full range of a
// uint32_t rate.
uint32_t NearestDctRate(int64_t rate);

inline constexpr int32_t kDctChannelListId = 10001, kDctChannelLabelId = 10002;
inline constexpr int32_t kDctRateListId = 10003, kDctRateLabelId = 10004;

class DctSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit DctSaveSettingsPage(DctSaveSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    // Not owned. Save writes into it field by field, so it has to stay alive as long as the page
    // can be saved.
    DctSaveSettings* record;
};
