/*
 * Declares the Apple Lossless options record, its loader, the control ids and the page that edits
 * the record in place.
 */
#pragma once

#include "editor/files/save_format_dialogs.h"

#include <cstdint>

struct AlacSaveSettings
{
    uint8_t channels = 2;
    uint32_t sampleRate = 44100;
    uint8_t bitDepth = 16;
    /* When set, the source's channel count is meant and the number in channels is just kept along;
       matchSourceSampleRate does the same for sampleRate. */
    uint8_t matchSourceChannels = 0;
    uint8_t matchSourceSampleRate = 0;
};
AlacSaveSettings LoadAlacSaveSettings();

inline constexpr int32_t kAlacRateComboId = 10001, kAlacRateLabelId = 10002;
inline constexpr int32_t kAlacSizeListId = 10003, kAlacSizeLabelId = 10004;
inline constexpr int32_t kAlacChannelListId = 10005, kAlacChannelLabelId = 10006;

class AlacSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit AlacSaveSettingsPage(AlacSaveSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    /* Not owned; the caller keeps it alive while the page is in use. Null makes Save return false. */
    AlacSaveSettings* record;
};
