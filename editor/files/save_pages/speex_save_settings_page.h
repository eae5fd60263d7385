/*
 * Declares the Speex options page and the control ids its builder, loading and saving share.
 */
#pragma once

#include "editor/files/save_format_dialogs.h"

#include <cstdint>

inline constexpr int32_t kSpeexGroupId = 10001;
inline constexpr int32_t kSpeexPresetRadioId = 10002, kSpeexPresetListId = 10003, kSpeexPresetLabelId = 10004;
inline constexpr int32_t kSpeexCbrRadioId = 10005, kSpeexCbrListId = 10006, kSpeexCbrLabelId = 10007;
inline constexpr int32_t kSpeexVbrRadioId = 10008, kSpeexVbrListId = 10009, kSpeexVbrLabelId = 10010;
inline constexpr int32_t kSpeexAbrRadioId = 10011, kSpeexAbrListId = 10012, kSpeexAbrLabelId = 10013;
inline constexpr int32_t kSpeexExtraGroupId = 10014, kSpeexAgcId = 10015, kSpeexDenoiseId = 10016;

class SpeexSaveSettingsPage : public LSaveFormatPanel
{
public:
    explicit SpeexSaveSettingsPage(SpeexEncoderSettings* record) : record(record) {}

    /* The using line below keeps the base's other Create overloads callable, which this override
       would hide. */
    void Create() override;
    using LSaveFormatPanel::Create;
    bool Save() override;
    void RestoreDefaults() override;
    void UpdateControls() override;
    void ShowHelp() override;
    void GetPanelSize(int32_t* width, int32_t* height) const override;
    LDialogBuildFunction BuildFunction() const override;

    /* The page holds only the pointer, so the record must outlive it. When null, Create does
       nothing and Save returns false. */
    SpeexEncoderSettings* record;
};
