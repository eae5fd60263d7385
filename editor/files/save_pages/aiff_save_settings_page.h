/*
 * Declares the AIFF options record, the control ids and the page that edits the record. The page
 * works on the caller's record through a pointer, and Save is what carries the control values into
 * it and into the settings store.
 */
#pragma once

#include "editor/files/save_format_dialogs.h"

#include <cstdint>

struct AiffSaveSettings
{
    uint8_t channels = 2;
    uint32_t sampleRate = 44100;
    uint32_t sampleSize = 16;
    // A stored format number, not a position in the format list; 0 is uncompressed PCM.
    uint32_t format = 0;
    uint8_t matchSourceChannels = 0;
    uint8_t matchSourceSampleRate = 0;
    uint8_t dither = 1;
};
// "AIFFEncode"; channels and rate default to the sound's, and only a stored
// "0" turns dithering off.
AiffSaveSettings LoadAiffSaveSettings(uint32_t rate, uint8_t channels);

inline constexpr int32_t kAiffFormatListId = 10001, kAiffFormatLabelId = 10002;
inline constexpr int32_t kAiffSizeListId = 10003, kAiffSizeLabelId = 10004;
inline constexpr int32_t kAiffRateComboId = 10006, kAiffRateLabelId = 10007;
inline constexpr int32_t kAiffChannelListId = 10008, kAiffChannelLabelId = 10009;
inline constexpr int32_t kAiffDitherId = 10011;
// Sent by the format list when its selection changes; OnCommand passes other commands to the base
// class.
inline constexpr int32_t kAiffFormatChanged = 200;

class AiffSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit AiffSaveSettingsPage(AiffSaveSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    // Not owned, and has to outlive the page's use of it. With null, Create fills nothing and Save
    // returns false.
    AiffSaveSettings* record;

private:
    void FillSizes(int32_t formatItem);
    void FillChannels(int32_t formatItem);
};
