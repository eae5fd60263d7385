#pragma once

// The AAC page, alone for .aac and inside the QuickTime and M4A pages.

#include "editor/files/save_format_dialogs.h"

#include <cstdint>

struct AacSaveSettings
{
    uint8_t profile = 0;           // "AAC-LC", "HE-AAC", "HE-AAC V2"
    uint8_t bitRateControlMode = 1; // CBR, ABR, constrained VBR, true VBR
    uint16_t bitRate = 128;        // kbit/s
    uint16_t vbrQuality = 100;
};
AacSaveSettings LoadAacSaveSettings();

inline constexpr int32_t kAacGroupId = 10002;
inline constexpr int32_t kAacProfileListId = 10003, kAacProfileLabelId = 10004;
inline constexpr int32_t kAacModeListId = 10005, kAacModeLabelId = 10006;
inline constexpr int32_t kAacBitrateListId = 10007, kAacBitrateLabelId = 10008;
inline constexpr int32_t kAacQualityListId = 10009, kAacQualityLabelId = 10010;
inline constexpr int32_t kAacNoteId = 10011;
inline constexpr int32_t kAacModeChanged = 1001, kAacProfileChanged = 1002;

class AacSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit AacSaveSettingsPage(AacSaveSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;
    // Refills the bitrates for the profile, keeping the selected text when
    // the new list has it, else selecting the profile's default.
    void FillBitrates(int32_t profile);
    void EnableLists(bool enable);

    AacSaveSettings* record;
    // Off inside the QuickTime page, whose controls keep their builders' places.
    bool laysOutRows = true;
};

namespace formatpage {

// The record under "AACEncoder".
void WriteAacRecord(const AacSaveSettings& a);

} // namespace formatpage
