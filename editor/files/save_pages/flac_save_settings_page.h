/*
 * Gives the FLAC save panel its control ids and its class, which edits encoder settings through a
 * pointer handed to its constructor.
 */
#pragma once

#include "editor/files/save_format_dialogs.h"

#include <cstdint>

inline constexpr int32_t kFlacCompressionListId = 10001, kFlacCompressionLabelId = 10002;
inline constexpr int32_t kFlacRateComboId = 10004, kFlacRateLabelId = 10005;
inline constexpr int32_t kFlacChannelListId = 10006, kFlacChannelLabelId = 10007;
inline constexpr int32_t kFlacDepthListId = 10008, kFlacDepthLabelId = 10009;
inline constexpr int32_t kFlacDitherId = 10011;
extern const char* const kFlacRateItems[13];

class FlacSaveSettingsPage : public LSaveFormatPanel
{
public:
    /* The pointer is kept as given and nothing is copied, so the record has to outlive the page. */
    explicit FlacSaveSettingsPage(FlacEncoderSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    FlacEncoderSettings* record;
};
