/*
 * Declares the Opus panel, its control ids and the text shown when a bitrate is refused.
 */
#pragma once

#include "editor/files/save_format_dialogs.h"

#include <cstdint>

inline constexpr int32_t kOpusGroupId = 10001;
inline constexpr int32_t kOpusDefaultRadioId = 10002;
inline constexpr int32_t kOpusVariableRadioId = 10003;
inline constexpr int32_t kOpusConstrainedRadioId = 10004;
inline constexpr int32_t kOpusConstantRadioId = 10005;
inline constexpr int32_t kOpusBitrateInputId = 10007;
// The input's own part at id + 1: its text field with the stepper beside it,
// enabled and disabled with the input.
inline constexpr int32_t kOpusBitrateStepperId = kOpusBitrateInputId + 1;
// Continues at 10009 because 10007 + 1 = 10008 belongs to the input's own part.
inline constexpr int32_t kOpusBitrateLabelId = 10009;
inline constexpr int32_t kOpusBitrateNoteId = 10010;
// A printf format: the lower limit fills the first %d and the upper limit the second, so both must
// stay, in this order.
inline constexpr const char* kOpusBitrateMessage = "Please input a valid bitrate value in kbps between %d and %d.";

class OpusSaveSettingsPage : public LSaveFormatPanel
{
public:
    // The record is held by pointer and Save writes into it, so it must outlive the page.
    explicit OpusSaveSettingsPage(OpusEncoderSettings* record) : record(record) {}

    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void UpdateControls() override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    OpusEncoderSettings* record;
};
