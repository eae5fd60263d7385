/*
 * Declares the panel that edits one QuickTimeSaveSettings record for M4A files and holds the AAC
 * page as a member working on that record's aac part.
 */
#pragma once

// The M4A page: AAC or Apple Lossless, the ALAC rows above the AAC page.

#include "editor/files/save_pages/aac_save_settings_page.h"
#include "editor/files/save_pages/quick_time_save_settings_page.h"
#include "editor/files/save_format_dialogs.h"

#include <cstdint>

inline constexpr int32_t kM4aCodecGroupId = 10001, kM4aAacRadioId = 10003, kM4aAlacRadioId = 10004;
inline constexpr int32_t kM4aAlacGroupId = 10005;
inline constexpr int32_t kM4aRateComboId = 10006, kM4aRateLabelId = 10007;
inline constexpr int32_t kM4aSizeListId = 10008, kM4aSizeLabelId = 10009;
inline constexpr int32_t kM4aChannelListId = 10010, kM4aChannelLabelId = 10011;

class M4aSaveSettingsPage : public LSaveFormatPanel
{
public:
    // The address of record->aac is taken here, so the record must be a live object before the
    // page is constructed, and it must outlive the page.
    explicit M4aSaveSettingsPage(QuickTimeSaveSettings* record) : record(record), aac(&record->aac) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    void OnDestroy() override;
    bool Save() override;
    void RestoreDefaults() override;
    void UpdateControls() override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    QuickTimeSaveSettings* record;
    AacSaveSettingsPage aac;
};
