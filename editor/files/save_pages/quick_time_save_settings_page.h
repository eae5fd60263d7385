#pragma once

// The QuickTime (.mov) page: the codec choice over the PCM rows or the AAC
// page, which stands in the PCM group's place.

#include "editor/files/save_pages/aac_save_settings_page.h"
#include "editor/files/save_format_dialogs.h"

#include <cstdint>

struct QuickTimeSaveSettings
{
    uint32_t codecType = 1; // .mov: 0 PCM, 1 AAC, 2 Apple Lossless; M4A: 0 AAC, 1 Apple Lossless
    uint8_t channels = 2;
    uint32_t sampleRate = 44100;
    uint8_t sampleSize = 16;
    AacSaveSettings aac;
    uint8_t matchSourceChannels = 0;
    uint8_t matchSourceSampleRate = 0;
};
// "MovEncoder" or "M4AEncoder" with "AACEncoder".
QuickTimeSaveSettings LoadQuickTimeSaveSettings(const char* section);

inline constexpr int32_t kMovCodecGroupId = 10001, kMovCodecListId = 10002, kMovCodecLabelId = 10003;
inline constexpr int32_t kMovPcmGroupId = 10004;
inline constexpr int32_t kMovRateComboId = 10005, kMovRateLabelId = 10006;
inline constexpr int32_t kMovSizeListId = 10007, kMovSizeLabelId = 10008;
inline constexpr int32_t kMovChannelListId = 10009, kMovChannelLabelId = 10010;
inline constexpr int32_t kMovCodecChanged = 1001;

class QuickTimeSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit QuickTimeSaveSettingsPage(QuickTimeSaveSettings* record) : aac(&record->aac), record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    void OnDestroy() override;
    // Keeps the places the builder gave.
    void OnLayout(int, int, int, int) override {}
    bool Save() override;
    void RestoreDefaults() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    AacSaveSettingsPage aac;
    QuickTimeSaveSettings* record;

private:
    void ShowForCodec();
};

namespace formatpage {

// The record's codec, rate, size and channels under the section given.
void WriteQuickTimeRecord(const char* section, const QuickTimeSaveSettings& s);

} // namespace formatpage
